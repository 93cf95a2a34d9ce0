// The printer models of the command line's variants: the model code, the OEM INF key and
// the scripts' driver section of each, as the inventory, the driver step and the script
// reader used to spell them out one by one.
#include <gtest/gtest.h>

#include "core/models.h"
#include "scripts/loader.h"

namespace {

struct ModelCase {
    int variant;
    DWORD code;
    const char* infKey;
    const char* section;
    int row;  // the variant whose row answers
};

class Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Models, EachVariantNamesItsModelInEveryPlace) {
    const ModelCase& c = GetParam();
    const PrinterModel& model = ModelOfVariant(c.variant);
    EXPECT_EQ(c.row, model.nVariant);
    EXPECT_EQ(c.code, model.dwModelCode);
    EXPECT_STREQ(c.infKey, model.pszInfNameKey);
    EXPECT_STREQ(c.section, model.pszDriverSection);
    EXPECT_STREQ(c.section, DriverSectionName(c.variant));
}

INSTANTIATE_TEST_SUITE_P(Variants, Models,
                         ::testing::Values(ModelCase{0, 15, "PrinterName1", "UnPrinterDrivers", 0},
                                           ModelCase{1, 15, "PrinterName1", "UnLarkPDriver", 1},
                                           ModelCase{2, 17, "PrinterName2", "UnWrenDriver", 2},
                                           ModelCase{3, 18, "PrinterName3", "UnFinchDriver", 3},
                                           // Variants the command line never makes: the default model.
                                           ModelCase{-1, 15, "PrinterName1", "UnPrinterDrivers", 0},
                                           ModelCase{4, 15, "PrinterName1", "UnPrinterDrivers", 0},
                                           ModelCase{18, 15, "PrinterName1", "UnPrinterDrivers", 0}));

}  // namespace
