// The printer inventory against small simulated machines: what each printer's record
// says (family marker, alias, default, server), the spooler that does not answer, the
// command-line printer filter, and the model check of the selection page.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "app/loadingdlg.h"
#include "app/startup.h"
#include "core/switches.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "printers/inventory.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"

namespace {

class Inventory : public ::testing::Test {
protected:
    void SetUp() override { Use("10"); }

    void Use(const std::string& version) { fixtures::UseMachine(version); }
    vsim::Machine& M() { return vsim::Current(); }

    // A local printer with its driver; kinds: "family" (marker), "foreign", or the name
    // of the printer it is an alias of.
    vsim::Printer& Printer(const std::string& name, const std::string& driver, const std::string& kind = "family") {
        return fixtures::AddTestPrinter(M(), name, driver, kind);
    }

    // Switches after the program path, as the user typed them.
    void Arguments(const std::string& arguments) { M().system.commandLine += " " + arguments; }

    // The inventory as the loading dialog takes it: this run's version record and
    // command line.
    UINT Run(bool* spoolerSilent = nullptr) {
        COSVersion version;
        CSwitchList switches(GetCommandLineA());
        return BuildListOfInstalledPrinters(list_, version, switches, spoolerSilent);
    }
    // Through the loading dialog, which tells the user when the spooler is silent.
    UINT RunInDialog() {
        CLoadingDlg dialog;
        return dialog.BuildListOfInstalledPrinters(list_);
    }

    const InstalledPrinter* Record(const std::string& name) const {
        for (const auto& r : list_)
            if (name == r.szPrinterName) return &r;
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : list_) names.push_back(r.szPrinterName);
        return names;
    }
    std::set<std::string> Offered() const {
        std::set<std::string> names;
        for (const auto& r : list_)
            if (r.bOffered) names.insert(r.szPrinterName);
        return names;
    }
    static std::string Caption() {
        char text[512] = "";
        LoadStringA(nullptr, IDS_CAPTION, text, sizeof text);
        return text;
    }

    InstalledPrinterList list_;
};

// After the inventory exactly one of bKeep and bForeign is set, except on printers the
// filter excluded, which are kept whatever else they are.
void ExpectKeepOrForeign(const InstalledPrinterList& list) {
    for (const auto& r : list) {
        if (r.bOffered)
            EXPECT_NE(bool(r.bKeep), bool(r.bForeign)) << r.szPrinterName;
        else
            EXPECT_TRUE(r.bKeep) << r.szPrinterName;
        EXPECT_FALSE(r.bRemoved) << r.szPrinterName;
    }
}

// --- Nothing to list ----------------------------------------------------------

TEST_F(Inventory, NoPrintersGivesAnEmptyListAndNoMessage) {
    // An earlier call's RPC error must not be taken for the spooler's answer.
    for (DWORD staleError : {DWORD(ERROR_SUCCESS), DWORD(RPC_S_SERVER_UNAVAILABLE)}) {
        SCOPED_TRACE(staleError);
        Use("10");
        list_.assign(2, InstalledPrinter());
        SetLastError(staleError);
        bool silent = true;
        EXPECT_EQ(0u, Run(&silent));
        EXPECT_FALSE(silent);
        EXPECT_TRUE(list_.empty());
        SetLastError(staleError);
        EXPECT_EQ(0u, RunInDialog());
        EXPECT_TRUE(vsim::Ui().messageBoxes.empty());
    }
}

TEST_F(Inventory, SpoolerThatDoesNotAnswerIsReportedOnce) {
    struct Case {
        const char* what;
        void (*breakSpooler)(vsim::Machine&);
    } cases[] = {
        {"hung spooler", [](vsim::Machine& m) { m.spooler.SetAnswering(false); }},
        {"stopped service", [](vsim::Machine& m) { m.services.SetState("Spooler", SERVICE_STOPPED); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        Printer("Velmora Laser", "Velmora Laser 5");
        c.breakSpooler(M());
        list_.assign(1, InstalledPrinter());
        bool silent = false;
        EXPECT_EQ(0u, Run(&silent));
        EXPECT_TRUE(silent);
        EXPECT_TRUE(list_.empty());
        EXPECT_TRUE(vsim::Ui().messageBoxes.empty()) << "the inventory itself tells nobody";
        list_.assign(1, InstalledPrinter());
        EXPECT_EQ(0u, RunInDialog());
        EXPECT_TRUE(list_.empty());
        ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
        const auto& box = vsim::Ui().messageBoxes[0];
        EXPECT_EQ(unsigned(IDS_SPOOLER_NO_ANSWER), box.textId);
        EXPECT_EQ(Caption(), box.caption);
        EXPECT_EQ(uint32_t(MB_ICONERROR), box.flags);
    }
}

// --- One record per printer ------------------------------------------------------

TEST_F(Inventory, ClassifiesByFamilyMarkerAndAlias) {
    Printer("Family", "Velmora Laser 5");
    Printer("Alias", "Guise Driver", "Family");
    Printer("Both", "Velmora Laser 5", "Family");
    vsim::SetPrinterDataString(M(), "Both", flavour::kFamilyMarker, "1");
    Printer("Foreign", "Other Laser", "foreign");
    // The marker's content is not looked at, only its presence.
    Printer("Marker as number", "Velmora Laser 5", "foreign");
    vsim::SetPrinterDataDword(M(), "Marker as number", flavour::kFamilyMarker, 0);
    // An empty alias text is no alias.
    Printer("Empty alias", "Other Laser", "");
    // A marker longer than the buffer (which holds the longest printer name an alias
    // may give) is still there; an alias text that does not fit cannot be read.
    Printer("Long marker", "Other Laser", "foreign");
    vsim::SetPrinterDataString(M(), "Long marker", flavour::kFamilyMarker, std::string(600, 'x'));
    Printer("Long alias", "Other Laser", std::string(600, 'a'));
    // A value without a zero byte of its own still reads as its text.
    Printer("Binary alias", "Other Laser", "foreign");
    vsim::SetPrinterData(M(), "Binary alias", kAliasValueName, REG_BINARY, "Main");

    struct Expected {
        const char* name;
        bool family;
        const char* alias;
    } expected[] = {
        {"Family", true, ""},           {"Alias", false, "Family"},      {"Both", true, "Family"},
        {"Foreign", false, ""},         {"Marker as number", true, ""},  {"Empty alias", false, ""},
        {"Long marker", true, ""},      {"Long alias", false, ""},       {"Binary alias", false, "Main"},
    };
    EXPECT_EQ(std::size(expected), Run());
    ASSERT_EQ(std::size(expected), list_.size());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const InstalledPrinter* r = Record(e.name);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(e.family, bool(r->bFamilyDriver));
        EXPECT_STREQ(e.alias, r->szAliasOf);
        bool candidate = e.family || *e.alias;
        EXPECT_EQ(candidate, bool(r->bKeep));
        EXPECT_EQ(!candidate, bool(r->bForeign));
        EXPECT_TRUE(r->bOffered);
        EXPECT_FALSE(r->bDefault);
        EXPECT_STREQ("", r->szServerName);
    }
    EXPECT_STREQ("Guise Driver", Record("Alias")->szDriverName);
    ExpectKeepOrForeign(list_);
}

TEST_F(Inventory, PrinterWithALongMarkerStaysAndCountsInThePlan) {
    // Taken for foreign, it would neither count nor protect, and the plan would take
    // the family away under it.
    Printer("Long marker", "Velmora Laser 5", "foreign");
    vsim::SetPrinterDataString(M(), "Long marker", flavour::kFamilyMarker, std::string(1000, 'x'));
    ASSERT_EQ(1u, Run());
    CUninstallDatabase db;
    db.printers = list_;
    db.BuildPlan();
    EXPECT_EQ(1, db.nKeptPrinters);
    EXPECT_TRUE(db.plan.RegistryKeys.IsEmpty()) << "no family-wide removal while it stays";
}

TEST_F(Inventory, OnWin32sEveryPrinterCountsAsFamily) {
    Use("Win32s");
    Printer("Foreign", "Other Laser", "foreign");
    Printer("Family", "Velmora Laser 5");
    EXPECT_EQ(2u, Run());
    ASSERT_EQ(2u, list_.size());
    for (const auto& r : list_) {
        EXPECT_TRUE(r.bFamilyDriver) << r.szPrinterName;
        EXPECT_TRUE(r.bKeep) << r.szPrinterName;
        EXPECT_FALSE(r.bForeign) << r.szPrinterName;
    }
}

TEST_F(Inventory, DefaultPrinterComesFromTheProfileEntryOrTheAttribute) {
    struct Case {
        const char* version;
        const char* printer;
        const char* device;
        bool expected;
    } cases[] = {
        {"10", "Office", "Office,winspool,Ne01:", true},
        // The profile test compares byte for byte.
        {"10", "office", "Office,winspool,Ne01:", false},
        {"10", "Office", "Office", true},
        {"10", "Office Jet", "Office,winspool,Ne01:", false},
        {"10", "Office", "", false},
        // Windows 9x reports the default printer by its attribute, whatever the case.
        {"98", "office", "Office,VLASER,LPT1:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.printer + " / " + c.device);
        Use(c.version);
        Printer(c.printer, "Velmora Laser 5");
        Printer("Zeta", "Velmora Laser 5");
        WriteProfileStringA("windows", "device", *c.device ? c.device : nullptr);
        EXPECT_EQ(2u, Run());
        ASSERT_NE(nullptr, Record(c.printer));
        EXPECT_EQ(c.expected, bool(Record(c.printer)->bDefault));
        EXPECT_FALSE(Record("Zeta")->bDefault);
    }
}

TEST_F(Inventory, ServerNameOnlyForConnectionsToOtherComputers) {
    std::string computer = M().system.computerName;
    std::string lower = computer;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    Printer("Local", "Velmora Laser 5");
    vsim::AddConnection(M(), "PRINTSRV", "Laser", "Velmora Laser 5");
    vsim::AddConnection(M(), lower, "Mine", "Velmora Laser 5");
    vsim::AddConnection(M(), computer + "2", "Near", "Velmora Laser 5");

    struct Expected {
        std::string name;
        std::string server;
    } expected[] = {
        {"Local", ""},
        {"\\\\PRINTSRV\\Laser", "\\\\PRINTSRV"},
        {"\\\\" + lower + "\\Mine", ""},
        {"\\\\" + computer + "2\\Near", "\\\\" + computer + "2"},
    };
    EXPECT_EQ(4u, Run());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const InstalledPrinter* r = Record(e.name);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(e.server, r->szServerName);
        // A connection without printer data of the family is foreign like any printer.
        EXPECT_EQ(e.name == "Local", bool(r->bFamilyDriver));
    }
}

TEST_F(Inventory, ListFollowsTheSpoolersOrderAndIsRebuiltEachTime) {
    for (const char* version : {"10", "98"}) {
        SCOPED_TRACE(version);
        Use(version);
        Printer("Mid", "Velmora Laser 5");
        Printer("Alpha", "Velmora Laser 5", "Mid");
        Printer("Zulu", "Other Laser", "foreign");
        vsim::AddConnection(M(), "PRINTSRV", "Beta", "Other Laser");

        std::vector<std::string> spooler;
        DWORD needed = 0, returned = 0;
        EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed,
                                  &needed, &returned));
        for (DWORD i = 0; i < returned; ++i)
            spooler.push_back(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName);

        list_.clear();
        EXPECT_EQ(4u, Run());
        EXPECT_EQ(spooler, Names());
        EXPECT_EQ(4u, Run());
        EXPECT_EQ(spooler, Names());
        size_t handles = M().handles.Count();
        EXPECT_EQ(4u, Run());
        EXPECT_EQ(handles, M().handles.Count()) << "every printer handle is closed again";
    }
}

TEST_F(Inventory, TextsOfEveryLengthFitTheirFields) {
    // Printers in enumeration order short, long, short: the level-2 buffer of a longer
    // printer serves the shorter one after it, and texts longer than a field are cut.
    std::string longDriver(300, 'D');
    std::string longName(200, 'B');
    Printer("A", "Velmora Laser 5");
    Printer(longName, longDriver);
    M().spooler.FindPrinter(longName)->comment = std::string(4000, 'c');
    Printer("C", "Velmora Laser 5", "A");
    EXPECT_EQ(3u, Run());
    ASSERT_EQ(3u, list_.size());
    EXPECT_STREQ("A", list_[0].szPrinterName);
    EXPECT_EQ(longName, list_[1].szPrinterName);
    EXPECT_EQ(longDriver.substr(0, 259), list_[1].szDriverName);
    EXPECT_STREQ("C", list_[2].szPrinterName);
    EXPECT_STREQ("Velmora Laser 5", list_[2].szDriverName);
    EXPECT_STREQ("A", list_[2].szAliasOf);
}

// A name the spooler lists that opens as the print server itself instead of a printer
// (the machine's records are made inconsistent on purpose: an entry under the
// computer's own name). OpenPrinterA succeeds on it and GetPrinterA fails, as for a
// printer deleted between the two calls. `key` places it in the enumeration order.
void AddGhost(vsim::Machine& m, const std::string& key) {
    vsim::Printer p;
    p.name = "\\\\" + m.system.computerName;
    p.driver = "Velmora Laser 5";
    p.serial = m.spooler.nextSerial++;
    m.spooler.printers[key] = p;
}

TEST_F(Inventory, PrinterWithoutLevelTwoDataBeforeAnyBufferIsCountedNotListed) {
    AddGhost(M(), "A ghost");
    Printer("Beta", "Velmora Laser 5");
    size_t handles = M().handles.Count();
    EXPECT_EQ(2u, Run());
    EXPECT_EQ(std::vector<std::string>{"Beta"}, Names());
    EXPECT_TRUE(M().system.debugOutput.empty());
    EXPECT_EQ(handles, M().handles.Count());
}

TEST_F(Inventory, FailedLevelTwoReadEndsTheInventoryAndKeepsWhatWasListed) {
    Printer("Alpha", "Velmora Laser 5");
    AddGhost(M(), "M ghost");
    Printer("Zulu", "Velmora Laser 5");
    size_t handles = M().handles.Count();
    EXPECT_EQ(0u, Run());
    EXPECT_EQ(std::vector<std::string>{"Alpha"}, Names());
    EXPECT_EQ(handles, M().handles.Count()) << "the failing printer's handle is closed too";
    EXPECT_TRUE(vsim::Ui().messageBoxes.empty());

    // The failure goes to the debugger output only.
    ASSERT_EQ(1u, M().system.debugOutput.size());
    const std::string& text = M().system.debugOutput[0];
    const std::string head =
        "CLoadingDlg::BuildListOfInstalledPrinters failed \nFunction: GetPrinter \nLast Error Code: 6 \n"
        "Desc: unable to GetPrinter level 2 data \nhPrinter: ";
    const std::string tail = " \nBuffer: 0";
    EXPECT_EQ(head, text.substr(0, head.size())) << text;
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
    std::string handle = text.substr(head.size(), text.size() - head.size() - tail.size());
    EXPECT_NE(std::string::npos, handle.find_first_of("123456789")) << "a handle value, not 0: " << text;

    // The next inventory starts again from an empty list.
    vsim::RemovePrinter(M(), "M ghost");
    EXPECT_EQ(2u, Run());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Zulu"}), Names());
}

// --- Command-line printer filter ---------------------------------------------------

TEST_F(Inventory, FilterSwitchesChooseThePrintersOffered) {
    const std::set<std::string> all = {"Colour", "Mine", "Plain", "Xyz", "Alias", "Foreign"};
    const std::set<std::string> abc = {"Colour", "Plain", "Foreign"};
    struct Case {
        std::string arguments;
        std::set<std::string> offered;
    } cases[] = {
        {"", all},
        // MFG: the driver begins with a value; PRN: the driver is a value; any case.
        {"/MFG:abc", abc},
        {"-mfg:ABC", abc},
        {"/PRN:ABC", {"Plain"}},
        {"/MFG:abc /PRN:xyz", {"Colour", "Plain", "Foreign", "Xyz"}},
        {"/MFG:abc /MFG:xyz", {"Colour", "Plain", "Foreign", "Xyz"}},
        {"/MFG:\"abc col\"", {"Colour"}},
        {"/MFG:\"xyz\",\"abc col\"", {"Xyz", "Colour"}},
        // UNGUISE overrides both: exactly the alias printers.
        {"/UNGUISE /MFG:abc", {"Alias"}},
        {"/UNGUISE", {"Alias"}},
        // A switch without values offers nothing.
        {"/MFG", {}},
        {"/PRN", {}},
        // The values are a multi-string: an empty value ends them, an empty first value
        // matches every driver.
        {"/MFG:abc,,xyz", abc},
        {"/MFG:abc,", abc},
        {"/MFG:,abc", all},
        // Values that do not fit 255 bytes are not compared at all.
        {"/MFG:abc," + std::string(250, 'x'), {}},
        {"/MFG:abc," + std::string(249, 'x'), abc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Use("10");
        Printer("Colour", "ABC Colour Laser");
        Printer("Mine", "My ABC Printer");
        Printer("Plain", "abc");
        Printer("Xyz", "XYZ");
        Printer("Alias", "Guise Driver", "Colour");
        Printer("Foreign", "ABC Foreign", "foreign");
        Arguments(c.arguments);
        EXPECT_EQ(6u, Run());
        EXPECT_EQ(c.offered, Offered());
        EXPECT_FALSE(Record("Foreign")->bKeep && Record("Foreign")->bOffered);
        ExpectKeepOrForeign(list_);
    }
}

// A filter value that is empty, whatever the filter then makes of it: the first one
// matches every driver, a later one is never compared; both come from a value that
// was meant to say something. The quotes come off first, as the filter takes them off.
TEST(FilterValues, AnEmptyValueOfAFilterSwitchIsFound) {
    struct Case {
        const char* arguments;
        const char* found;
    } const cases[] = {
        {"/MFG:", "MFG"},
        {"-mfg:", "MFG"},
        {"/PRN:", "PRN"},
        {"/MFG:\"\"", "MFG"},
        {"/MFG:abc,", "MFG"},
        {"/MFG:,abc", "MFG"},
        {"/MFG:abc /PRN:xyz,\"\"", "PRN"},
        {"/NOPICK /MFG:", "MFG"},
        // Values that say something, and switches without any.
        {"/MFG:abc", nullptr},
        {"/MFG:\" \"", nullptr},
        {"/MFG:\"abc col\",xyz", nullptr},
        {"/MFG", nullptr},
        {"/PRN /UNGUISE /NOPICK", nullptr},
        {"/X: /MFGX:", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CSwitchList switches((std::string("\"C:\\Tools\\VUINST0N.exe\" ") + c.arguments).c_str());
        const char* found = FilterSwitchWithEmptyValue(switches);
        EXPECT_EQ(std::string(c.found ? c.found : "(none)"), std::string(found ? found : "(none)"));
    }
}

// --- Model check ------------------------------------------------------------------

TEST_F(Inventory, ModelCheckReadsTheDriverDataOfThePrinter) {
    struct Case {
        const char* what;
        int variant;
        int valueKind;  // 0 none, 1 DWORD, 2 eight bytes
        DWORD model;
        bool expected;
    } cases[] = {
        {"15 without a model switch", 0, 1, 15, true},
        {"15 for /RL", 1, 1, 15, true},
        {"15 for an unknown variant", 7, 1, 15, true},
        {"15 for /A3", 2, 1, 15, false},
        {"17 for /A3", 2, 1, 17, true},
        {"18 for /A4", 3, 1, 18, true},
        {"18 without a model switch", 0, 1, 18, false},
        {"no ModelName", 0, 0, 0, false},
        {"ModelName longer than 4 bytes", 0, 2, 15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use("10");
        Printer("Velmora", "Velmora Laser 5");
        if (c.valueKind == 1) vsim::SetPrinterDataDword(M(), "Velmora", "ModelName", c.model);
        if (c.valueKind == 2)
            vsim::SetPrinterData(M(), "Velmora", "ModelName", REG_BINARY, std::string("\x0f\0\0\0\0\0\0\0", 8));
        EXPECT_EQ(c.expected, IsPrinterOfSelectedModel("Velmora", c.variant));
        size_t handles = M().handles.Count();
        IsPrinterOfSelectedModel("Velmora", c.variant);
        EXPECT_EQ(handles, M().handles.Count()) << "the key is closed again";
    }
    // A printer without a driver-data key, and no printer at all.
    Use("10");
    EXPECT_FALSE(IsPrinterOfSelectedModel("Velmora", 0));
    EXPECT_FALSE(IsPrinterOfSelectedModel("", 0));
}

TEST_F(Inventory, ModelCheckUsesTheProgramsModelVariantByDefault) {
    int saved = g_ModelVariant;
    Printer("Velmora", "Velmora Laser 5");
    vsim::SetPrinterDataDword(M(), "Velmora", "ModelName", 18);
    g_ModelVariant = 3;
    EXPECT_TRUE(IsPrinterOfSelectedModel("Velmora"));
    g_ModelVariant = 0;
    EXPECT_FALSE(IsPrinterOfSelectedModel("Velmora"));
    g_ModelVariant = saved;
}

}  // namespace
