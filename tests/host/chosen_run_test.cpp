// Whole runs of the program on a simulated machine with the whole family installed
// (driver, port monitor, print processor, service, registry keys, files, shortcuts):
// a removal takes what was chosen and nothing else. A script's NOPICK chooses what the
// selection page would list; a run without the page that chooses nothing removes
// nothing and says so; a filter with an empty value and NOPICK is refused before
// anything happens; and a family connection is offered and goes with the family.
#include "support/family_run.h"

namespace {

using namespace family_run;

class ChosenRun : public FamilyRun {};

}  // namespace

// A script's NOPICK starts the removal without the page, and takes the printers the page
// would have listed: those of the family, of the selected model, that pass a filter.
// Another model's printer stays and keeps the family's shared parts; without it they go.
TEST_F(ChosenRun, AScriptsNopickChoosesWhatThePageWouldList) {
    struct Case {
        const char* what;
        bool scriptNopick;
        const char* arguments;
        bool otherModel;  // a family printer of model 17 is installed
        std::vector<std::string> gone;
    } const cases[] = {
        {"script", true, "", true, {"Lab", "Office"}},
        {"script, the whole family listed", true, "", false, {"Lab", "Office"}},
        {"script and a filter", true, "/PRN:\"VELMORA Sparrow\"", true, {"Lab"}},
        {"filter with NOPICK", false, "/PRN:\"VELMORA Sparrow\" /NOPICK", false, {"Lab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.scriptNopick);
        Family("Office");
        Family("Lab", kSparrow);
        if (c.otherModel) Family("Old", kLark, 17);
        fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
        selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_FALSE(selectionSeen_);
        for (const char* name : {"Office", "Lab", "Old", "Plotter"}) {
            const bool chosen = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
            EXPECT_EQ(!chosen && (c.otherModel || std::string(name) != "Old"), HasPrinter(name)) << name;
        }
        // The record names the chosen printers, and no other.
        std::vector<std::string> removed = PrintersRemoved();
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(c.gone, removed);
        EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
        // The family's shared parts go only when no printer of the family stays.
        if (c.gone.size() == 2 && !c.otherModel) {
            EXPECT_TRUE(NoFamilyWidePart());
            ASSERT_NE(nullptr, Entry(ItemKind::Monitor, kMonitor));
            EXPECT_EQ(ItemFate::Removed, Entry(ItemKind::Monitor, kMonitor)->fate);
        } else {
            EXPECT_TRUE(FamilyWideParts());
            EXPECT_EQ(nullptr, Entry(ItemKind::Monitor, kMonitor));
        }
    }
}

// A run without the selection page in which nothing is chosen, by a filter that matches
// no printer of the family or by a script's NOPICK where the page would list nothing:
// nothing on the machine changes, the family's shared parts and the printers of another
// model included, the removal never starts and the user is told that no printer matched.
TEST_F(ChosenRun, AnUnattendedRunThatChoosesNothingRemovesNothing) {
    struct Case {
        const char* what;
        bool scriptNopick;
        const char* arguments;
        bool printers;  // Office (model 15) and Old (model 17); else none of the family
    } const cases[] = {
        {"a misspelt maker", false, "/MFG:VELMORRA /NOPICK", true},
        // Without quotes the value ends at the first blank: "VELMORA" is no driver's name.
        {"an unquoted driver name", false, "/PRN:VELMORA Quillon LarkSE /NOPICK", true},
        {"a filter switch without values", false, "/MFG /NOPICK", true},
        {"no alias printer", false, "/UNGUISE /NOPICK", true},
        {"another model than the switch selects", false, "/MFG:VELMORA /NOPICK /A4", true},
        {"script, another model than the switch selects", true, "/A4", true},
        {"script, no printer of the family", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.scriptNopick);
        if (c.printers) {
            Family("Office");
            Family("Old", kLark, 17);
        }
        fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
        loadingSeen_ = selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_TRUE(loadingSeen_);
        EXPECT_FALSE(selectionSeen_);
        // The loading stops and starts the spooler; what it leaves is the machine before.
        std::vector<std::string> changes = vsim::DiffJson(before_, Snapshot());
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [](const std::string& l) {
                                         return l.find("services.Spooler.") != std::string::npos ||
                                                l.find("files.currentDirectory") != std::string::npos;
                                     }),
                      changes.end());
        std::string all;
        for (const std::string& l : changes) all += l + "\n";
        EXPECT_TRUE(changes.empty()) << all;
        EXPECT_TRUE(FamilyWideParts());
        EXPECT_EQ((std::vector<unsigned>{IDS_NO_PRINTER_MATCHED}), Messages());
        EXPECT_EQ(nullptr, wizard_->RemovePage().Context()) << "the removal did not start";
        EXPECT_TRUE(wizard_->RemovePage().Outcome().Entries().empty());
        EXPECT_TRUE(M().services.IsRunning("Spooler"));
    }
}

// With NOPICK, a filter switch with an empty value (an empty variable of a deployment
// script: "/MFG:%MAKER%") would take every printer of the family. It is refused before
// the loading begins: no program is closed, the spooler is not touched, nothing goes,
// and the message names the switch. Without NOPICK the page lists every family printer
// and the user decides.
TEST_F(ChosenRun, AnEmptyFilterValueWithNopickIsRefusedBeforeAnythingHappens) {
    struct Case {
        const char* arguments;
        const char* named;
    } const cases[] = {
        {"/MFG: /NOPICK", "/MFG"},
        {"/NOPICK /PRN:", "/PRN"},
        {"/MFG:\"\" /NOPICK", "/MFG"},
        {"/MFG:VELMORA, /NOPICK", "/MFG"},
        {"-nopick -mfg:", "/MFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Install(false);
        Family("Office");
        loadingSeen_ = selectionSeen_ = false;
        EXPECT_EQ(1, Run(c.arguments));
        EXPECT_FALSE(loadingSeen_);
        EXPECT_FALSE(selectionSeen_);
        std::vector<std::string> changes = vsim::DiffJson(before_, Snapshot());
        std::string all;
        for (const std::string& l : changes) all += l + "\n";
        EXPECT_TRUE(changes.empty()) << all;
        ASSERT_EQ((std::vector<unsigned>{IDS_EMPTY_FILTER_VALUE}), Messages());
        EXPECT_NE(std::string::npos, vsim::Ui().messageBoxes[0].text.find(c.named)) << vsim::Ui().messageBoxes[0].text;
        EXPECT_EQ(nullptr, wizard_->RemovePage().Context());
    }

    // Without NOPICK the empty value lists every printer of the family.
    Install(false);
    Family("Office");
    Family("Lab", kSparrow);
    onSelection_ = [] { EXPECT_TRUE(vsim::PressButton(Main(), IDC_EXIT)); };
    EXPECT_EQ(1, Run("/MFG:"));
    EXPECT_EQ((std::vector<std::string>{"Lab", "Office"}), listed_);
    EXPECT_TRUE(HasPrinter("Office"));
    EXPECT_TRUE(Messages().empty());
}

// A connection to a shared printer of the family has no printer key of its own to
// hold its model; its driver, one the scripts name, makes it the family's. The page
// lists it; chosen with every other printer, it goes by DeletePrinterConnectionA and
// the family's shared parts go with the family. Not chosen, it stays and keeps them.
TEST_F(ChosenRun, AFamilyConnectionIsOfferedAndGoesWithTheFamily) {
    struct Case {
        const char* what;
        const char* arguments;
        std::vector<std::string> chosen;  // on the page; empty: no page
        bool connectionGoes;
    } const cases[] = {
        {"every listed printer chosen", "", {"Office", kConnection}, true},
        {"the connection not chosen", "", {"Office"}, false},
        {"a filter with NOPICK", "/MFG:VELMORA /NOPICK", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(false);
        Family("Office");
        FamilyConnection();
        if (!c.chosen.empty()) ChooseOnThePage(c.chosen);
        EXPECT_EQ(1, Run(c.arguments));
        if (!c.chosen.empty()) {
            EXPECT_EQ((std::vector<std::string>{"Office", kConnection}), listed_);
        }
        EXPECT_FALSE(HasPrinter("Office"));
        EXPECT_EQ(!c.connectionGoes, HasPrinter(kConnection));
        const OutcomeEntry* connection = Entry(ItemKind::Printer, kConnection);
        if (c.connectionGoes) {
            ASSERT_NE(nullptr, connection);
            EXPECT_EQ(ItemFate::Removed, connection->fate);
            EXPECT_TRUE(NoFamilyWidePart());
            EXPECT_FALSE(M().spooler.FindDriver(env_, kLark));
            for (const char* file : {"lark.dll", "lark_ui.dll"})
                EXPECT_FALSE(M().files.Exists(DriverFiles() + "\\" + file)) << file;
            for (ItemKind kind : {ItemKind::Monitor, ItemKind::PrintProcessor, ItemKind::Service}) {
                const OutcomeEntry* part = Entry(kind, kind == ItemKind::Monitor          ? kMonitor
                                                       : kind == ItemKind::PrintProcessor ? kProcessor
                                                                                          : kService);
                ASSERT_NE(nullptr, part) << ItemKindName(kind);
                EXPECT_EQ(ItemFate::Removed, part->fate) << ItemKindName(kind);
            }
        } else {
            EXPECT_EQ(nullptr, connection);
            EXPECT_TRUE(FamilyWideParts());
            EXPECT_TRUE(M().spooler.FindDriver(env_, kLark)) << "the connection uses it";
        }
        EXPECT_EQ((std::vector<unsigned>{IDS_DONE}), Messages());
    }
}
