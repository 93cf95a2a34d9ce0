// The simulated registry: rules of the other platforms (9x tree deletion, no rights,
// 32-bit machines and processes), the builder helpers, the fresh layout and the JSON form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

// Checks the simulated registry from two sides: through the Reg* calls, and through the
// RegistryState builder that creates and inspects keys by full text path. SetUp puts a fresh
// version 10 machine in place before each test, and tests that compare platforms call Install
// again inside a loop, then build their keys on the new machine. Many tests write on one side and
// check on the other, which shows where a key is really stored. The later tests turn the registry
// into JSON and back and merge partial descriptions into it.
const char kVelmora[] = "HKLM\\SOFTWARE\\VELMORA";

class SimRegistry : public ::testing::Test {
protected:
    // Replaces the whole machine, registry included, so a test must create its keys after this
    // call and not before it.
    void Install(const std::string& version = "10") {
        vsim::Install(vsim::FreshMachine(version));
    }
    void SetUp() override { Install(); }
    // M() and R() look up the current machine at each call; a reference kept across Install might
    // no longer belong to it.
    vsim::Machine& M() { return vsim::Current(); }
    vsim::RegistryState& R() { return vsim::Current().registry; }

    // A failed open is recorded with its path but does not stop the test, because EXPECT is used.
    // The caller owns the returned handle and must close it.
    HKEY Open(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY k = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path, 0, access, &k)) << path;
        return k;
    }
};

// A handle on the deepest key stays open while its ancestor two levels up is deleted. On 98 the
// deletion succeeds and the handle reports ERROR_KEY_DELETED; on 10 the subkey Printer makes the
// deletion fail, so the handle still finds V.
TEST_F(SimRegistry, DeleteKeyTakesTheWholeTreeOnWindows9xAndWin32s) {
    for (const char* version : {"95", "98", "Me", "Win32s", "10"}) {
        SCOPED_TRACE(version);
        Install(version);
        // Win32s has only HKEY_CLASSES_ROOT.
        const bool win32s = std::string(version) == "Win32s";
        const HKEY root = win32s ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
        // The same key is named twice: stored is the full path for the builder, sub is the path
        // relative to root for the API. The two must change together.
        const std::string stored = win32s ? "HKCR\\VELMORA" : kVelmora;
        const char* const sub = win32s ? "VELMORA" : "SOFTWARE\\VELMORA";
        R().SetDword(stored + "\\Printer\\Deep", "V", 1);
        HKEY deep = Open(root, (std::string(sub) + "\\Printer\\Deep").c_str());
        bool nt = std::string(version) == "10";
        LONG rc = RegDeleteKeyA(root, sub);
        EXPECT_EQ(nt ? ERROR_ACCESS_DENIED : ERROR_SUCCESS, rc);
        EXPECT_EQ(nt, R().Exists(stored));
        // A handle inside the deleted tree sees its key deleted.
        EXPECT_EQ(nt ? ERROR_SUCCESS : ERROR_KEY_DELETED,
                  RegQueryValueExA(deep, "V", nullptr, nullptr, nullptr, nullptr));
        // A handle outlives its key: it still has to be closed, and closing succeeds even after
        // the deletion.
        EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(deep));
    }
}

TEST_F(SimRegistry, Windows9xChecksNoHandleRights) {
    for (const char* version : {"98", "10"}) {
        SCOPED_TRACE(version);
        Install(version);
        R().CreateKey(kVelmora);
        // The handle is opened for reading alone, so the write below lacks KEY_SET_VALUE. Version
        // 10 refuses it at the write, while 98 ignores the missing right.
        HKEY k = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMORA", KEY_QUERY_VALUE);
        const DWORD one = 1;
        LONG rc = RegSetValueExA(k, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
        EXPECT_EQ(std::string(version) == "98" ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, rc);
        RegCloseKey(k);
    }
}

TEST_F(SimRegistry, RootsAndHiveRootsCannotBeDeleted) {
    Install("98");  // where a deletion would take everything below
    struct Case {
        HKEY root;
        const char* sub;
        const char* path;
    };
    // An empty sub names the root itself. Each path is the target key or one below it, so a tree
    // deletion that went through would show as a missing path; for HKEY_CLASSES_ROOT that is the
    // place in HKLM where the machine's classes are stored.
    const Case cases[] = {
        {HKEY_CURRENT_USER, "", "HKCU\\Software"},
        {HKEY_CLASSES_ROOT, "", "HKLM\\SOFTWARE\\Classes"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE", "HKLM\\SOFTWARE\\Classes"},
        {HKEY_USERS, ".DEFAULT", "HKU\\.DEFAULT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(c.root, c.sub));
        EXPECT_TRUE(R().Exists(c.path));
    }
}

TEST_F(SimRegistry, Win32sHasOnlyTheClassesRoot) {
    Install("Win32s");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS}) {
        HKEY k = nullptr;
        EXPECT_EQ(ERROR_BADKEY, RegOpenKeyExA(root, "Software", 0, KEY_READ, &k));
        EXPECT_EQ(ERROR_BADKEY, RegCreateKeyA(root, "Vel", &k));
        EXPECT_EQ(ERROR_BADKEY, RegSetValueA(root, "Vel", REG_SZ, "x", 1));
    }
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, ".vel", &k));
    // A null subkey means the default value of k itself. The size 7 is the length of VelFile
    // without its terminator, yet the query below must return properly ended text.
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueA(k, nullptr, REG_SZ, "VelFile", 7));
    RegCloseKey(k);
    char value[16];
    LONG size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, ".vel", value, &size));
    EXPECT_STREQ("VelFile", value);
    // The other platforms have every root.
    Install("95");
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Vel", &k));
    RegCloseKey(k);
}

// Windows 2000 and later merge the user's classes into HKEY_CLASSES_ROOT; NT 4 and 9x
// show the machine's alone.
TEST_F(SimRegistry, ClassesRootMergesTheUsersClassesFromWindows2000On) {
    struct Case {
        const char* version;
        bool merged;
    } const cases[] = {{"10", true}, {"XP", true}, {"2000", true}, {"NT4", false}, {"98", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Install(c.version);
        // The key .vel exists on both sides with a different default value and a different subkey,
        // so a result tells which side it came from. MachineOnly and UserOnly exist on one side
        // each.
        R().SetString("HKLM\\SOFTWARE\\Classes\\.vel", "", "MachineVel");
        R().SetString("HKLM\\SOFTWARE\\Classes\\.vel\\ShellNew", "", "m");
        R().SetString("HKLM\\SOFTWARE\\Classes\\MachineOnly", "", "m");
        R().SetString("HKCU\\Software\\Classes\\.vel", "", "UserVel");
        R().SetString("HKCU\\Software\\Classes\\.vel\\OpenWithList", "", "u");
        R().SetString("HKCU\\Software\\Classes\\UserOnly", "", "u");

        char value[32];
        LONG size = sizeof value;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, ".vel", value, &size));
        EXPECT_STREQ(c.merged ? "UserVel" : "MachineVel", value);
        HKEY k = nullptr;
        EXPECT_EQ(c.merged ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND,
                  RegOpenKeyExA(HKEY_CLASSES_ROOT, "UserOnly", 0, KEY_READ, &k));
        // On NT4 and 98 the open is expected to fail and leave k null, so there is nothing to
        // close.
        if (k) RegCloseKey(k);

        // The subkeys of both, each once.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, ".VEL", 0, KEY_ALL_ACCESS, &k));
        std::vector<std::string> names;
        char name[64];
        // The loop ends at the first result other than success, normally the end of the list. The
        // vectors are compared in order, so the sequence is tested too: OpenWithList from the
        // user's side comes before ShellNew from the machine's.
        for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.push_back(name);
        const std::vector<std::string> both = {"OpenWithList", "ShellNew"}, machineOnly = {"ShellNew"};
        EXPECT_EQ(c.merged ? both : machineOnly, names);
        DWORD subkeys = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr));
        // The count must agree with the enumeration: 2 when merged, 1 otherwise. A subkey counted
        // once per side would break this.
        EXPECT_EQ(names.size(), subkeys);
        // Values go to the user's key when the user has it; new keys to the machine's classes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, "Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>("a/b"), 4));
        RegCloseKey(k);
        // This check and the next are opposites, so the value must land on exactly one side and
        // never on both.
        EXPECT_EQ(c.merged, R().HasValue("HKCU\\Software\\Classes\\.vel", "Content Type"));
        EXPECT_EQ(!c.merged, R().HasValue("HKLM\\SOFTWARE\\Classes\\.vel", "Content Type"));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, ".vel\\NewKey", &k));
        RegCloseKey(k);
        EXPECT_TRUE(R().Exists("HKLM\\SOFTWARE\\Classes\\.vel\\NewKey"));
        EXPECT_FALSE(R().Exists("HKCU\\Software\\Classes\\.vel\\NewKey"));
        // The remaining checks need the merged view; without it UserOnly cannot be reached through
        // HKEY_CLASSES_ROOT.
        if (!c.merged) continue;
        // Below a key only the user has, a new key still goes to the machine's classes.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "UserOnly\\Sub", &k));
        RegCloseKey(k);
        // UserOnly existed under HKCU alone, so its parent key has to be created on the machine's
        // side along with Sub.
        EXPECT_TRUE(R().Exists("HKLM\\SOFTWARE\\Classes\\UserOnly\\Sub"));

        // A deletion takes the user's key first; the machine's then shows through.
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CLASSES_ROOT, ".vel\\OpenWithList"));
        EXPECT_FALSE(R().Exists("HKCU\\Software\\Classes\\.vel\\OpenWithList"));
        // The builder works on the stored path, so the user's .vel goes and the machine's .vel
        // stays.
        R().DeleteTree("HKCU\\Software\\Classes\\.vel");
        // The earlier query overwrote size with the length it returned, 8 for UserVel and its
        // terminator. MachineVel needs 11, so without this reset the buffer would be reported as
        // too small.
        size = sizeof value;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT, ".vel", value, &size));
        EXPECT_STREQ("MachineVel", value);
    }
}

TEST_F(SimRegistry, ClassesRootIsTheMachineClassesKey) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, "{ID-1}\\Sub", &k));
    RegCloseKey(k);
    EXPECT_TRUE(R().Exists("HKLM\\SOFTWARE\\Classes\\{ID-1}\\Sub"));
    // The builder accepts the long root name as well as the short one and ignores case in key
    // names.
    EXPECT_TRUE(R().Exists("HKEY_CLASSES_ROOT\\{id-1}"));
    R().SetString("HKCR\\{ID-2}", "", "x");
    EXPECT_EQ("x", R().GetString("HKLM\\SOFTWARE\\Classes\\{ID-2}", ""));
}

TEST_F(SimRegistry, ThirtyTwoBitViewFollowsTheMachineAndTheProcess) {
    struct Case {
        const char* version;
        bool wow64;
        REGSAM view;
        const char* storedAt;
    };
    // A view flag decides first; with view 0 the process decides. A 32-bit process (wow64 true)
    // with no flag lands in WOW6432Node, but the same process with KEY_WOW64_64KEY gets the plain
    // path.
    const Case cases[] = {
        {"10", false, 0, "HKLM\\SOFTWARE\\Vel\\Key"},
        {"10", false, KEY_WOW64_64KEY, "HKLM\\SOFTWARE\\Vel\\Key"},
        {"10", false, KEY_WOW64_32KEY, "HKLM\\SOFTWARE\\WOW6432Node\\Vel\\Key"},
        {"10", true, 0, "HKLM\\SOFTWARE\\WOW6432Node\\Vel\\Key"},
        {"10", true, KEY_WOW64_64KEY, "HKLM\\SOFTWARE\\Vel\\Key"},
        {"XP", false, KEY_WOW64_32KEY, "HKLM\\SOFTWARE\\Vel\\Key"},  // a 32-bit machine has one view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.storedAt);
        Install(c.version);
        // This must be set before the key is created, since the view is chosen during that call.
        M().system.wow64 = c.wow64;
        HKEY k;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vel\\Key", 0, nullptr, 0, KEY_ALL_ACCESS | c.view,
                                  nullptr, &k, nullptr));
        RegCloseKey(k);
        EXPECT_TRUE(R().Exists(c.storedAt));
        // The key is in one view only.
        bool redirected = std::string(c.storedAt).find("WOW6432Node") != std::string::npos;
        // The fresh layout has no Vel key, so its presence on the plain path means this case
        // created it there.
        EXPECT_EQ(!redirected, R().Exists("HKLM\\SOFTWARE\\Vel"));
    }
    // Below other roots both views see the same keys.
    Install("10");
    R().CreateKey("HKCU\\Software\\Shared");
    // The check is inside Open: the key was created without a view, and opening it through the
    // 32-bit view must still succeed.
    RegCloseKey(Open(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ | KEY_WOW64_32KEY));
}

TEST_F(SimRegistry, UnterminatedTextGetsAZeroAfterItWhenTheBufferHasRoom) {
    // SetRaw stores the three bytes as given, while SetString adds a terminator.
    R().SetRaw(kVelmora, "Raw", REG_SZ, "abc");
    HKEY k = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMORA");
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    DWORD size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    // The added zero is not counted: the size stays 3 although four bytes of the buffer were
    // written. The x left in buf[4] shows that a single zero is added.
    EXPECT_EQ(3u, size);
    EXPECT_EQ('\0', buf[3]);
    EXPECT_EQ('x', buf[4]);
    // Exactly the stored size: nothing beyond it.
    std::fill(buf, buf + 5, 'x');
    size = 3;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ('x', buf[3]);
    RegCloseKey(k);
}

TEST_F(SimRegistry, HandlesOfAReplacedRegistryReportTheirKeyDeleted) {
    R().CreateKey(kVelmora);
    HKEY k = Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMORA");
    // The copy has the same keys, so the path exists after the assignment, but a handle opened
    // earlier does not follow to the new key. Code that replaces the registry must open its
    // handles again.
    vsim::RegistryState copy = R();
    R() = copy;  // what loading a complete description does
    EXPECT_TRUE(R().Exists(kVelmora));
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueA(k, nullptr, REG_SZ, "x", 1));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
}

TEST_F(SimRegistry, BuilderReadsWhatItWrites) {
    vsim::RegistryState& r = R();
    // Writing a value creates the missing keys on its path, here VELMORA and OEM.
    r.SetString("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELMORA\\OEM", "Path", "C:\\oem");
    r.SetDword(kVelmora, "Count", 5);
    // The length is given because the first byte is zero; without it the string would be built
    // empty.
    r.SetRaw(kVelmora, "Blob", REG_BINARY, std::string("\x00\x01", 2));
    r.SetString(kVelmora, "", "default", REG_EXPAND_SZ);

    EXPECT_TRUE(r.Exists("hklm\\software\\velmora\\oem\\"));
    EXPECT_FALSE(r.Exists("HKLM\\SOFTWARE\\VELMORA\\Missing"));
    EXPECT_EQ("C:\\oem", r.GetString("HKLM\\SOFTWARE\\VELMORA\\OEM", "PATH"));
    // A missing value reads as empty text, so GetString cannot tell it from an empty one; HasValue
    // and GetRaw can.
    EXPECT_EQ("", r.GetString(kVelmora, "Missing"));
    uint32_t type = 0;
    std::string bytes;
    ASSERT_TRUE(r.GetRaw(kVelmora, "Count", &type, &bytes));
    EXPECT_EQ(uint32_t(REG_DWORD), type);
    // The number 5 is stored as four bytes, lowest first.
    EXPECT_EQ(std::string("\x05\0\0\0", 4), bytes);
    ASSERT_TRUE(r.GetRaw(kVelmora, "", &type, &bytes));
    EXPECT_EQ(uint32_t(REG_EXPAND_SZ), type);
    EXPECT_EQ(std::string("default\0", 8), bytes);
    // Names come back in the order of creation, not sorted, and the default value appears under an
    // empty name.
    EXPECT_EQ((std::vector<std::string>{"Count", "Blob", ""}), r.ValueNames(kVelmora));
    EXPECT_EQ((std::vector<std::string>{"OEM"}), r.Subkeys(kVelmora));

    EXPECT_TRUE(r.DeleteValue(kVelmora, "blob"));
    EXPECT_FALSE(r.DeleteValue(kVelmora, "blob"));
    EXPECT_FALSE(r.HasValue(kVelmora, "Blob"));
    EXPECT_TRUE(r.DeleteTree(kVelmora));
    EXPECT_FALSE(r.DeleteTree(kVelmora));
    EXPECT_FALSE(r.Exists(kVelmora));
    EXPECT_TRUE(r.Subkeys(kVelmora).empty());
    // A path without a known root throws instead of returning false, so a mistyped test path
    // cannot pass as a missing key.
    EXPECT_THROW(r.Exists("SOFTWARE\\VELMORA"), std::invalid_argument);
}

TEST_F(SimRegistry, FreshMachinesHaveTheKeysTheProgramTouches) {
    const char* print = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print";
    struct Case {
        const char* version;
        std::string key;
        bool exists;
    };
    // The false rows matter as much as the true ones: they show that a layout leaves out what
    // belongs to another platform, such as the x64 environment on XP.
    const Case cases[] = {
        {"10", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true},
        {"10", "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
        {"10", std::string(print) + "\\Environments\\Windows x64\\Drivers\\Version-3", true},
        {"10", std::string(print) + "\\Environments\\Windows NT x86\\Print Processors\\winprint", true},
        {"10", std::string(print) + "\\Monitors\\Local Port", true},
        {"10", "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", true},
        {"10", "HKU\\.DEFAULT", true},
        {"XP", "HKLM\\SOFTWARE\\WOW6432Node", false},
        {"XP", std::string(print) + "\\Environments\\Windows x64", false},
        {"98", std::string(print) + "\\Environments\\Windows 4.0\\Print Processors\\winprint", true},
        {"98", std::string(print) + "\\Environments\\Windows NT x86", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.key);
        Install(c.version);
        EXPECT_EQ(c.exists, R().Exists(c.key));
    }
}

// ---- JSON ----

vsim::RegistryState Reload(const vsim::RegistryState& r) {
    // The trip goes through text, not just a JSON object. Writing the text fails on strings that
    // are not valid UTF-8, so names and values with such bytes need an encoded form to get
    // through.
    nlohmann::json j = r;
    vsim::RegistryState back;
    vsim::from_json(nlohmann::json::parse(j.dump()), back);
    return back;
}

TEST_F(SimRegistry, JsonKeepsEveryValueExactly) {
    struct Case {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // Explicit lengths keep embedded and final zeros that a plain literal would lose. Near twins
    // must stay distinct: Text ends in a zero, Unterminated does not, and ShortDword has one byte
    // where Dword has four.
    const Case cases[] = {
        {"Text", REG_SZ, std::string("text\0", 5)},
        {"Unterminated", REG_SZ, "abc"},
        {"Embedded", REG_SZ, std::string("a\0b\0", 4)},
        {"Empty", REG_SZ, ""},
        {"Ansi", REG_SZ, std::string("caf\xe9\0", 5)},  // not UTF-8
        {"Expand", REG_EXPAND_SZ, std::string("%windir%\0", 9)},
        {"Dword", REG_DWORD, std::string("\x05\0\0\0", 4)},
        {"ShortDword", REG_DWORD, std::string("\x05", 1)},
        {"Qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x88", 8)},
        {"Binary", REG_BINARY, std::string("\x00\xff", 2)},
        {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
        {"MultiEmpty", REG_MULTI_SZ, std::string("\0", 1)},
        {"MultiOdd", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6)},
        {"None", REG_NONE, ""},
        {"Link", REG_LINK, "xy"},
        {"", REG_SZ, std::string("default\0", 8)},
        {"@values", REG_SZ, std::string("at\0", 3)},
        {"Bin\xe4r", REG_BINARY, "\x01"},
    };
    vsim::RegistryState r;
    for (const auto& c : cases) r.SetRaw("HKCU\\Software\\Mixed Case", c.name, c.type, c.bytes);
    // The JSON form uses @values as the entry that holds a key's values, so a real subkey of that
    // name, like the value of that name above, must not be mistaken for it.
    r.CreateKey("HKCU\\Software\\Mixed Case\\@values");
    r.CreateKey("HKU\\S-1-5-18\\Sub\xe9");

    vsim::RegistryState back = Reload(r);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t type = 0;
        std::string bytes;
        ASSERT_TRUE(back.GetRaw("HKCU\\Software\\Mixed Case", c.name, &type, &bytes));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.bytes, bytes);
    }
    // GetRaw looks values up by name and would not notice a changed order; this comparison does.
    EXPECT_EQ(r.ValueNames("HKCU\\Software\\Mixed Case"), back.ValueNames("HKCU\\Software\\Mixed Case"));
    EXPECT_EQ((std::vector<std::string>{"Mixed Case"}), back.Subkeys("HKCU\\Software"));
    EXPECT_EQ((std::vector<std::string>{"@values"}), back.Subkeys("HKCU\\Software\\Mixed Case"));
    EXPECT_EQ((std::vector<std::string>{"Sub\xe9"}), back.Subkeys("HKU\\S-1-5-18"));
    EXPECT_EQ(nlohmann::json(r), nlohmann::json(back));
}

TEST_F(SimRegistry, JsonReadsAsKeyPaths) {
    R().SetString(kVelmora, "Name", "text");
    R().SetDword(kVelmora, "Count", 5);
    R().SetRaw(kVelmora, "Blob", REG_BINARY, "\x0a\x0b");
    R().SetRaw(kVelmora, "List", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    nlohmann::json j = R();
    EXPECT_EQ(nlohmann::json::parse(R"({"Name": "text", "Count": 5, "Blob": {"binary": "0a0b"},
                                        "List": {"multi_sz": ["a", "b"]}})"),
              j["HKEY_LOCAL_MACHINE"]["SOFTWARE"]["VELMORA"]["@values"]);
    // Creation order differs from the sorted one, so it is kept beside the values.
    EXPECT_EQ(nlohmann::json::parse(R"(["Name", "Count", "Blob", "List"])"),
              j["HKEY_LOCAL_MACHINE"]["SOFTWARE"]["VELMORA"]["@order"]);

    // The snapshot must be taken before the changes. The outer registry entry supplies the first
    // part of each path in the expected differences.
    nlohmann::json before = {{"registry", R()}};
    // Overwriting keeps Count's place in the creation order, so no @order line appears among the
    // differences. They are listed by path, not in the order the changes were made.
    R().SetDword(kVelmora, "Count", 6);
    R().CreateKey(std::string(kVelmora) + "\\New");
    R().DeleteTree("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ((std::vector<std::string>{
                  "- registry.HKEY_LOCAL_MACHINE.SOFTWARE.Microsoft.Windows.CurrentVersion.RunOnce",
                  "~ registry.HKEY_LOCAL_MACHINE.SOFTWARE.VELMORA.@values.Count: 5 -> 6",
                  "+ registry.HKEY_LOCAL_MACHINE.SOFTWARE.VELMORA.New",
              }),
              vsim::DiffJson(before, nlohmann::json{{"registry", R()}}));
}

TEST_F(SimRegistry, PartialDescriptionsMergeIntoTheFreshRegistry) {
    // HKLM and HKEY_LOCAL_MACHINE name the same root and both parts are applied. A null in place
    // of a key removes that key, and {"dword": 7} is accepted as a longer form of a plain number.
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(R"({"registry": {
        "HKLM": {"SOFTWARE": {"VELMORA": {"@values": {"Count": {"dword": 7}, "Name": "x"}}}},
        "HKEY_LOCAL_MACHINE": {"SOFTWARE": {"Microsoft": {"Windows": {"CurrentVersion": {"RunOnce": null}}}}},
        "HKCR": {"{ID}": {"@values": {"": "cls"}}}
    }})"));
    // This is the registry of the loaded machine m, not of the current one that R() returns.
    vsim::RegistryState& r = m->registry;
    EXPECT_EQ("x", r.GetString(kVelmora, "Name"));
    EXPECT_EQ((std::vector<std::string>{"Count", "Name"}), r.ValueNames(kVelmora));
    EXPECT_EQ("cls", r.GetString("HKLM\\SOFTWARE\\Classes\\{ID}", ""));
    EXPECT_FALSE(r.Exists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"));
    EXPECT_TRUE(r.Exists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));  // fresh, kept

    // A null value removes it; a complete description replaces everything.
    vsim::from_json(nlohmann::json::parse(R"({"HKLM": {"SOFTWARE": {"VELMORA": {"@values": {"Name": null}}}}})"), r);
    // Count was not mentioned in the second description, so it stays.
    EXPECT_EQ((std::vector<std::string>{"Count"}), r.ValueNames(kVelmora));
    vsim::from_json(nlohmann::json::parse(R"({"@complete": true, "HKCU": {"Only": {}}})"), r);
    EXPECT_FALSE(r.Exists(kVelmora));
    // An empty object is enough to create a key without values.
    EXPECT_TRUE(r.Exists("HKCU\\Only"));

    // Bad input throws rather than being skipped: first an unknown root, then an array where a
    // value is expected.
    EXPECT_THROW(vsim::from_json(nlohmann::json::parse(R"({"HKXX": {}})"), r), std::invalid_argument);
    EXPECT_THROW(vsim::from_json(nlohmann::json::parse(R"({"HKCU": {"K": {"@values": {"V": [1]}}}})"), r),
                 std::invalid_argument);
}

TEST_F(SimRegistry, SavedMachineWithRemovedFreshKeysLoadsExactly) {
    // Run belongs to the fresh layout. If the saved text were merged like a partial description,
    // the key would come back, so the saved form has to carry its absence too.
    R().DeleteTree("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    auto loaded = vsim::Machine::FromJson(nlohmann::json::parse(vsim::Current().ToJson().dump()));
    EXPECT_FALSE(loaded->registry.Exists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_EQ(nlohmann::json(R()), nlohmann::json(loaded->registry));
}

}  // namespace
