// Registry operations as the program relies on them: size protocol, result codes,
// enumeration order, deletion rules of NT, value types, the 32-bit view and handles to
// deleted keys. Every test works below its own scratch key of HKEY_CURRENT_USER (the
// 32-bit view test below HKLM\SOFTWARE, removed at its end).
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

// Fixture that gives each test an open handle, key_, to its own scratch key and a set of helpers
// that work relative to that handle. Create and Open record the handles they return in opened_,
// and TearDown closes those before key_, so a test must not close such a handle itself unless it
// also takes it out of the list. The static helpers work on whatever handle they are given and
// record nothing.
class RegistryTest : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        // An ASSERT failure here makes GoogleTest skip the test body but still run TearDown, which
        // is why key_ starts as null and is tested there before it is closed.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, ScratchKey().c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key_, nullptr));
    }
    void TearDown() override {
        // The recorded handles go first, then the scratch key, and the base class tears down last,
        // when this fixture holds none of them open.
        for (HKEY k : opened_) RegCloseKey(k);
        if (key_) RegCloseKey(key_);
        Conformance::TearDown();
    }

    // Creates (or opens) a key below the scratch key; closed at the end of the test.
    HKEY Create(const std::string& sub, REGSAM access = KEY_ALL_ACCESS) {
        HKEY k = nullptr;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns one. After a failure the caller gets a null handle,
        // which is not recorded.
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(key_, sub.c_str(), 0, nullptr, 0, access, nullptr, &k, nullptr));
        if (k) opened_.push_back(k);
        return k;
    }
    // Unlike Create, this makes nothing: a missing key is a test failure. An empty sub opens a
    // second handle to the scratch key itself, with just the rights asked for.
    HKEY Open(const std::string& sub, REGSAM access) {
        HKEY k = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key_, sub.c_str(), 0, access, &k)) << sub;
        if (k) opened_.push_back(k);
        return k;
    }
    // The bytes are stored exactly as counted, so a text must bring its own terminator:
    // std::string("hello", 6) takes the literal's closing zero along. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    static void Set(HKEY k, const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                                DWORD(bytes.size())));
    }
    static std::vector<std::string> SubkeyNames(HKEY k) {
        std::vector<std::string> out;
        char name[MAX_PATH];
        LONG rc;
        for (DWORD i = 0; (rc = RegEnumKeyA(k, i, name, sizeof name)) == ERROR_SUCCESS; ++i) out.push_back(name);
        // The loop stops at whatever is not success, so this check tells the proper end of the
        // list from an enumeration that broke off with an error.
        EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);
        return out;
    }
    static std::vector<std::string> ValueNames(HKEY k) {
        std::vector<std::string> out;
        char name[MAX_PATH];
        DWORD size = sizeof name;
        LONG rc;
        // The size is set anew for each call because the call overwrites it with the length of the
        // name it found. After "zeta" it would be 4, and "alpha", which needs 6 with its
        // terminator, would end the loop with ERROR_MORE_DATA.
        for (DWORD i = 0; (rc = RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
             ++i, size = sizeof name)
            out.push_back(name);
        EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);
        return out;
    }
    // Every failure to open counts as absent, a refused access too. The view is KEY_WOW64_32KEY or
    // KEY_WOW64_64KEY; 0 leaves the choice to the process's default.
    static bool KeyExists(HKEY parent, const std::string& sub, REGSAM view = 0) {
        HKEY k;
        if (RegOpenKeyExA(parent, sub.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    }

    HKEY key_ = nullptr;
    std::vector<HKEY> opened_;
};

// A 64-bit program on a 64-bit Windows: the one that sees the native view by default.
bool SixtyFourBitProcess() {
    BOOL wow64 = FALSE;
    // A 32-bit process on a 64-bit Windows ends here. A 32-bit process on a 32-bit Windows is not
    // under WOW64 and passes, and is turned down by the processor architecture below.
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) return false;
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64;
}

TEST_F(RegistryTest, QueryValueReportsSizeFirstThenData) {
    Set(key_, "Text", REG_SZ, std::string("hello", 6));

    DWORD type = 0, size = 0;
    // A null buffer with a size pointer is a pure size query: it succeeds and reports 6, the five
    // letters and the stored terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Text", nullptr, &type, nullptr, &size));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(6u, size);

    // A short buffer gets ERROR_MORE_DATA and the size needed, and nothing past its end.
    char buf[16];
    // The fill makes an overrun visible: with 3 bytes offered, buf[3] is the first byte the call
    // must leave alone.
    std::memset(buf, 'x', sizeof buf);
    size = 3;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ('x', buf[3]);

    size = 6;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ(6u, size);
    EXPECT_STREQ("hello", buf);

    // No size at all only asks whether the value exists.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "TEXT", nullptr, nullptr, nullptr, nullptr));
    // The name must differ in more than case to be missed, since "TEXT" has just found "Text".
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key_, "Other", nullptr, nullptr, nullptr, nullptr));
    // A buffer without its size, or a reserved pointer, is a bad parameter.
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              RegQueryValueExA(key_, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr));
    DWORD reserved = 0;
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(key_, "Text", &reserved, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    // Each text is built with an explicit length, because a plain literal would end at its first
    // zero. The counts include the terminators: "%windir%\inf" is 12 characters and a zero, 13 in
    // all, and the list "a", "bc" takes 2 + 3 bytes and one closing zero, 6.
    const Case cases[] = {
        {"Sz", REG_SZ, std::string("text\0", 5)},
        {"Expand", REG_EXPAND_SZ, std::string("%windir%\\inf\0", 13)},
        {"Dword", REG_DWORD, std::string("\x05\x00\x00\x00", 4)},
        {"BigEndian", REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x00\x05", 4)},
        {"Qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"Binary", REG_BINARY, std::string("\x00\xff\x00\x10", 4)},
        {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
        {"Embedded", REG_SZ, std::string("a\0b\0", 4)},
        {"None", REG_NONE, std::string()},
        {"", REG_SZ, std::string("default\0", 8)},
    };
    // All values are written before the first is read, so each is found among the others and not
    // merely as the last one written.
    for (const auto& c : cases) Set(key_, c.name, c.type, c.bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[64];
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size));
        EXPECT_EQ(c.type, type);
        // Comparing by the returned size covers the zeros inside a value and the value with no
        // bytes, where size comes back as 0. It also shows that REG_EXPAND_SZ text is returned
        // with %windir% unexpanded.
        EXPECT_EQ(c.bytes, std::string(buf, size));
    }
    // The default value is also the one of a null name.
    DWORD size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, nullptr, nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(8u, size);
}

TEST_F(RegistryTest, TextWithoutTerminatorReadsWithItsStoredSize) {
    // The byte after the counted ones is not a zero, so nothing adds a terminator.
    const char raw[] = "abcX";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 3));
    char buf[8];
    DWORD size = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Raw", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(3u, size);
    size = 3;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ(3u, size);
    // The buffer holds no terminator after this read, so the text has to be taken by its length;
    // treating it as a C string would run on into unset bytes.
    EXPECT_EQ("abc", std::string(buf, 3));
}

TEST_F(RegistryTest, MissingItemsAndClosedHandlesGiveTheirCodes) {
    HKEY k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(key_, "Missing", 0, KEY_READ, &k));
    // The handle started as 1, so a null here proves that the failed open wrote to it.
    EXPECT_EQ(nullptr, k);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(key_, "Missing\\Deeper", &k));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(key_, "Missing"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key_, "Missing"));

    char name[MAX_PATH];
    DWORD size = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(key_, 0, name, sizeof name));
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key_, 0, name, &size, nullptr, nullptr, nullptr, nullptr));

    // Opened directly and not through Open, which would record the handle and have TearDown close
    // it once more.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, ScratchKey().c_str(), 0, KEY_READ, &k));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
    // Nothing may be opened between the two closes, because a new handle could be given the same
    // value and the second close would then succeed.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(k));
    // Closing a predefined root succeeds and leaves it usable.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, ScratchKey()));
}

TEST_F(RegistryTest, ShortNameBuffersGetMoreData) {
    Create("Subkey");
    Set(key_, "ValueName", REG_SZ, std::string("0123456789\0", 11));

    char name[MAX_PATH];
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyA(key_, 0, name, 6));  // "Subkey" needs 7
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyA(key_, 0, name, 7));
    EXPECT_STREQ("Subkey", name);

    // On the way in the count includes room for the terminator, on the way out it does not: 7 are
    // needed for "Subkey", and 6 are reported.
    DWORD cch = 6;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    cch = 7;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(6u, cch);  // without the terminator

    char data[32];
    DWORD type = 0, dataSize = 4;
    // Here the name has ample room and the data does not: 4 bytes are offered for 11, and the
    // needed size comes back in dataSize. The next call turns this round, and both counts are set
    // again each time because the call may change them.
    cch = sizeof name;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key_, 0, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                             &dataSize));
    EXPECT_EQ(11u, dataSize);
    cch = 9;  // "ValueName" needs 10
    dataSize = sizeof data;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key_, 0, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                             &dataSize));
    cch = 10;
    dataSize = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(key_, 0, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                           &dataSize));
    EXPECT_EQ(9u, cch);
    EXPECT_STREQ("ValueName", name);
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(11u, dataSize);
    EXPECT_STREQ("0123456789", data);
}

TEST_F(RegistryTest, SubkeysEnumerateSortedIgnoringCaseAndKeepTheirFirstCase) {
    for (const char* n : {"gamma", "Beta", "ALPHA2", "alpha", "Delta"}) Create(n);
    Create("DELTA");  // opens "Delta"
    // "alpha" comes before "ALPHA2" because, with case ignored, it is a prefix of it. The list is
    // checked before "Order" is created, which would otherwise appear in it.
    EXPECT_EQ((std::vector<std::string>{"alpha", "ALPHA2", "Beta", "Delta", "gamma"}), SubkeyNames(key_));

    // Characters between the two letter ranges show which case the comparison folds to.
    HKEY k = Create("Order");
    // The underscore (0x5F) lies after 'Z' (0x5A) and before 'a' (0x61). Folded to upper case,
    // "B_X" sorts after "BA" and "BZ"; folded to lower case, "b_x" sorts before "ba" and "bz".
    for (const char* n : {"b_x", "BZ", "Ba"}) {
        HKEY sub;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(k, n, &sub));
        RegCloseKey(sub);
    }
    if (RunningUnderWine())  // Wine folds to lower case
        EXPECT_EQ((std::vector<std::string>{"b_x", "Ba", "BZ"}), SubkeyNames(k));
    else  // NT keeps subkeys sorted by their upper-cased names
        EXPECT_EQ((std::vector<std::string>{"Ba", "BZ", "b_x"}), SubkeyNames(k));
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrder) {
    for (const char* n : {"zeta", "alpha", "Mid"}) Set(key_, n, REG_DWORD, std::string(4, '\0'));
    Set(key_, "ZETA", REG_DWORD, std::string("\x01\x00\x00\x00", 4));  // rewrites "zeta" in place
    if (RunningUnderWine())  // Wine keeps values sorted by name
        EXPECT_EQ((std::vector<std::string>{"alpha", "Mid", "zeta"}), ValueNames(key_));
    else
        EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "Mid"}), ValueNames(key_));
    // Deletion ignores case as well. Only the number of remaining values is checked, which holds
    // for both enumeration orders.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key_, "ALPHA"));
    EXPECT_EQ(2u, ValueNames(key_).size());
}

TEST_F(RegistryTest, DeleteKeyRemovesOnlyKeysWithoutSubkeys) {
    // Conformance runs on the NT platform (Wine answers as NT does).
    HKEY child = Create("Parent\\Child");
    Set(child, "V", REG_DWORD, std::string(4, '\0'));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(key_, "Parent"));
    EXPECT_TRUE(KeyExists(key_, "Parent\\Child"));
    // Values do not hold a key back.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Parent\\Child"));
    // The parent can go now that its subkey has gone. The handle in child is still open at this
    // point, held by opened_ until TearDown, and does not prevent either deletion.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "PARENT"));
    EXPECT_FALSE(KeyExists(key_, "Parent"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyA(key_, nullptr));
}

TEST_F(RegistryTest, HandleRightsDecideWhatItMayDo) {
    Set(key_, "V", REG_DWORD, std::string(4, '\0'));
    Create("Sub");
    // Both handles lead to the same scratch key and differ only in their rights, so a difference
    // in the results below comes from the handle.
    HKEY reader = Open("", KEY_READ);
    HKEY writer = Open("", KEY_SET_VALUE);
    char name[MAX_PATH];
    DWORD size = sizeof name;
    // The reader's enumeration overwrites its size with the length of "V", which is 1. The writer
    // has a size of its own, so its refusal cannot be mistaken for a short buffer.
    DWORD readSize = sizeof name;
    const DWORD zero = 0;
    struct Case {
        const char* what;
        LONG expected;
        LONG actual;
    };
    // The calls run while the array is being filled, in the order written, and the loop afterwards
    // only compares. The order matters: "V" has to survive the reader's refused deletion.
    const Case cases[] = {
        {"read: query", ERROR_SUCCESS, RegQueryValueExA(reader, "V", nullptr, nullptr, nullptr, nullptr)},
        {"read: enum keys", ERROR_SUCCESS, RegEnumKeyA(reader, 0, name, sizeof name)},
        {"read: enum values", ERROR_SUCCESS,
         RegEnumValueA(reader, 0, name, &readSize, nullptr, nullptr, nullptr, nullptr)},
        {"read: set", ERROR_ACCESS_DENIED,
         RegSetValueExA(reader, "W", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4)},
        {"read: delete value", ERROR_ACCESS_DENIED, RegDeleteValueA(reader, "V")},
        {"write: query", ERROR_ACCESS_DENIED, RegQueryValueExA(writer, "V", nullptr, nullptr, nullptr, nullptr)},
        {"write: enum keys", ERROR_ACCESS_DENIED, RegEnumKeyA(writer, 0, name, sizeof name)},
        {"write: enum values", ERROR_ACCESS_DENIED,
         RegEnumValueA(writer, 0, name, &size, nullptr, nullptr, nullptr, nullptr)},
        {"write: set", ERROR_SUCCESS,
         RegSetValueExA(writer, "W", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.what;

    // Creating a subkey is checked against the key's security, not the handle's rights.
    HKEY created = nullptr;
    // KEY_READ does not include KEY_CREATE_SUB_KEY, yet the creation through this handle succeeds.
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(reader, "Made", 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr));
    if (created) RegCloseKey(created);
}

TEST_F(RegistryTest, HandlesToADeletedKeyReportItDeleted) {
    HKEY first = Create("Doomed");
    HKEY second = Open("Doomed", KEY_ALL_ACCESS);
    // With "V" present, the query below would succeed on a live key, so its failure can be put
    // down to the deletion.
    Set(second, "V", REG_DWORD, std::string(4, '\0'));

    // The key goes while both handles are open.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Doomed"));
    EXPECT_FALSE(KeyExists(key_, "Doomed"));

    char name[MAX_PATH];
    const DWORD zero = 0;
    HKEY k;
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(first, "V", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(second, "W", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4));
    EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyA(first, 0, name, sizeof name));
    EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyA(first, "Sub", &k));

    // A new key of the same name is another key.
    Create("Doomed");
    // The old handle does not pass over to the new key, although the path is the same again; it
    // stays tied to the deleted one.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(second, "V", nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, EnumerationThroughAnOpenHandleSeesDeletions) {
    // The way a tree is taken down: enumerate index 0, delete by path, enumerate again.
    for (const char* n : {"Tree\\A", "Tree\\B\\Leaf", "Tree\\C"}) Create(n);
    // The handles from Create are closed early so that tree is the only recorded one during the
    // deletions. The list must be emptied with them, or TearDown would close them a second time.
    for (HKEY k : opened_) RegCloseKey(k);
    opened_.clear();
    HKEY tree = Open("Tree", KEY_ALL_ACCESS);
    char name[MAX_PATH];
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyA(tree, 0, name, sizeof name));
    EXPECT_STREQ("A", name);
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Tree\\A"));
    // Index 0 again, not 1: with "A" gone the rest move up, so "B" is now at 0 and index 1 would
    // skip it and give "C".
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyA(tree, 0, name, sizeof name));
    EXPECT_STREQ("B", name);
    // "Leaf" has to go before "B", since a key with subkeys is refused. "B" itself was made as an
    // intermediate step of the path to "Leaf".
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Tree\\B\\Leaf"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Tree\\B"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Tree\\C"));
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(tree, 0, name, sizeof name));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key_, "Tree"));
}

TEST_F(RegistryTest, SubkeyPathsAndOpenForms) {
    HKEY k;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(key_, "One\\Two", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition));
    EXPECT_EQ(DWORD(REG_CREATED_NEW_KEY), disposition);
    RegCloseKey(k);
    // The same path in other case finds the existing key. The disposition, left at "created" by
    // the call before, must change to "opened".
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(key_, "ONE\\two", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition));
    EXPECT_EQ(DWORD(REG_OPENED_EXISTING_KEY), disposition);
    RegCloseKey(k);

    EXPECT_TRUE(KeyExists(key_, "One\\Two\\"));  // a trailing backslash is allowed
    EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyExA(key_, "\\One", 0, KEY_READ, &k));
    EXPECT_EQ(ERROR_BAD_PATHNAME, RegCreateKeyExA(key_, "\\Lead", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));

    // RegOpenKeyA without a subkey hands back the handle passed in.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(key_, "", &k));
    // This is key_ itself and not a second handle, so it must not be closed here; TearDown still
    // needs it.
    EXPECT_EQ(key_, k);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &k));
    EXPECT_EQ(HKEY_CURRENT_USER, k);
    // RegOpenKeyExA without a subkey opens a new handle to the same key.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(key_, nullptr, 0, KEY_READ, &k));
    EXPECT_NE(key_, k);
    // Finding "One" shows that the new handle leads to the scratch key. Its being alone shows that
    // the refused "\Lead" left no key behind.
    EXPECT_EQ((std::vector<std::string>{"One"}), SubkeyNames(k));
    RegCloseKey(k);
}

TEST_F(RegistryTest, DefaultValueThroughTheOldFunctions) {
    // RegSetValueA creates the subkey; the size of the text comes from the text.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(key_, "Old", REG_SZ, "abc", 1));
    char buf[16];
    LONG size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(key_, "Old", buf, &size));
    // Four bytes are "abc" and its terminator, so the length of 1 passed to RegSetValueA had no
    // effect.
    EXPECT_EQ(4, size);
    EXPECT_STREQ("abc", buf);
    size = 2;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueA(key_, "Old", buf, &size));
    EXPECT_EQ(4, size);
    // A null buffer makes this a size query, which succeeds even with a size of 0, while the real
    // buffer of 2 bytes above got ERROR_MORE_DATA. Both report the 4 bytes needed.
    size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(key_, "Old", nullptr, &size));
    EXPECT_EQ(4, size);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueA(key_, "Old", REG_DWORD, "abc", 3));

    // A key without a default value reads as an empty text; a missing key fails.
    Create("Empty");
    // The fill makes sure that the zero found in buf[0] was written by the call and is not left
    // from "abc". The size of 1 is that terminator alone.
    std::memset(buf, 'x', sizeof buf);
    size = sizeof buf;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(key_, "Empty", buf, &size));
    EXPECT_EQ(1, size);
    EXPECT_EQ('\0', buf[0]);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueA(key_, "Missing", buf, &size));
}

TEST_F(RegistryTest, QueryInfoCountsSubkeysAndValues) {
    Create("Short");
    Create("LongerName");
    // The two maxima come from different values: "V" has the longest data, 10 bytes against 4, and
    // "ValueName" the longest name, 9 characters against 1. Name lengths are reported without a
    // terminator, as 10 for "LongerName" shows.
    Set(key_, "V", REG_BINARY, std::string(10, '\x01'));
    Set(key_, "ValueName", REG_DWORD, std::string(4, '\0'));
    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values,
                                              &maxName, &maxData, nullptr, nullptr));
    EXPECT_EQ(2u, subkeys);
    EXPECT_EQ(10u, maxSub);
    EXPECT_EQ(2u, values);
    EXPECT_EQ(9u, maxName);
    EXPECT_EQ(10u, maxData);
}

// The 32-bit view of HKLM\SOFTWARE is a tree of its own, seen natively under WOW6432Node.
TEST_F(RegistryTest, ThirtyTwoBitViewIsSeparate) {
    if (!SixtyFourBitProcess()) GTEST_SKIP() << "needs a 64-bit process on a 64-bit Windows";
    const std::string base = "SOFTWARE\\VuinstConformance";
    const std::string path = base + "\\View32";
    HKEY k;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &k, nullptr);
    // The first write doubles as the test for sufficient rights, so a refusal skips the test and
    // any other error fails it.
    if (rc == ERROR_ACCESS_DENIED) GTEST_SKIP() << "writing HKEY_LOCAL_MACHINE needs an administrator";
    ASSERT_EQ(ERROR_SUCCESS, rc);
    Set(k, "Where", REG_SZ, std::string("32\0", 3));
    RegCloseKey(k);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (base + "\\Native").c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);

    // The same key is looked for by each route: the default view, the 64-bit view by name, the
    // 32-bit view, and the WOW6432Node path without a flag. For a 64-bit process the first two
    // should agree, and so should the last two.
    bool inNative = KeyExists(HKEY_LOCAL_MACHINE, path);
    bool in64 = KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
    bool inView32 = KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
    bool underNode = KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\VuinstConformance\\View32");
    bool nativeIn32 = KeyExists(HKEY_LOCAL_MACHINE, base + "\\Native", KEY_WOW64_32KEY);

    // Clean up before checking: HKEY_LOCAL_MACHINE is not a scratch key.
    HKEY view32;
    // RegDeleteKeyA has no parameter for the view, so the 32-bit keys are deleted relative to a
    // handle opened in that view. The subkey goes before its parent here and in the native view
    // below.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &view32) ==
        ERROR_SUCCESS) {
        RegDeleteKeyA(view32, "VuinstConformance\\View32");
        RegDeleteKeyA(view32, "VuinstConformance");
        RegCloseKey(view32);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (base + "\\Native").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, base.c_str());

    EXPECT_TRUE(inView32);
    EXPECT_TRUE(underNode);
    EXPECT_FALSE(inNative);
    EXPECT_FALSE(in64);
    EXPECT_FALSE(nativeIn32);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base, KEY_WOW64_32KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base));
}

// Since Windows 2000 HKEY_CLASSES_ROOT merges the user's classes (HKCU\Software\Classes)
// with the machine's (HKLM\Software\Classes): a key of both shows the user's values and
// the subkeys of both; a key only the user has is there too. The test's class key is its
// own and goes at the end.
TEST_F(RegistryTest, ClassesRootMergesTheUsersAndTheMachinesClasses) {
    const char kClass[] = ".vuinstconformance";
    const std::string user = std::string("Software\\Classes\\") + kClass;
    const std::string userOnly = std::string("Software\\Classes\\") + kClass + "user";
    // Creates the key if needed and stores the text, terminator included, as its default value. It
    // returns the result code instead of checking it, so that a refusal on the machine's side can
    // be accepted while one on the user's side fails the test.
    auto setDefault = [](HKEY root, const std::string& path, const char* text) {
        HKEY k = nullptr;
        LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
        RegCloseKey(k);
        return rc;
    };
    ASSERT_EQ(ERROR_SUCCESS, setDefault(HKEY_CURRENT_USER, user, "user"));
    ASSERT_EQ(ERROR_SUCCESS, setDefault(HKEY_CURRENT_USER, user + "\\UserSub", "u"));
    ASSERT_EQ(ERROR_SUCCESS, setDefault(HKEY_CURRENT_USER, userOnly, "only"));
    // The machine's side needs an administrator.
    const bool machine = setDefault(HKEY_LOCAL_MACHINE, user, "machine") == ERROR_SUCCESS &&
                         setDefault(HKEY_LOCAL_MACHINE, user + "\\MachineSub", "m") == ERROR_SUCCESS;

    // Wine's HKEY_CLASSES_ROOT is the machine's classes alone: the user's do not show.
    const bool merged = !RunningUnderWine();
    char value[32] = "";
    LONG size = sizeof value;
    LONG rc = RegQueryValueA(HKEY_CLASSES_ROOT, kClass, value, &size);
    // Without merging and without rights to the machine's classes, the key has no reason to show
    // here, so nothing is checked. Where both sides have it, the merged view must give "user", not
    // "machine".
    if (merged || machine) {
        EXPECT_EQ(ERROR_SUCCESS, rc);
        EXPECT_STREQ(merged ? "user" : "machine", value);
    }
    // The size is set again because the query before replaced it with the length of the text it
    // returned.
    size = sizeof value;
    rc = RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(kClass) + "user").c_str(), value, &size);
    EXPECT_EQ(merged ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, rc);
    if (merged) {
        EXPECT_STREQ("only", value);
    }
    HKEY k = nullptr;
    if (merged || machine) {
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, kClass, 0, KEY_READ, &k));
        std::vector<std::string> names;
        char name[64];
        for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) names.push_back(name);
        RegCloseKey(k);
        const std::vector<std::string> both = {"MachineSub", "UserSub"}, userSide = {"UserSub"},
                                       machineSide = {"MachineSub"};
        // Three outcomes are possible: the machine's subkey alone without merging, both subkeys
        // when merged and the machine's side was written, or the user's alone when it was refused.
        // The pair is listed in the sorted order of enumeration.
        EXPECT_EQ(!merged ? machineSide : machine ? both : userSide, names);
    }

    // Each path is tried under both roots, subkeys first. The results are ignored because some of
    // the keys do not exist on one side: "UserSub", for one, is written for the user only.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegDeleteKeyA(root, (user + "\\UserSub").c_str());
        RegDeleteKeyA(root, (user + "\\MachineSub").c_str());
        RegDeleteKeyA(root, user.c_str());
        RegDeleteKeyA(root, userOnly.c_str());
    }
    // With both sides removed the class must be gone from the combined root too. The exact error
    // code does not matter here.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, kClass, 0, KEY_READ, &k));
}

}  // namespace
