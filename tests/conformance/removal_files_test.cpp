// The file step on the system: a file that another handle holds open is scheduled for
// deletion at the next start (PendingFileRenameOperations), and a family OEM INF file
// goes with its precompiled companion by its match line while another vendor's stays.
#include <memory>
#include <string>
#include <vector>

#include "core/version.h"
#include "removal/context.h"
#include "removal/files.h"
#include "scripts/database.h"
#include "support/conformance.h"

namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingValue[] = "PendingFileRenameOperations";

// The value's texts; false when it is missing.
bool PendingTexts(std::vector<std::string>* texts) {
    texts->clear();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    LONG r = RegQueryValueExA(key, kPendingValue, nullptr, &type, nullptr, &size);
    std::string data;
    if (r == ERROR_SUCCESS) {
        data.assign(size, '\0');
        r = RegQueryValueExA(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return false;
    // Texts with their zeros (a deletion's target is an empty text), then the list's final zero.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] == '\0') {
            texts->push_back(data.substr(start, i - start));
            start = i + 1;
        }
    return true;
}

class RemovalFilesTest : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD size = 0;
            if (RegQueryValueExA(key, kPendingValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
                savedPending_.assign(size, '\0');
                hadPending_ = RegQueryValueExA(key, kPendingValue, nullptr, nullptr,
                                               reinterpret_cast<BYTE*>(&savedPending_[0]), &size) == ERROR_SUCCESS;
                savedPending_.resize(size);
            }
            RegCloseKey(key);
        }
        db_ = std::make_unique<CUninstallDatabase>();
        os_ = std::make_unique<COSVersion>();
        ctx_ = std::make_unique<RemovalContext>(nullptr, *db_, *os_, text_, systemDirs_, driverDirs_);
    }
    void TearDown() override {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            if (hadPending_)
                RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(savedPending_.data()),
                               DWORD(savedPending_.size()));
            else
                RegDeleteValueA(key, kPendingValue);
            RegCloseKey(key);
        }
        for (const std::string& f : created_) {
            SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(f.c_str());
        }
        Conformance::TearDown();
    }

    static void Write(const std::string& path, const std::string& content) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << " error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr));
        CloseHandle(h);
    }
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Made in SetUp, on the machine the test runs on.
    std::unique_ptr<CUninstallDatabase> db_;
    std::unique_ptr<COSVersion> os_;
    CTextList systemDirs_;
    CTextList driverDirs_;
    std::unique_ptr<RemovalContext> ctx_;
    CStringLoader text_;
    std::vector<std::string> created_;
    bool hadPending_ = false;
    std::string savedPending_;
};

TEST_F(RemovalFilesTest, FileHeldOpenIsScheduledWithMoveFileEx) {
    ASSERT_TRUE(os_->IsNT());
    ASSERT_GE(os_->Info().dwMajorVersion, 5u) << "a version that MoveFileExA serves";
    const std::string path = Scratch() + "\\vlaser.dll";
    Write(path, "MZ");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held) << GetLastError();

    systemDirs_.PushBack(Scratch());
    db_->plan.Files.PushBack("vlaser.dll=1");
    RemoveFiles(*ctx_);
    CloseHandle(held);

    EXPECT_TRUE(Exists(path)) << "the file stays until the restart";
    EXPECT_TRUE(ctx_->Outcome().RestartNeeded());
    const OutcomeEntry* entry = ctx_->Outcome().Find(ItemKind::File, path);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(ItemFate::Scheduled, entry->fate);
    std::vector<std::string> texts;
    ASSERT_TRUE(PendingTexts(&texts));
    ASSERT_GE(texts.size(), 2u);
    // The deletion is the last operation: the path and an empty target.
    EXPECT_EQ("\\??\\" + path, texts[texts.size() - 2]);
    EXPECT_EQ("", texts.back());
}

TEST_F(RemovalFilesTest, OemInfWithItsMatchLineGoesWithItsPnf) {
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    const std::string inf = std::string(windows) + (windows[n - 1] == '\\' ? "" : "\\") + "inf\\";
    const std::string family = inf + "oem9871.inf", familyPnf = inf + "oem9871.PNF";
    const std::string other = inf + "oem9872.inf", otherPnf = inf + "oem9872.PNF";
    for (const std::string& f : {family, familyPnf, other, otherPnf})
        if (Exists(f)) GTEST_SKIP() << f << " belongs to the system";
    created_ = {family, familyPnf, other, otherPnf};
    Write(family, "[Version]\r\n; Velmora conformance printer\r\nSignature=\"$Windows NT$\"\r\n");
    Write(familyPnf, "PNF");
    Write(other, "[Version]\r\n; Another vendor's printer\r\nSignature=\"$Windows NT$\"\r\n");
    Write(otherPnf, "PNF");
    SetFileAttributesA(family.c_str(), FILE_ATTRIBUTE_READONLY);

    db_->bRemoveOemInf = TRUE;
    db_->nOemInfMatchLine = 2;
    CopyText(db_->szOemInfMatchText, "; Velmora conformance");
    RemoveFiles(*ctx_);

    EXPECT_FALSE(Exists(family));
    EXPECT_FALSE(Exists(familyPnf));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(otherPnf));
    EXPECT_FALSE(ctx_->Outcome().RestartNeeded());
}

}  // namespace

namespace {

// Windows' own files stay whatever a script says, on every system: the kernel's library
// is listed by the program itself, so the answer of Windows File Protection (which a
// system may not have, and which Wine does not give) is never needed for it.
TEST_F(RemovalFilesTest, TheKernelsLibraryStays) {
    char system[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    systemDirs_.PushBack(system);
    db_->plan.Files.PushBack("kernel32.dll");
    RemoveFiles(*ctx_);
    EXPECT_TRUE(Exists(std::string(system) + "\\kernel32.dll"));
    const OutcomeEntry* entry = ctx_->Outcome().Find(ItemKind::File, "kernel32.dll");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(KeptReason::PartOfWindows, entry->reason);
}

}  // namespace

namespace {

typedef BOOL(WINAPI* SfcIsFileProtectedFunction)(HANDLE, LPCWSTR);

// What Windows File Protection answers for the kernel's library and for a file of no
// one, where the system has it.
TEST(FileProtection, TheKernelsLibraryIsProtected) {
    HMODULE sfc = LoadLibraryA("sfc.dll");
    if (!sfc) GTEST_SKIP() << "this system has no Windows File Protection";
    auto isProtected = reinterpret_cast<SfcIsFileProtectedFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(sfc, "SfcIsFileProtected")));
    ASSERT_NE(nullptr, isProtected);
    char system[MAX_PATH] = "";
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    std::u16string kernel, nobody;
    for (const char* p = system; *p; ++p) kernel += char16_t(*p);
    nobody = kernel + u"\\vuinst-nobody.dll";
    kernel += u"\\kernel32.dll";
    const BOOL kernelProtected = isProtected(nullptr, reinterpret_cast<LPCWSTR>(kernel.c_str()));
    if (RunningUnderWine()) {
        // Wine protects nothing.
        EXPECT_FALSE(kernelProtected);
    } else {
        EXPECT_TRUE(kernelProtected);
    }
    EXPECT_FALSE(isProtected(nullptr, reinterpret_cast<LPCWSTR>(nobody.c_str())));
    FreeLibrary(sfc);
}

}  // namespace
