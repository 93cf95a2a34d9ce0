// Delayed file operations (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT) as Windows
// NT records them: appended to the REG_MULTI_SZ value "PendingFileRenameOperations"
// of HKLM "SYSTEM\CurrentControlSet\Control\Session Manager", two texts per
// operation. The tests restore the value they find.
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kValue[] = "PendingFileRenameOperations";

class DelayedTest : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        had_ = Query(&saved_);
    }
    void TearDown() override {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            if (had_)
                RegSetValueExA(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved_.data()),
                               DWORD(saved_.size()));
            else
                RegDeleteValueA(key, kValue);
            RegCloseKey(key);
        }
        Conformance::TearDown();
    }

    // The value's bytes; false when it is missing.
    static bool Query(std::string* data) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        DWORD type = 0, size = 0;
        LONG r = RegQueryValueExA(key, kValue, nullptr, &type, nullptr, &size);
        if (r == ERROR_SUCCESS) {
            data->assign(size, '\0');
            r = RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&(*data)[0]), &size);
            data->resize(size);
            EXPECT_EQ(DWORD(REG_MULTI_SZ), type);
        }
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }

    // The texts of the value added since the test began.
    std::vector<std::string> Added() {
        std::string data;
        if (!Query(&data)) return {};
        std::string before = had_ ? saved_ : std::string();
        if (!before.empty() && before.back() == '\0') before.pop_back();
        EXPECT_EQ(before, data.substr(0, before.size())) << "entries are appended";
        std::string added = data.substr(before.size());
        // The added texts, each with its zero, then the list's final zero.
        EXPECT_TRUE(added.size() >= 1 && added.back() == '\0');
        if (!added.empty()) added.pop_back();
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < added.size(); ++i)
            if (added[i] == '\0') {
                out.push_back(added.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }

    std::string In(const std::string& name) { return Scratch() + "\\" + name; }
    static void Touch(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
        CloseHandle(h);
    }

    bool had_ = false;
    std::string saved_;
};

TEST_F(DelayedTest, DeletionsAndRenamesAreAppendedToTheSessionManagerValue) {
    const std::string doomed = In("vlaser.dll"), from = In("a.tmp"), to = In("b.tmp");
    Touch(doomed);
    Touch(from);
    ASSERT_TRUE(MoveFileExA(doomed.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    // A deletion is its path and an empty text; a rename that may replace the
    // target marks it with "!".
    EXPECT_EQ((std::vector<std::string>{"\\??\\" + doomed, "", "\\??\\" + from, "\\??\\" + to, "\\??\\" + from,
                                        "!\\??\\" + to}),
              Added());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(doomed.c_str())) << "nothing happens before the restart";
}

TEST_F(DelayedTest, DelayedCopyIsRefused) {
    const std::string file = In("vlaser.dll");
    Touch(file);
    // Copying cannot be delayed (MOVEFILE_COPY_ALLOWED with MOVEFILE_DELAY_UNTIL_REBOOT).
    SetLastError(0);
    BOOL ok = MoveFileExA(file.c_str(), In("b.dll").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED);
    if (RunningUnderWine()) {
        // Wine accepts the combination and records a plain rename.
        EXPECT_TRUE(ok);
        EXPECT_EQ((std::vector<std::string>{"\\??\\" + file, "\\??\\" + In("b.dll")}), Added());
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(std::vector<std::string>{}, Added());
    }
}

TEST_F(DelayedTest, AMissingSourceIsWrittenDown) {
    // The operation is only recorded; whether the file is there counts at the restart.
    const std::string missing = In("missing.dll");
    ASSERT_TRUE(MoveFileExA(missing.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
    EXPECT_EQ((std::vector<std::string>{"\\??\\" + missing, ""}), Added());
}

}  // namespace
