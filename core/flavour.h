// Every name that differs between the 64-bit program (suffix "0N") and the 32-bit
// program (suffix "0M"). The build chooses the flavour once (VUINST_FLAVOUR);
// no other file spells a suffixed name.
#pragma once

#if defined(VUINST_FLAVOUR_0M)
#define VUINST_SUFFIX "0M"
#define VUINST_SCRIPT_NAME "VUNZ__0M.unv"
#define VUINST_SPOOL320_CLASS "VSPL320MClass"
#define VUINST_BUILD_BITS 32
#elif defined(VUINST_FLAVOUR_0N)
#define VUINST_SUFFIX "0N"
#define VUINST_SCRIPT_NAME "Vunz__0N.unv"
#define VUINST_SPOOL320_CLASS "VSPL320NClass"
#define VUINST_BUILD_BITS 64
#else
#error "the build must define VUINST_FLAVOUR_0N or VUINST_FLAVOUR_0M"
#endif

namespace flavour {

constexpr const char kSuffix[] = VUINST_SUFFIX;
constexpr const char kProgramName[] = "VUINST" VUINST_SUFFIX;
// Uninstall scripts the family's installers leave behind.
constexpr const char kScriptName[] = VUINST_SCRIPT_NAME;
// Printer-data value that marks a printer of the family.
constexpr const char kFamilyMarker[] = "VelmoraDriver" VUINST_SUFFIX;
// Message broadcast to the family's programs that have no window class of their own.
constexpr const char kCloseMessage[] = "VUninstClose" VUINST_SUFFIX;
// Directories the installers recorded, one value each.
constexpr const char kOemPathsKey[] = "SOFTWARE\\VELMORA\\OEM" VUINST_SUFFIX "\\OEMPaths";
// Program groups the installers recorded; the registry step deletes the key first.
constexpr const char kProgramGroupsKey[] = "SOFTWARE\\VELMORA\\OEM" VUINST_SUFFIX "\\ProgramGroups";
// Per-user settings key of this program.
constexpr const char kSettingsKey[] = "SOFTWARE\\VELMORA\\VUINST" VUINST_SUFFIX;
// Sibling programs' window classes that carry the suffix.
constexpr const char kStatusClass[] = "VLMStatusClass_" VUINST_SUFFIX;
constexpr const char kBridgeClass[] = "QbridgeWClass" VUINST_SUFFIX;
constexpr const char kSpool320Class[] = VUINST_SPOOL320_CLASS;
constexpr const char kMsgPopClass[] = "JMsgPopClass" VUINST_SUFFIX;
constexpr const char kGuiseDlgClass[] = "GUISEDLGCLASS" VUINST_SUFFIX;
constexpr const char kPsdClass[] = "QPSD" VUINST_SUFFIX;
constexpr const char kPsmcClass[] = "VLMPSMCClass" VUINST_SUFFIX;
constexpr int kBuildBits = VUINST_BUILD_BITS;
// The 32-bit program reaches the spooler and registry through this library.
constexpr const char kSpoolWrapper[] = "VSPOOL0M";
#if defined(VUINST_FLAVOUR_0M)
constexpr bool kUsesSpoolWrapper = true;
// The companion lookup also tries the registry's 32-bit view (see companion uninstall).
constexpr bool kCompanionTries32BitView = false;
#else
constexpr bool kUsesSpoolWrapper = false;
constexpr bool kCompanionTries32BitView = true;
#endif

}  // namespace flavour
