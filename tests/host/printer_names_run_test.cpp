// Whole runs of the program on a simulated machine with the family installed, on
// printers whose names the program once passed over: a name of the longest length the
// spooler accepts is listed and removed like any other (the default goes to another
// printer), and a name the ANSI code page cannot hold is named as one the program cannot
// remove, and stays with everything its driver uses.
#include "support/family_run.h"

namespace {

using namespace family_run;

class NamesRun : public FamilyRun {};

}  // namespace

namespace {

const char kDevicesKey[] = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

std::string DeviceEntry() {
    char text[2048] = "";
    GetProfileStringA("windows", "device", "", text, sizeof text);
    return text;
}

// A text of the program's string table.
std::string StringText(UINT id) {
    char text[1024] = "";
    LoadStringA(nullptr, id, text, sizeof text);
    return text;
}

std::string WarningText() {
    char text[2048] = "";
    HWND page = reinterpret_cast<HWND>(vsim::FindDialog("IDD_SELECT"));
    GetDlgItemTextA(page, IDC_SELECT_WARNING, text, sizeof text);
    return text;
}

}  // namespace

// A printer of the family named with 220 characters, the most the spooler accepts, is
// the default printer. Its key path, its user's values and its maker's key are longer
// than a path of MAX_PATH characters; it is listed, removed with all of them, and another
// printer becomes the default.
TEST_F(NamesRun, APrinterWithTheLongestNameIsListedAndRemovedLikeAnyOther) {
    const std::string longName = "VELMORA " + std::string(212, 'L');
    ASSERT_EQ(220u, longName.size());
    struct Case {
        const char* what;
        const char* arguments;
        bool page;
    } const cases[] = {
        {"chosen on the page", "", true},
        {"a filter with NOPICK", "/MFG:VELMORA /NOPICK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(false);
        Family(longName);
        fixtures::AddTestPrinter(M(), "Plotter", "Other Plotter", "foreign");
        ASSERT_TRUE(WriteProfileStringA("windows", "device", (longName + ",winspool," + kPort).c_str()));
        M().registry.SetString(kDevicesKey, longName, "winspool,VLM1:");
        M().registry.SetString("HKCU\\SOFTWARE\\VELMORA\\" + longName, "Tray", "2");
        if (c.page) ChooseOnThePage({longName});
        EXPECT_EQ(1, Run(c.arguments));
        if (c.page) {
            EXPECT_EQ((std::vector<std::string>{longName}), listed_);
        }
        EXPECT_FALSE(HasPrinter(longName));
        EXPECT_EQ((std::vector<std::string>{longName}), PrintersRemoved());
        EXPECT_FALSE(M().registry.HasValue(kDevicesKey, longName));
        EXPECT_FALSE(M().registry.Exists("HKCU\\SOFTWARE\\VELMORA\\" + longName));
        EXPECT_TRUE(NoFamilyWidePart());
        EXPECT_EQ("Plotter,winspool,", DeviceEntry().substr(0, 17)) << DeviceEntry();
        EXPECT_EQ((std::vector<unsigned>{IDS_DEFAULT_GONE_NEW, IDS_DONE}), Messages());
    }
}

// In code page 936 a printer of the family named "Vel Ø한" comes back from the ANSI
// calls as "Vel ??", a name that opens nothing. The wide enumeration finds it: the page
// names it as one the program cannot remove and does not offer it, the removal of the
// other printer leaves it with its driver, the driver's files and the family's shared
// parts, and the record and the end message say why it stays.
TEST_F(NamesRun, APrinterWhoseNameTheCodePageCannotHoldStaysWithWhatItUses) {
    const std::string wide = "Vel \xC3\x98\xED\x95\x9C";  // "Vel Ø한" in UTF-8
    const std::string ansi = "Vel ??";
    struct Case {
        const char* what;
        const char* arguments;
        bool page;
    } const cases[] = {
        {"the other printer chosen on the page", "", true},
        {"a filter with NOPICK", "/MFG:VELMORA /NOPICK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(false);
        M().system.ansiCodePage = 936;
        Family("Office");
        Family(wide);
        std::string warning;
        if (c.page) {
            onSelection_ = [&warning] {
                warning = WarningText();
                EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf("Office"), false));
                EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL));
            };
        }
        EXPECT_EQ(1, Run(c.arguments));
        if (c.page) {
            EXPECT_EQ((std::vector<std::string>{"Office"}), listed_);
            EXPECT_NE(std::string::npos, warning.find(ansi)) << warning;
        }
        EXPECT_FALSE(HasPrinter("Office"));
        EXPECT_TRUE(HasPrinter(wide));
        EXPECT_TRUE(M().spooler.FindDriver(env_, kLark));
        for (const char* file : {"lark.dll", "lark_ui.dll"})
            EXPECT_TRUE(M().files.Exists(DriverFiles() + "\\" + file)) << file;
        EXPECT_TRUE(FamilyWideParts());
        EXPECT_TRUE(M().registry.Exists("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options"));
        const OutcomeEntry* entry = Entry(ItemKind::Printer, ansi);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(ItemFate::Kept, entry->fate);
        EXPECT_EQ(KeptReason::NameNotInCodePage, entry->reason);
        EXPECT_EQ((std::vector<std::string>{"Office"}), PrintersRemoved());
        // The one message says the removal is not complete, and names the printer with
        // its reason.
        ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
        const std::string& text = vsim::Ui().messageBoxes[0].text;
        EXPECT_EQ(0u, text.find(StringText(IDS_INCOMPLETE))) << text;
        EXPECT_NE(std::string::npos, text.find(ansi + "\xEF\xBC\x88" + StringText(IDS_REASON_NOT_IN_CODE_PAGE))) << text;
    }
}
