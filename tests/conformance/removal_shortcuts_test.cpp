// The shortcut step against the system's own Programs menus: a group's shortcuts go
// from the user's and the common menu, and the emptied group folder of the common
// menu goes after them.
#include <initializer_list>
#include <string>

#include "core/version.h"
#include "removal/context.h"
#include "removal/shortcuts.h"
#include "scripts/database.h"
#include "support/conformance.h"
#include "ui/stringloader.h"

namespace {

// A group name of this test's own, so that the system's menus keep everything else.
const char kGroup[] = "Vel Tools Conformance";

std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = "";
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << " error " << GetLastError();
    CloseHandle(h);
}

class ShortcutsConformance : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        user_ = ShellFolder(CSIDL_PROGRAMS);
        common_ = ShellFolder(CSIDL_COMMON_PROGRAMS);
        ASSERT_FALSE(user_.empty());
        ASSERT_FALSE(common_.empty());
        user_ += std::string("\\") + kGroup;
        common_ += std::string("\\") + kGroup;
    }
    void TearDown() override {
        for (const std::string& dir : {user_, common_}) {
            if (dir.empty()) continue;
            for (const char* name : {"Readme.txt", "Readme.LNK", "Readme.PIF"}) DeleteFileA((dir + "\\" + name).c_str());
            RemoveDirectoryA(dir.c_str());
        }
        Conformance::TearDown();
    }

    std::string user_;
    std::string common_;
};

}  // namespace

TEST_F(ShortcutsConformance, GroupShortcutsGoFromBothProgramsMenus) {
    for (const std::string& dir : {user_, common_}) {
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir << " error " << GetLastError();
        for (const char* name : {"Readme.txt", "Readme.LNK", "Readme.PIF"}) Touch(dir + "\\" + name);
    }
    CUninstallDatabase database;
    COSVersion os;
    CStringLoader text;
    CTextList systemDirs, driverDirs;
    RemovalContext ctx(nullptr, database, os, text, systemDirs, driverDirs);
    ASSERT_TRUE(os.IsNT());
    database.plan.Shortcuts.PushBack(std::string(kGroup) + ",Readme.txt");
    database.plan.Shortcuts.PushBack(kGroup);

    RemoveShortcuts(ctx);

    for (const std::string& dir : {user_, common_})
        for (const char* name : {"Readme.txt", "Readme.LNK", "Readme.PIF"})
            EXPECT_FALSE(Exists(dir + "\\" + name)) << dir << "\\" << name;
    // On NT the groups of the installers are in the common menu; the user's emptied
    // folder stays.
    EXPECT_FALSE(Exists(common_));
    EXPECT_TRUE(Exists(user_));
    EXPECT_FALSE(database.bRestartNeeded);
}
