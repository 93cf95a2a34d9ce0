// The printer models of the family that the command line chooses between
// (g_ModelVariant), and how each place that tells them apart names them.
#pragma once

#include "platform/win.h"

// The printer-data value whose number names a printer's model.
constexpr const char kModelCodeValue[] = "ModelName";
// The keys of an OEM INF file's "Strings" section that name the family's drivers: one
// for each model code (15, 17, 18).
constexpr const char* const kInfNameKeys[] = {"PrinterName1", "PrinterName2", "PrinterName3"};

struct PrinterModel {
    // 0 none given, 1 "/RL", 2 "/A3", 3 "/A4".
    int nVariant;
    // The kModelCodeValue of the model's printers.
    DWORD dwModelCode;
    // The key of an OEM INF file's "Strings" section that names the model's drivers.
    const char* pszInfNameKey;
    // The uninstall scripts' section that lists the model's drivers.
    const char* pszDriverSection;
};

// The model of a variant; a variant the program does not know is the default one (0).
const PrinterModel& ModelOfVariant(int nVariant);
