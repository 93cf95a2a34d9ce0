// The print-processor step: the printers on a family processor switched to WinPrint and
// RAW in one call, the processor deleted only when all of them were, and its registry
// key deleted only when the spooler removed it or does not know it.
#include <string>

#include "removal/print_processors.h"
#include "removal_step_fixture.h"

namespace {

const char kProcessor[] = "VPROC";
const char kDatatype[] = "VELMORA_EMF";

class ProcessorStep : public RemovalStepTest {
protected:
    void SetUp() override {
        RemovalStepTest::SetUp();
        Install();
    }
    // VPROC for the machine's own environment (it takes only its own data type), in the plan.
    void Install() {
        vsim::AddPrintProcessor(M(), Native(), kProcessor, "vproc.dll", {kDatatype});
        Plan().PrintProcessors.PushBack(kProcessor);
    }
    std::string Native() { return vsim::NativeEnvironment(M()); }
    vsim::Printer& OnProcessor(const std::string& name, const std::string& kind = "family") {
        vsim::Printer& p = fixtures::AddTestPrinter(M(), name, kind == "family" ? fixtures::kFamilyDriver : "Other Driver", kind);
        p.printProcessor = kProcessor;
        p.datatype = kDatatype;
        return p;
    }
    bool Installed(const std::string& env) {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env);
        return e && e->printProcessors.count(kProcessor);
    }
    // The step as the removal page runs it: the three environments in order.
    void RunStep() {
        for (const char* env : {static_cast<const char*>(nullptr), "Windows NT x86", "Windows 4.0"})
            RemovePrintProcessors(*context_, nullptr, env);
    }
    std::string ProcessorOf(const std::string& printer) { return M().spooler.FindPrinter(printer)->printProcessor; }
    std::string DatatypeOf(const std::string& printer) { return M().spooler.FindPrinter(printer)->datatype; }
};

// Two printers on VPROC, the first of which the spooler will not switch: the second is
// still switched, but VPROC and its key stay.
TEST_F(ProcessorStep, UnswitchablePrinterKeepsTheProcessor) {
    OnProcessor("A Laser").priority = 0;  // settings the spooler refuses to write back
    OnProcessor("B Laser");
    RunStep();
    EXPECT_EQ(kProcessor, ProcessorOf("A Laser"));
    EXPECT_TRUE(vsim::EqualsCi("WinPrint", ProcessorOf("B Laser")));
    EXPECT_EQ("RAW", DatatypeOf("B Laser"));
    EXPECT_TRUE(Installed(Native()));
    EXPECT_TRUE(KeyExists(vsim::PrintProcessorKeyPath(Native(), kProcessor)));
}

// A processor that stays (a printer on it could not be switched) keeps its library for
// the file step; one that went adds nothing.
TEST_F(ProcessorStep, TheLibraryOfAProcessorThatStaysIsKeptForTheFileStep) {
    OnProcessor("A Laser", "foreign").priority = 0;  // the spooler will not switch it
    RunStep();
    ASSERT_TRUE(Installed(Native()));
    EXPECT_TRUE(context_->UsedDriverFiles().Contains("vproc.dll"));
    EXPECT_EQ(1u, context_->UsedDriverFiles().Count());

    UseVersion("10");
    Install();
    OnProcessor("B Laser", "foreign");
    RunStep();
    ASSERT_FALSE(Installed(Native()));
    EXPECT_EQ(0u, context_->UsedDriverFiles().Count());
}

// Every printer on the processor, a foreign one too, goes to WinPrint with RAW; printers
// on other processors are not touched; then the processor goes.
TEST_F(ProcessorStep, PrintersAreSwitchedAndTheProcessorGoes) {
    OnProcessor("Family Laser");
    OnProcessor("Other Laser", "foreign");
    vsim::Printer& plain = fixtures::AddTestPrinter(M(), "Plain Laser", "Other Driver", "foreign");
    plain.datatype = "NT EMF 1.008";
    RunStep();
    for (const char* name : {"Family Laser", "Other Laser"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(vsim::EqualsCi("WinPrint", ProcessorOf(name)));
        EXPECT_EQ("RAW", DatatypeOf(name));
    }
    EXPECT_EQ("NT EMF 1.008", DatatypeOf("Plain Laser"));
    EXPECT_FALSE(Installed(Native()));
    EXPECT_FALSE(KeyExists(vsim::PrintProcessorKeyPath(Native(), kProcessor)));
}

// WinPrint does not take VPROC's data type: the processor alone would be refused, so
// both fields change in one SetPrinterA call. The one-field forms change one field only.
TEST_F(ProcessorStep, ProcessorAndDatatypeChangeInOneCall) {
    OnProcessor("Family Laser");
    EXPECT_FALSE(SetPrinterPrintProcessor("Family Laser", "WinPrint"));
    EXPECT_EQ(kProcessor, ProcessorOf("Family Laser"));
    EXPECT_TRUE(RetargetPrinters(nullptr, nullptr, "vproc"));
    EXPECT_TRUE(vsim::EqualsCi("WinPrint", ProcessorOf("Family Laser")));
    EXPECT_EQ("RAW", DatatypeOf("Family Laser"));
    EXPECT_TRUE(SetPrinterDatatype("Family Laser", "NT EMF 1.008"));
    EXPECT_EQ("NT EMF 1.008", DatatypeOf("Family Laser"));
    EXPECT_TRUE(vsim::EqualsCi("WinPrint", ProcessorOf("Family Laser")));
    EXPECT_FALSE(SetPrinterDatatype("No Such Printer", "RAW"));
}

// The retargeting: no local printer is success; a spooler that does not answer is not.
TEST_F(ProcessorStep, RetargetingReportsWhetherItCouldListThePrinters) {
    EXPECT_TRUE(RetargetPrinters(nullptr, nullptr, kProcessor));
    M().spooler.SetAnswering(false);
    EXPECT_FALSE(RetargetPrinters(nullptr, nullptr, kProcessor));
}

// No local printer at all: VPROC goes with its key, on each platform with a spooler.
TEST_F(ProcessorStep, WithoutPrintersTheProcessorGoesOnEveryPlatform) {
    for (const char* version : {"95", "98", "Me", "NT3", "NT4", "2000", "XP", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        Install();
        // A stale key of a processor the spooler no longer has for the environment the
        // step names for the local default.
        const std::string staleEnv = M().system.IsNT() ? "Windows NT x86" : "Windows 4.0";
        const std::string stale = vsim::PrintProcessorKeyPath(staleEnv, "VOLD");
        M().registry.SetString(stale, "Driver", "vold.dll");
        Plan().PrintProcessors.PushBack("VOLD");
        RunStep();
        EXPECT_FALSE(Installed(Native()));
        EXPECT_FALSE(KeyExists(vsim::PrintProcessorKeyPath(Native(), kProcessor)));
        // Not enumerated, so not deleted: only what the spooler lists is acted on.
        EXPECT_TRUE(KeyExists(stale));
    }
}

// A processor that is not installed for an environment causes no call there: VPROC of
// the machine's own environment and its printer stay when only the others are asked.
TEST_F(ProcessorStep, ProcessorNotInstalledForTheEnvironmentIsLeftAlone) {
    OnProcessor("Family Laser");
    ASSERT_FALSE(Installed("Windows NT x86"));
    RemovePrintProcessors(*context_, nullptr, "Windows NT x86");
    RemovePrintProcessors(*context_, nullptr, "Windows 4.0");
    EXPECT_EQ(kProcessor, ProcessorOf("Family Laser"));
    EXPECT_TRUE(Installed(Native()));
}

// A refused deletion keeps the key: here the spooler refuses a user who is no
// administrator (there is no printer to switch, so the deletion is asked for).
TEST_F(ProcessorStep, RefusedDeletionKeepsTheKey) {
    M().system.token = vsim::TokenPreset("user");
    RunStep();
    EXPECT_TRUE(Installed(Native()));
    EXPECT_TRUE(KeyExists(vsim::PrintProcessorKeyPath(Native(), kProcessor)));
}

}  // namespace

namespace {

// On 64-bit Windows the local default is "Windows x64": removing VPROC there leaves the
// 32-bit VPROC and its key to the call that names "Windows NT x86".
TEST_F(ProcessorStep, LocalDefaultLeavesThe32BitProcessorAndItsKey) {
    ASSERT_EQ("Windows x64", Native());
    vsim::AddPrintProcessor(M(), "Windows NT x86", kProcessor, "vproc.dll", {kDatatype});
    const std::string x86Key = vsim::PrintProcessorKeyPath("Windows NT x86", kProcessor);
    RemovePrintProcessors(*context_, nullptr, nullptr);
    EXPECT_FALSE(Installed("Windows x64"));
    EXPECT_TRUE(Installed("Windows NT x86"));
    EXPECT_TRUE(KeyExists(x86Key));
    RemovePrintProcessors(*context_, nullptr, "Windows NT x86");
    EXPECT_FALSE(Installed("Windows NT x86"));
    EXPECT_FALSE(KeyExists(x86Key));
}

}  // namespace

namespace {

// "winprint", the processor printers are switched to, stays whatever the script says,
// and no printer is switched away from it.
TEST_F(ProcessorStep, WindowsOwnProcessorStays) {
    for (const char* version : {"98", "NT4", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        Install();
        vsim::AddPrintProcessor(M(), Native(), "winprint", "winprint.dll", {"RAW"});
        vsim::Printer& other = fixtures::AddTestPrinter(M(), "Front Desk", "Other Driver", "foreign");
        other.printProcessor = "winprint";
        Plan().PrintProcessors.PushBack("winprint");
        RunStep();
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(Native());
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(1u, e->printProcessors.count("winprint"));
        EXPECT_EQ("winprint", ProcessorOf("Front Desk"));
        EXPECT_FALSE(Installed(Native()));
        const OutcomeEntry* entry = context_->Outcome().Find(ItemKind::PrintProcessor, "winprint");
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(KeptReason::PartOfWindows, entry->reason);
    }
}

}  // namespace
