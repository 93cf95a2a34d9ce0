// The OEM paths key as the driver step and the aliasing tool's search read it: text
// values in the key's order, each whole and not empty; what does not fit is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "core/oem_paths.h"
#include "support/sim_fixtures.h"

namespace {

struct Value {
    std::string name;
    uint32_t type;
    std::string bytes;  // as stored, the end included when there is one
};

std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

struct OemCase {
    const char* name;
    std::vector<Value> values;
    std::vector<std::string> expected;
};

class OemPaths : public ::testing::TestWithParam<OemCase> {};

TEST_P(OemPaths, ReadsEachWholeTextValueInTheKeysOrder) {
    fixtures::UseMachine("10");
    vsim::Machine& m = vsim::Current();
    const std::string key = std::string("HKLM\\") + flavour::kOemPathsKey;
    m.registry.CreateKey(key);
    for (const Value& v : GetParam().values) m.registry.SetRaw(key, v.name, v.type, v.bytes);
    EXPECT_EQ(GetParam().expected, ReadOemPaths());
    EXPECT_EQ(0u, m.handles.Count()) << "the key is closed again";
}

const std::string k259(259, 'p');
const std::string k260(260, 'q');

INSTANTIATE_TEST_SUITE_P(
    Values, OemPaths,
    ::testing::Values(
        OemCase{"EmptyKey", {}, {}},
        OemCase{"KeysOrderAndDuplicatesKept",
                {{"b", REG_SZ, Sz("D:\\Vel")}, {"a", REG_SZ, Sz("C:\\Vel")}, {"c", REG_SZ, Sz("D:\\Vel")}},
                {"D:\\Vel", "C:\\Vel", "D:\\Vel"}},
        OemCase{"TextValuesOnly",
                {{"1", REG_EXPAND_SZ, Sz("%ProgramFiles%\\Vel")},
                 {"2", REG_DWORD, std::string("\5\0\0\0", 4)},
                 {"3", REG_MULTI_SZ, Sz(Sz("C:\\Multi"))},
                 {"4", REG_BINARY, "C:\\Bin"},
                 {"5", REG_SZ, Sz("C:\\Vel")}},
                {"C:\\Vel"}},
        OemCase{"EmptyTextsLeftOut", {{"1", REG_SZ, Sz("")}, {"2", REG_SZ, ""}, {"3", REG_SZ, Sz("C:\\Vel")}},
                {"C:\\Vel"}},
        OemCase{"EndsAtTheFirstZeroOrTheStoredLength",
                {{"1", REG_SZ, "C:\\NoEnd"}, {"2", REG_SZ, std::string("D:\\Vel\0junk", 11)}},
                {"C:\\NoEnd", "D:\\Vel"}},
        OemCase{"TheLongestThatFits", {{"1", REG_SZ, Sz(k259)}, {"2", REG_SZ, k259}}, {k259, k259}},
        // 260 characters: with its end too long to read, without it one over the field.
        OemCase{"TooLongPassedOverNotCut",
                {{"1", REG_SZ, Sz(k260)}, {"2", REG_SZ, k260}, {"3", REG_SZ, Sz("C:\\Vel")}},
                {"C:\\Vel"}},
        OemCase{"NameOfTheLongestThatFits", {{std::string(259, 'n'), REG_SZ, Sz("C:\\Long")}}, {"C:\\Long"}},
        OemCase{"NameTooLongPassedOver",
                {{std::string(260, 'n'), REG_SZ, Sz("C:\\Long")}, {"2", REG_SZ, Sz("C:\\Vel")}},
                {"C:\\Vel"}}),
    [](const ::testing::TestParamInfo<OemCase>& p) { return std::string(p.param.name); });

TEST(OemPathsKey, WithoutTheKeyThereAreNone) {
    fixtures::UseMachine("10");
    EXPECT_TRUE(ReadOemPaths().empty());
}

}  // namespace
