// The 32-bit program's names, checked on the host: this file and the sibling probes
// are compiled as the "0M" flavour, whatever flavour the rest of the build has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/siblings.h"
#include "platform/sim/machine.h"
#include "platform/win.h"

#if !defined(VUINST_FLAVOUR_0M)
#error "this test is compiled as the 0M flavour"
#endif

TEST(Flavour0M, EveryNameCarriesTheSuffix) {
    struct Row {
        const char* what;
        std::string name, expected;
    } rows[] = {
        {"suffix", flavour::kSuffix, "0M"},
        {"program", flavour::kProgramName, "VUINST0M"},
        {"script", flavour::kScriptName, "VUNZ__0M.unv"},
        {"family marker", flavour::kFamilyMarker, "VelmoraDriver0M"},
        {"close message", flavour::kCloseMessage, "VUninstClose0M"},
        {"OEM paths key", flavour::kOemPathsKey, "SOFTWARE\\VELMORA\\OEM0M\\OEMPaths"},
        {"program groups key", flavour::kProgramGroupsKey, "SOFTWARE\\VELMORA\\OEM0M\\ProgramGroups"},
        {"settings key", flavour::kSettingsKey, "SOFTWARE\\VELMORA\\VUINST0M"},
        {"status class", flavour::kStatusClass, "VLMStatusClass_0M"},
        {"bridge class", flavour::kBridgeClass, "QbridgeWClass0M"},
        {"spooler class", flavour::kSpool320Class, "VSPL320MClass"},
        {"message pop-up class", flavour::kMsgPopClass, "JMsgPopClass0M"},
        {"Guise dialog class", flavour::kGuiseDlgClass, "GUISEDLGCLASS0M"},
        {"PSD class", flavour::kPsdClass, "QPSD0M"},
        {"PSMC class", flavour::kPsmcClass, "VLMPSMCClass0M"},
        {"spooler wrapper", flavour::kSpoolWrapper, "VSPOOL0M"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.expected, r.name) << r.what;
    EXPECT_EQ(32, flavour::kBuildBits);
    EXPECT_TRUE(flavour::kUsesSpoolWrapper);
    EXPECT_FALSE(flavour::kCompanionTries32BitView);
}

TEST(Flavour0M, SiblingProgramsOfThe32BitFamilyAreAskedToClose) {
    vsim::Install(vsim::Machine::Fresh());
    vsim::Machine& m = vsim::Current();
    // The two classes without a suffix are the same in both programs.
    const char* classes[] = {"SdStatusWindowClass_", "VLMStatusClass_0M", "VLMInstallClass__",
                             "QbridgeWClass0M",      "VSPL320MClass",     "JMsgPopClass0M",
                             "GUISEDLGCLASS0M",      "QPSD0M",            "VLMPSMCClass0M"};
    std::vector<uintptr_t> windows;
    for (const char* c : classes) windows.push_back(m.windows.AddOtherWindow(c, "", vsim::CloseReaction::Ignore));
    // The 64-bit program's sibling is not this program's to close.
    uintptr_t other = m.windows.AddOtherWindow("VLMStatusClass_0N", "", vsim::CloseReaction::Ignore);

    EXPECT_TRUE(CloseSiblingPrograms());
    for (size_t i = 0; i < windows.size(); ++i) {
        auto received = m.windows.Received(windows[i]);
        ASSERT_EQ(2u, received.size()) << classes[i];
        EXPECT_EQ(unsigned(WM_CLOSE), received[0].msg) << classes[i];
        EXPECT_EQ("VUninstClose0M", m.windows.MessageName(received[1].msg));
    }
    auto received = m.windows.Received(other);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("VUninstClose0M", m.windows.MessageName(received[0].msg));
}
