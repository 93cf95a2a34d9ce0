#include "core/models.h"

namespace {

// By variant. "/RL" printers carry the default model's code and INF key; only their
// drivers have a section of their own.
const PrinterModel kModels[] = {
    {0, 15, kInfNameKeys[0], "UnPrinterDrivers"},
    {1, 15, kInfNameKeys[0], "UnLarkPDriver"},
    {2, 17, kInfNameKeys[1], "UnWrenDriver"},
    {3, 18, kInfNameKeys[2], "UnFinchDriver"},
};

}  // namespace

const PrinterModel& ModelOfVariant(int nVariant) {
    for (const PrinterModel& model : kModels)
        if (model.nVariant == nVariant) return model;
    return kModels[0];
}
