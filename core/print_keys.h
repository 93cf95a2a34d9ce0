// The spooler's registry keys under HKEY_LOCAL_MACHINE and the names of its
// environments, each written once. Registry paths ignore letter case, but the texts
// stay as the program has always written them: the registry lines the removal plan
// queues are shown ("Other Details...") and recorded as they are written.
#pragma once

#define VUINST_PRINT_KEY "System\\CurrentControlSet\\control\\Print"
#define VUINST_WIN40 "Windows 4.0"

namespace print_keys {

// The spooler environments (the platforms a driver is for) the family installs.
constexpr const char kEnvironmentNtX86[] = "Windows NT x86";
constexpr const char kEnvironmentWin40[] = VUINST_WIN40;
// The environments whose drivers the removal walks, in this order: the local default
// (null: the spooler's own), then the two the family installs for other clients.
constexpr const char* const kRemovalEnvironments[] = {nullptr, kEnvironmentNtX86, kEnvironmentWin40};

// Each printer's key is its name below this one; its data is in the subkey named
// kPrinterDataKey (Windows 9x keeps both in the registry, NT the data only).
constexpr const char kPrintersKey[] = VUINST_PRINT_KEY "\\Printers\\";
constexpr const char kPrinterDataKey[] = "PrinterDriverData";
// Environment name, then "\Drivers\" or "\Print Processors\" and what they hold.
constexpr const char kEnvironmentsKey[] = VUINST_PRINT_KEY "\\Environments\\";
// The monitor's name follows.
constexpr const char kMonitorsKey[] = VUINST_PRINT_KEY "\\Monitors\\";
// Windows 9x has one environment; its drivers' and print processors' names follow.
constexpr const char kWin40DriversKey[] = VUINST_PRINT_KEY "\\Environments\\" VUINST_WIN40 "\\Drivers\\";
constexpr const char kWin40PrintProcessorsKey[] = VUINST_PRINT_KEY "\\Environments\\" VUINST_WIN40 "\\Print Processors\\";
// The environments key as the NT driver keys of the plan have always been spelt (see
// above: the plan's lines are shown as written).
constexpr const char kNtEnvironmentsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\";

}  // namespace print_keys

#undef VUINST_PRINT_KEY
#undef VUINST_WIN40
