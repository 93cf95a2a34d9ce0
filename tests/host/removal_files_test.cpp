// The file step on the simulated machine: where a plan's file is searched for and how
// deep, the delayed deletion of every Windows version, WININIT.INI and the rename list,
// the OEM directories, the OEM INF files and the files drivers still installed use.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dirresolver.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/context.h"
#include "removal/delayed_delete.h"
#include "removal/files.h"
#include "removal/steps.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace {

// What a removal run gives the file step: the database with its plan, the version
// record and the two directory lists, resolved as the removal page resolves them.
struct FileStepRun {
    CUninstallDatabase db;
    COSVersion os;
    CTextList systemDirs;
    CTextList driverDirs;
    CStringLoader text;
    RemovalContext ctx{nullptr, db, os, text, systemDirs, driverDirs};

    void ResolveDirectories() {
        struct {
            int code;
            bool ntOnly;
            CTextList* list;
        } const table[] = {
            {DIR_PRINTER_DRIVERS, false, &driverDirs},      {DIR_SYSTEM, false, &systemDirs},
            {DIR_WINDOWS, false, &systemDirs},              {DIR_PRINT_PROCESSORS, false, &driverDirs},
            {DIR_COLOR, false, &systemDirs},                {DIR_WINDOWS_INF, false, &driverDirs},
            {DIR_PRINTER_DRIVERS_WIN40, true, &driverDirs}, {DIR_PRINT_PROCESSORS_2, true, &driverDirs},
        };
        for (const auto& row : table) {
            if (row.ntOnly && !os.IsNT()) continue;
            CFileSpec fileSpec;
            fileSpec.Resolve(row.code);
            row.list->PushBack(fileSpec.MakeDirPath());
            row.list->Sort();
            row.list->Unique();
        }
    }
};

// Each test gets a machine, a file system and a run that belong together. The tests put files on
// the machine, fill the plan, call the step and then look at what is left on the disk and what was
// scheduled.
class RemovalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        Use("10");
    }
    // A fresh machine of a version preset and a run on it.
    void Use(const std::string& version) {
        // The order is fixed: the run's version record and directories are taken from the current
        // machine, so the machine has to exist first. A second call drops the old run with its
        // plan, its restart flag and its lists.
        m = &fixtures::UseMachine(version);
        fs = &m->files;
        run = std::make_unique<FileStepRun>();
        run->ResolveDirectories();
    }
    RemovalContext& Ctx() { return run->ctx; }
    CUninstallDatabase& Db() { return run->db; }
    void PlanFiles(std::initializer_list<const char*> items) {
        for (const char* item : items) Db().plan.Files.PushBack(item);
    }
    // The files of the machine, among those given, that are still there.
    std::set<std::string> Remaining(const std::vector<std::string>& paths) const {
        // Returns a set of the paths as the caller spelled them, so a test can compare with the
        // files it expects without caring about order.
        std::set<std::string> out;
        for (const std::string& p : paths)
            if (fs->Exists(p)) out.insert(p);
        return out;
    }
    std::vector<std::string> PendingDeletions() const {
        std::vector<std::string> out;
        for (const auto& op : vsim::PendingFileOperations(*m)) {
            // An operation with a new path would be a rename, not a deletion. The check sits here
            // so that each test that asks for the list makes it too.
            EXPECT_EQ("", op.newPath) << op.path;
            out.push_back(op.path);
        }
        return out;
    }

    // Neither pointer owns anything; both are replaced in Use and have to be read again after it.
    vsim::Machine* m = nullptr;
    vsim::FileSystemState* fs = nullptr;
    std::unique_ptr<FileStepRun> run;
};

// Both end in a backslash, so file names and subdirectories can be appended directly.
const char kSys[] = "C:\\windows\\system32\\";
const char kDrivers[] = "C:\\windows\\system32\\spool\\drivers\\x64\\";

// --- The step's own rules ----------------------------------------------------------

TEST_F(RemovalFiles, StepTableBindsTheFileStepAndTheDriverFileCollection) {
    // The tests below call the functions directly, so only this comparison shows that the removal
    // run reaches them.
    EXPECT_EQ(&RemoveFiles, DefaultRemovalSteps().RemoveFiles);
    EXPECT_EQ(&CollectUsedDriverFiles, DefaultRemovalSteps().CollectUsedDriverFiles);
}

TEST_F(RemovalFiles, ItemFormsNameTheFileBySuchNameAndExtension) {
    struct Case {
        const char* item;
        bool deletes;
    } const cases[] = {
        {"vlaser.dll=1", true},
        {"C:\\WINDOWS\\system32\\vlaser.dll", true},
        {"D:\\elsewhere\\VLASER.DLL", true},
        {"vlaser", false},
        // Texts that name no single file are passed over.
        {"=vlaser.dll", false},
        {"*.dll", false},
        {"vlaser.d?l", false},
        {"..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Use("10");
        const std::vector<std::string> files = {std::string(kSys) + "vlaser.dll", "C:\\windows\\vlaser.dll",
                                                std::string(kDrivers) + "3\\vlaser.dll", std::string(kSys) + "other.dll"};
        for (const std::string& f : files) fs->PutFile(f, "MZ");
        PlanFiles({c.item});
        RemoveFiles(Ctx());
        std::set<std::string> expected = {std::string(kSys) + "other.dll"};
        if (!c.deletes) expected = {files.begin(), files.end()};
        EXPECT_EQ(expected, Remaining(files));
        EXPECT_TRUE(fs->Exists("C:\\windows\\system32\\spool\\drivers\\x64\\3")) << "driver directories are not pruned";
        EXPECT_FALSE(Ctx().Outcome().RestartNeeded());
    }
}

TEST_F(RemovalFiles, ReadOnlyHiddenAndSystemFilesAreDeleted) {
    const std::string path = std::string(kSys) + "vlaser.dll";
    // DeleteFile refuses a read-only file, so the step has to clear the attributes first. The
    // empty pending list then shows that the file was really deleted and not put off until a
    // restart.
    fs->PutFile(path, "MZ", vsim::kAttrReadOnly | vsim::kAttrHidden | vsim::kAttrSystem);
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_FALSE(fs->Exists(path));
    EXPECT_TRUE(PendingDeletions().empty());
}

TEST_F(RemovalFiles, DriverDirectoriesAreSearchedTwoLevelsDeepOemDirectoriesThree) {
    const std::string oem = "C:\\Program Files\\Velmora\\";
    // The depth is counted from the searched directory: for the driver directory "3\a" is level
    // two and the last one searched, for the OEM directory it is "1\2\3".
    const std::vector<std::string> files = {
        std::string(kDrivers) + "3\\vlaser.dll",
        std::string(kDrivers) + "3\\a\\vlaser.dll",
        std::string(kDrivers) + "3\\a\\b\\vlaser.dll",  // three levels below: not searched
        oem + "vlaser.dll",
        oem + "1\\2\\3\\vlaser.dll",
        oem + "1\\2\\3\\4\\vlaser.dll",  // four levels below: not searched
        oem + "keep\\readme.txt",
    };
    for (const std::string& f : files) fs->PutFile(f, "x");
    // An empty directory inside an empty one: the outer can go only after the inner, so the
    // pruning has to work from the bottom up.
    fs->MakeDir(oem + "empty\\deeper");
    Db().plan.OemPaths.PushBack(oem);
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    // Indices 2 and 5 lie one level too deep, and 6 is a file the plan does not name.
    EXPECT_EQ((std::set<std::string>{files[2], files[5], files[6]}), Remaining(files));
    // Emptied and empty subdirectories of an OEM directory go; those with content stay.
    EXPECT_FALSE(fs->Exists(oem + "empty"));
    EXPECT_TRUE(fs->Exists(oem + "keep"));
    // The file four levels down was not deleted, so its directory and those above it are not empty
    // and must stay.
    EXPECT_TRUE(fs->Exists(oem + "1\\2\\3\\4"));
    EXPECT_TRUE(fs->Exists(std::string(kDrivers) + "3\\a\\b"));
}

TEST_F(RemovalFiles, AnOemDirectoryEmptiedByTheStepGoesItself) {
    // The only file below Tools, two directories down: deleting it empties "sub" and then Tools
    // itself.
    fs->PutFile("C:\\Program Files\\Velmora\\Tools\\sub\\vlaser.dll", "x");
    Db().plan.OemPaths.PushBack("C:\\Program Files\\Velmora\\Tools");
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_FALSE(fs->Exists("C:\\Program Files\\Velmora\\Tools"));
    // The parent is empty now as well, but it lies above the OEM path, and the pruning stops at
    // the path itself.
    EXPECT_TRUE(fs->Exists("C:\\Program Files\\Velmora"));
}

// An OEM path value is the family's directory itself, with or without its backslash;
// what lies beside it belongs to others.
TEST_F(RemovalFiles, OemPathValueIsTheDirectoryItself) {
    // Each refused value would reach files that are not the family's. With the current directory
    // set below, "" and "C:" would mean C:\Program Files\Vel, "\" the drive's root, and
    // "Tools\..\.." C:\Program Files.
    struct Case {
        const char* value;
        bool searched;
    } const cases[] = {
        {"C:\\Program Files\\Vel\\Tools", true},
        {"C:\\Program Files\\Vel\\Tools\\", true},
        {"c:\\program files\\vel\\tools", true},
        // Never a drive root, the current drive's root, a relative path or an escape.
        {"C:\\", false},
        {"C:", false},
        {"\\", false},
        {"", false},
        {"Vel\\Tools", false},
        {"C:Vel\\Tools", false},
        {"C:\\Program Files\\Vel\\Tools\\..\\..", false},
        {"\\\\server\\share", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Use("10");
        // Set so that a value wrongly taken as relative would hit one of the files below and not
        // go unnoticed.
        fs->currentDirectory = "C:\\Program Files\\Vel";
        const std::vector<std::string> files = {
            "C:\\Program Files\\Vel\\Tools\\vlaser.dll",
            "C:\\Program Files\\Vel\\Tools\\sub\\vlaser.dll",
            "C:\\Program Files\\Vel\\vlaser.dll",
            "C:\\Program Files\\Other Vendor\\vlaser.dll",
            "C:\\vlaser.dll",
        };
        for (const std::string& f : files) fs->PutFile(f, "x");
        // Bait for the pruning: a step that started one level too high would remove these
        // directories even if it deleted no file there.
        fs->MakeDir("C:\\Program Files\\Other Vendor\\Empty");
        fs->MakeDir("C:\\Program Files\\Vel\\Empty");
        fs->MakeDir("C:\\EmptyAtRoot");
        Db().plan.OemPaths.PushBack(c.value);
        PlanFiles({"vlaser.dll"});
        RemoveFiles(Ctx());
        // The first two files are those in and below Tools. A searched value removes exactly
        // these; a refused one leaves all five.
        std::set<std::string> expected(files.begin() + (c.searched ? 2 : 0), files.end());
        EXPECT_EQ(expected, Remaining(files));
        EXPECT_EQ(!c.searched, fs->Exists("C:\\Program Files\\Vel\\Tools"));
        EXPECT_TRUE(fs->Exists("C:\\Program Files\\Other Vendor\\Empty"));
        EXPECT_TRUE(fs->Exists("C:\\Program Files\\Vel\\Empty"));
        EXPECT_TRUE(fs->Exists("C:\\EmptyAtRoot"));
    }
}

TEST_F(RemovalFiles, TreeWalkDoesNotEnterReparsePoints) {
    const std::string oem = "C:\\Program Files\\Velmora\\";
    // A junction to another vendor's folder, and an empty one.
    fs->PutFile(oem + "linked\\vlaser.dll", "x");
    fs->MakeDir(oem + "emptylink");
    // The attribute is what makes a plain directory look like a link to the step. Following it
    // would delete files of the folder the link points to.
    fs->Find(oem + "linked")->attributes = 0x400;
    fs->Find(oem + "emptylink")->attributes = 0x400;
    Db().plan.OemPaths.PushBack(oem);
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists(oem + "linked\\vlaser.dll"));
    EXPECT_TRUE(fs->Exists(oem + "emptylink")) << "a link is not pruned";
}

TEST_F(RemovalFiles, EmptyDirectoriesOfTheListsAreSkipped) {
    // An empty resolved directory would name the current directory.
    fs->currentDirectory = "C:\\Users\\user\\Documents";
    fs->PutFile("C:\\Users\\user\\Documents\\vlaser.dll", "x");
    fs->PutFile("C:\\Users\\user\\Documents\\sub\\vlaser.dll", "x");
    // An empty entry joined with the name gives the bare "vlaser.dll", which Windows looks for in
    // the current directory. Each of the three lists gets one, because each is walked with its own
    // depth; the copy in "sub" would fall to the walks that go deeper.
    run->systemDirs.PushBack("");
    run->driverDirs.PushBack("");
    Db().plan.OemPaths.PushBack("");
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists("C:\\Users\\user\\Documents\\vlaser.dll"));
    EXPECT_TRUE(fs->Exists("C:\\Users\\user\\Documents\\sub\\vlaser.dll"));
}

TEST_F(RemovalFiles, PathsThatDoNotFitAreSkippedNotCut) {
    // A directory of 240 characters: "vlaser.dll" fits below it, a name of 20 does not,
    // and cut to 259 characters the joined path would name another file.
    const std::string dir = "C:\\" + std::string(236, 'd') + "\\";
    ASSERT_EQ(240u, dir.size());
    // 240 and 20 characters make 260, one more than a path field of 260 holds beside its zero. Cut
    // to 259 the path loses its last letter and ends in ".dl", which is the file created below;
    // 240 and 10 for "vlaser.dll" fit easily.
    const std::string longName = std::string(16, 'v') + ".dll";
    const std::string cut = (dir + longName).substr(0, 259);
    fs->PutFile(dir + "vlaser.dll", "x");
    fs->PutFile(cut, "x");
    run->systemDirs.PushBack(dir);
    PlanFiles({"vlaser.dll", longName.c_str()});
    RemoveFiles(Ctx());
    EXPECT_FALSE(fs->Exists(dir + "vlaser.dll"));
    // This file is not in the plan. It would vanish only if the path that is too long had been
    // shortened.
    EXPECT_TRUE(fs->Exists(cut));
}

TEST_F(RemovalFiles, DirectoryOfTheFilesNameIsNoFile) {
    fs->MakeDir(std::string(kSys) + "vlaser.dll");
    fs->PutFile(std::string(kDrivers) + "vlaser.dll\\vlaser.dll", "x");
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->IsDir(std::string(kSys) + "vlaser.dll"));
    EXPECT_FALSE(fs->Exists(std::string(kDrivers) + "vlaser.dll\\vlaser.dll")) << "searched like any directory";
    EXPECT_TRUE(PendingDeletions().empty());
    EXPECT_FALSE(Ctx().Outcome().RestartNeeded());
}

// --- Files in use: the mechanism of each version ------------------------------------

TEST_F(RemovalFiles, FileHeldOpenIsScheduledByTheVersionsMechanism) {
    enum Mechanism { RENAME_LIST, WININIT, MOVE_FILE_EX };
    struct Case {
        const char* version;
        Mechanism mechanism;
    } const cases[] = {
        {"Win32s", RENAME_LIST}, {"95", WININIT},       {"98", WININIT},       {"Me", WININIT},
        {"NT3", RENAME_LIST},    {"NT4", MOVE_FILE_EX}, {"2000", MOVE_FILE_EX}, {"XP", MOVE_FILE_EX},
        {"10", MOVE_FILE_EX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        fs->PutFile("C:\\Tools\\qwininit.exe", "MZ");
        const std::string windows = m->system.windowsDir;
        // On Windows 9x the system directory is the driver directory too: found twice,
        // listed once.
        const std::string path = m->system.systemDir + "\\vlaser.dll";
        fs->PutFile(path, "MZ");
        fs->SetInUse(path, "open");
        PlanFiles({"vlaser.dll"});
        RemoveFiles(Ctx());
        EXPECT_TRUE(fs->Exists(path));
        EXPECT_TRUE(Ctx().Outcome().RestartNeeded());
        EXPECT_EQ(c.mechanism == MOVE_FILE_EX ? std::vector<std::string>{path} : std::vector<std::string>{},
                  PendingDeletions());
        EXPECT_EQ(c.mechanism == WININIT ? "[RENAME]\r\nNUL=" + path + "\r\n" : "",
                  fs->Read(windows + "\\WININIT.INI"));
        EXPECT_EQ(c.mechanism == RENAME_LIST ? "[RENAME]\r\n" + path + "=NUL\r\n" : "",
                  fs->Read("C:\\Tools\\qwininit.ini"));
    }
}

TEST_F(RemovalFiles, WithoutQwininitNothingIsScheduledButTheRestartIsStillAsked) {
    for (const char* version : {"Win32s", "NT3"}) {
        SCOPED_TRACE(version);
        Use(version);
        const std::string path = m->system.systemDir + "\\vlaser.dll";
        fs->PutFile(path, "MZ");
        fs->SetInUse(path, "image");
        PlanFiles({"vlaser.dll"});
        RemoveFiles(Ctx());
        EXPECT_FALSE(fs->Exists("C:\\Tools\\qwininit.ini"));
        EXPECT_TRUE(Ctx().Outcome().RestartNeeded());
    }
}

TEST_F(RemovalFiles, SecondScheduledFileAddsALineAndNoSecondHeader) {
    Use("98");
    const std::string a = "C:\\WINDOWS\\SYSTEM\\vlaser.dll", b = "C:\\WINDOWS\\vlui.dll";
    fs->PutFile(a, "MZ");
    fs->PutFile(b, "MZ");
    fs->SetInUse(a, "image");
    fs->SetInUse(b, "open");
    // The lines follow the order of the plan's items. The second file finds the section the first
    // one made and adds only its line.
    PlanFiles({"vlaser.dll", "vlui.dll"});
    RemoveFiles(Ctx());
    EXPECT_EQ("[RENAME]\r\nNUL=" + a + "\r\nNUL=" + b + "\r\n", fs->Read("C:\\WINDOWS\\WININIT.INI"));
}

// WININIT.INI is read before long names exist, and only its "[rename]" section counts.
TEST_F(RemovalFiles, WininitLineIsShortAndLandsInARenameSection) {
    // The short form of the path used below: "Program Files" and "vlaser driver.dll" are
    // shortened, while "Velmora" already fits 8.3 and keeps its spelling.
    const std::string line = "NUL=C:\\PROGRA~1\\Velmora\\VLASER~1.DLL\r\n";
    // The line is added at the end of the file, so what counts is the last section there. If that
    // is a rename section, in any case and with blanks around it, the line alone is enough; if
    // another section follows, a new header has to come first. An unfinished last line is
    // completed before, and a lone "\r" gets just its "\n".
    struct Case {
        bool exists;
        std::string before;
        std::string after;
    } const cases[] = {
        {false, "", "[RENAME]\r\n" + line},
        {true, "", "[RENAME]\r\n" + line},
        {true, "[rename]\r\nNUL=C:\\OLD.DLL\r\n", "[rename]\r\nNUL=C:\\OLD.DLL\r\n" + line},
        // Another installer's last line, without its line end.
        {true, "[Rename]\r\nNUL=C:\\OLD.DLL", "[Rename]\r\nNUL=C:\\OLD.DLL\r\n" + line},
        {true, "[Rename]\r\nNUL=C:\\OLD.DLL\r", "[Rename]\r\nNUL=C:\\OLD.DLL\r\n" + line},
        {true, "[RENAME]\r\nNUL=C:\\OLD.DLL\r\n[CombineVxDs]\r\nC:\\X.VXD=C:\\Y.386\r\n",
         "[RENAME]\r\nNUL=C:\\OLD.DLL\r\n[CombineVxDs]\r\nC:\\X.VXD=C:\\Y.386\r\n[RENAME]\r\n" + line},
        {true, "[CombineVxDs]\r\nC:\\X.VXD=C:\\Y.386", "[CombineVxDs]\r\nC:\\X.VXD=C:\\Y.386\r\n[RENAME]\r\n" + line},
        {true, "; written by setup\r\n", "; written by setup\r\n[RENAME]\r\n" + line},
        {true, "  [rename]  \r\n", "  [rename]  \r\n" + line},
        // Already listed (a file found in two searched directories).
        {true, "[RENAME]\r\nnul=c:\\progra~1\\velmora\\vlaser~1.dll\r\n",
         "[RENAME]\r\nnul=c:\\progra~1\\velmora\\vlaser~1.dll\r\n"},
        {true, "[RENAME]\r\n" + line + "[Other]\r\n", "[RENAME]\r\n" + line + "[Other]\r\n"},
        // Listed in another section only.
        {true, "[Other]\r\n" + line, "[Other]\r\n" + line + "[RENAME]\r\n" + line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exists ? c.before : "(no file)");
        Use("98");
        const std::string path = "C:\\Program Files\\Velmora\\vlaser driver.dll";
        // The file has to exist, because a short name can be asked for only for a file that is
        // there.
        fs->PutFile(path, "MZ");
        // No file and an empty file are separate rows: both must come out with a header and one
        // line.
        if (c.exists) fs->PutFile("C:\\WINDOWS\\WININIT.INI", c.before);
        // Called directly, so the rows test the editing of the file alone, without the search or a
        // file in use.
        ScheduleDeleteWininit(path.c_str());
        EXPECT_EQ(c.after, fs->Read("C:\\WINDOWS\\WININIT.INI"));
    }
}

TEST_F(RemovalFiles, RenameListRefusesAPathWithAnEqualsSign) {
    Use("NT3");
    fs->PutFile("C:\\Tools\\qwininit.exe", "MZ");
    // The first "=" divides an entry of this list, so a path that contains one would be read as a
    // different pair. The refusal comes before the list is created.
    EXPECT_FALSE(ScheduleDeleteRenameList("C:\\a=b\\vlaser.dll"));
    EXPECT_FALSE(fs->Exists("C:\\Tools\\qwininit.ini"));
    // This path does not exist on the machine: the function writes the entry without looking for
    // the file.
    EXPECT_TRUE(ScheduleDeleteRenameList("C:\\ab\\vlaser.dll"));
    EXPECT_EQ("[RENAME]\r\nC:\\ab\\vlaser.dll=NUL\r\n", fs->Read("C:\\Tools\\qwininit.ini"));
}

TEST_F(RemovalFiles, DeleteOneFileRecordsWhatBecameOfTheFileAndOnlyAFileAsksForARestart) {
    const std::string path = std::string(kSys) + "vlaser.lnk";
    struct Case {
        bool inUse;
        ItemKind kind;
        bool scheduled;
        ItemFate fate;
        bool restart;
    } const cases[] = {
        {true, ItemKind::Shortcut, true, ItemFate::Scheduled, false},
        {true, ItemKind::File, true, ItemFate::Scheduled, true},
        {false, ItemKind::File, false, ItemFate::Removed, false},
    };
    for (const Case& c : cases) {
        Use("10");
        fs->PutFile(path, "x", vsim::kAttrReadOnly);
        if (c.inUse) fs->SetInUse(path, "open");
        EXPECT_EQ(c.scheduled, DeleteOneFile(Ctx(), path.c_str(), c.kind));
        const OutcomeEntry* entry = Ctx().Outcome().Find(c.kind, path);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.fate, entry->fate);
        EXPECT_EQ(c.restart, Ctx().Outcome().RestartNeeded());
        EXPECT_EQ(c.inUse, fs->Exists(path));
        EXPECT_EQ(c.scheduled ? std::vector<std::string>{path} : std::vector<std::string>{}, PendingDeletions());
    }
    // A missing file or path is nothing to do, and nothing is recorded.
    Use("10");
    EXPECT_FALSE(DeleteOneFile(Ctx(), "C:\\windows\\system32\\missing.dll"));
    EXPECT_FALSE(DeleteOneFile(Ctx(), "C:\\missing\\missing.dll"));
    EXPECT_TRUE(PendingDeletions().empty());
    EXPECT_TRUE(Ctx().Outcome().Entries().empty());
}

// --- QRESTART.EXE and qreg32s.ini ---------------------------------------------------

TEST_F(RemovalFiles, QrestartGoesOnlyWhenNoRestartIsNeeded) {
    // With a restart pending the program is kept. On Win32s it stays even though nothing was in
    // use.
    struct Case {
        const char* version;
        bool heldOpen;
        bool qrestartGoes;
    } const cases[] = {
        {"10", false, true},
        {"10", true, false},
        {"98", false, true},
        {"Win32s", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.heldOpen ? " held open" : ""));
        Use(c.version);
        const std::string qrestart = m->system.windowsDir + "\\QRESTART.EXE";
        const std::string dll = m->system.systemDir + "\\vlaser.dll";
        fs->PutFile(qrestart, "MZ");
        fs->PutFile(dll, "MZ");
        // The planned file, not QRESTART.EXE itself, is held open: it sets the restart flag that
        // then decides about the program, so the decision has to come after the plan's files.
        if (c.heldOpen) fs->SetInUse(dll, "open");
        PlanFiles({"vlaser.dll"});
        RemoveFiles(Ctx());
        EXPECT_EQ(!c.qrestartGoes, fs->Exists(qrestart));
    }
}

// --- What a kept item names or holds ---------------------------------------------------

// A path is held by a kept path that is the path itself or lies below it, as the file
// system compares paths; a name that only begins like the path's last part is no part
// of it.
TEST_F(RemovalFiles, KeptPathWithinComparesAsTheFileSystemDoes) {
    const std::vector<KeptPath> kept = {{"C:\\Program Files\\Vel\\Shared\\rt.dll", "rt"},
                                        {"\\\\server\\share\\vel\\", "unc"}};
    struct Case {
        const char* path;
        const char* by;  // "" none
    } const cases[] = {
        {"C:\\Program Files\\Vel\\Shared\\rt.dll", "rt"},
        {"c:/program files/VEL//shared\\", "rt"},
        {"C:\\Program Files\\Vel", "rt"},
        {"C:\\", "rt"},
        {"C:\\Program Files\\Vel\\Share", ""},
        {"C:\\Program Files\\Vel\\Shared\\rt.dll.bak", ""},
        {"C:\\Program Files\\Vel\\Shared\\rt.dll\\x", ""},
        {"\\\\server\\share", "unc"},
        {"\\server\\share", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const KeptPath* held = KeptPathWithin(kept, c.path);
        EXPECT_EQ(std::string(c.by), held ? held->item : "") << c.path;
    }
}

// With no printer of the family staying, what the protected groups keep still stays: a
// name they keep goes nowhere, not even as the step's own QRESTART.EXE, and no emptied
// directory of the family's is pruned that holds a path a kept item names (a kept item
// written with its full path, a file a driver still installed uses); the record names
// the kept item. A directory beside them goes.
TEST_F(RemovalFiles, WhatAKeptItemNamesOrHoldsStays) {
    const std::string oem = "C:\\Program Files\\Velmora\\";
    const std::string qrestart = m->system.windowsDir + "\\QRESTART.EXE";
    fs->PutFile(qrestart, "MZ");
    fs->PutFile(oem + "vlaser.dll", "MZ");
    fs->MakeDir(oem + "Shared");
    fs->MakeDir(oem + "Drv\\x64");
    fs->MakeDir(oem + "Empty");
    Db().keep.Files.PushBack("qrestart.exe");
    Db().keep.Files.PushBack(oem + "Shared\\shared_rt.dll");
    Ctx().UsedDriverFiles().PushBack(oem + "Drv\\x64\\vdrv.dll");
    Db().plan.OemPaths.PushBack(oem);
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists(qrestart));
    EXPECT_FALSE(fs->Exists(oem + "vlaser.dll"));
    EXPECT_TRUE(fs->Exists(oem + "Drv\\x64"));
    EXPECT_TRUE(fs->Exists(oem + "Shared"));
    EXPECT_FALSE(fs->Exists(oem + "Empty"));
    const CRemovalOutcome& outcome = Ctx().Outcome();
    struct Held {
        std::string name, by;
    } const held[] = {
        {"QRESTART.EXE", "qrestart.exe"},
        {oem + "Shared\\", oem + "Shared\\shared_rt.dll"},
        {oem + "Drv\\x64\\", oem + "Drv\\x64\\vdrv.dll"},
    };
    for (const Held& h : held) {
        const OutcomeEntry* e = outcome.Find(ItemKind::File, h.name);
        ASSERT_NE(nullptr, e) << h.name;
        EXPECT_EQ(ItemFate::Kept, e->fate) << h.name;
        EXPECT_EQ(KeptReason::HoldsOthers, e->reason) << h.name;
        EXPECT_EQ(h.by, e->detail) << h.name;
    }
    // Held, not failed: the run is complete.
    EXPECT_TRUE(outcome.Complete());
}

TEST_F(RemovalFiles, Qreg32sOnWin32sIsScheduledThroughTheRenameList) {
    // On Win32s this one item is scheduled without being searched for. It is recognised in any
    // case and with "=1" behind it, and the list gets the fixed lower-case name in the Windows
    // directory.
    struct Case {
        const char* version;
        const char* item;
        std::string list;
    } const cases[] = {
        {"Win32s", "QREG32S.INI", "[RENAME]\r\nC:\\WINDOWS\\qreg32s.ini=NUL\r\n"},
        {"Win32s", "qreg32s.ini=1", "[RENAME]\r\nC:\\WINDOWS\\qreg32s.ini=NUL\r\n"},
        {"Win32s", "other.ini", ""},
        {"98", "qreg32s.ini", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.item);
        Use(c.version);
        fs->PutFile("C:\\Tools\\qwininit.exe", "MZ");
        // The file is never created, so an entry in the list can only come from the item itself.
        PlanFiles({c.item});
        RemoveFiles(Ctx());
        EXPECT_EQ(c.list, fs->Read("C:\\Tools\\qwininit.ini"));
    }
}

// --- OEM INF files ------------------------------------------------------------------

TEST_F(RemovalFiles, OemInfWithTheMatchLineGoesWithItsPnf) {
    const std::string longLine = "; " + std::string(300, 'x') + "\r\n";
    // Lines count from 1, so 0 matches none. The text has to stand at the very start of the line,
    // in the same letters and with the same blanks. The file name may be in any case, but it has
    // to end in exactly ".inf".
    struct Case {
        const char* name;
        std::string content;
        int line;
        const char* text;
        bool removed;
    } const cases[] = {
        {"oem7.inf", "[Version]\r\n; VLaser printer driver\r\n", 2, "; VLaser", true},
        {"OEM8.INF", "[Version]\r\n; VLaser printer driver\r\n", 2, "; VLaser", true},
        {"oem7.inf", "[Version]\r\n; VLaser printer driver\r\n", 2, "; vlaser", false},
        {"oem7.inf", "[Version]\r\n;  VLaser printer driver\r\n", 2, "; VLaser", false},
        {"oem7.inf", "; VLaser printer driver\r\n", 2, "; VLaser", false},
        {"oem7.inf", "[Version]\r\n; VLaser printer driver\r\n", 0, "; VLaser", false},
        // An empty match text matches nothing, not every line.
        {"oem7.inf", "[Version]\r\n; VLaser printer driver\r\n", 2, "", false},
        // A first line longer than the read buffer is still one line.
        {"oem7.inf", longLine + "; VLaser printer driver\r\n", 2, "; VLaser", true},
        {"oem7.inf", longLine + "; VLaser printer driver\r\n", 3, "; VLaser", false},
        // Found by its short name OEM7~1.INF, but no INF file.
        {"oem7.infold", "[Version]\r\n; VLaser printer driver\r\n", 2, "; VLaser", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " line " + std::to_string(c.line) + " '" + c.text + "'");
        Use("10");
        const std::string inf = std::string("C:\\windows\\inf\\") + c.name;
        // The companion has the same name up to the last dot. It has to go and stay together with
        // the INF file.
        const std::string pnf = inf.substr(0, inf.rfind('.')) + ".PNF";
        fs->PutFile(inf, c.content, vsim::kAttrReadOnly | vsim::kAttrHidden);
        fs->PutFile(pnf, "PNF", vsim::kAttrSystem);
        // Has the matching line as well, so only its name protects it.
        fs->PutFile("C:\\windows\\inf\\printer.inf", "[Version]\r\n; VLaser printer driver\r\n");
        Db().bRemoveOemInf = TRUE;
        Db().nOemInfMatchLine = c.line;
        CopyText(Db().szOemInfMatchText, c.text);
        // The plan names no file, so this part of the step must work without any item.
        RemoveFiles(Ctx());
        EXPECT_EQ(!c.removed, fs->Exists(inf));
        EXPECT_EQ(!c.removed, fs->Exists(pnf));
        EXPECT_TRUE(fs->Exists("C:\\windows\\inf\\printer.inf")) << "only OEM INF files are examined";
    }
}

TEST_F(RemovalFiles, OemInfFilesStayWithoutTheScriptOption) {
    fs->PutFile("C:\\windows\\inf\\oem7.inf", "[Version]\r\n; VLaser printer driver\r\n");
    // Line and text fit the file, but bRemoveOemInf is left as the database sets it up. The match
    // settings alone must not start the search.
    Db().nOemInfMatchLine = 2;
    CopyText(Db().szOemInfMatchText, "; VLaser");
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists("C:\\windows\\inf\\oem7.inf"));
}

TEST_F(RemovalFiles, OemInfOfADriverStillInstalledStays) {
    // The spooler kept "Velmora Laser 50" (a printer still uses it): the INF that names
    // it stays although its match line fits; the INF of the removed driver goes.
    vsim::AddDriver(*m, "Windows x64", "Velmora Laser 50", std::string(kDrivers) + "3\\VL50.DLL");
    const std::string head = "[Version]\r\n; VLaser printer driver\r\n[Strings]\r\n";
    // "Velmora Laser 5" does not contain "Velmora Laser 50", so the name of the driver still
    // installed does not protect this file.
    fs->PutFile("C:\\windows\\inf\\oem7.inf", head + "PrinterName1=\"Velmora Laser 5\"\r\n");
    // The name stands in capitals, in the third entry and with more text behind it, and must be
    // recognised all the same.
    fs->PutFile("C:\\windows\\inf\\oem8.inf", head + "PrinterName3=\"VELMORA LASER 50 PCL\"\r\n");
    Db().bRemoveOemInf = TRUE;
    Db().nOemInfMatchLine = 2;
    CopyText(Db().szOemInfMatchText, "; VLaser");
    CollectUsedDriverFiles(Ctx());
    RemoveFiles(Ctx());
    EXPECT_FALSE(fs->Exists("C:\\windows\\inf\\oem7.inf"));
    EXPECT_TRUE(fs->Exists("C:\\windows\\inf\\oem8.inf"));
}

// --- Files that drivers still installed use -----------------------------------------

TEST_F(RemovalFiles, DriverFilesOfTheThreeEnvironmentsAreCollected) {
    vsim::PrinterDriver& x64 = vsim::AddDriver(*m, "Windows x64", "Velmora Laser 50", std::string(kDrivers) + "3\\VL50.DLL",
                                               std::string(kDrivers) + "3\\VL50.PPD", std::string(kDrivers) + "3\\VL50UI.DLL");
    x64.helpFile = std::string(kDrivers) + "3\\VL50.HLP";
    x64.dependentFiles = {std::string(kDrivers) + "3\\VLCORE.DLL", std::string(kDrivers) + "3\\VLRES.DLL"};
    vsim::AddDriver(*m, "Windows NT x86", "Velmora Laser 50", "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VL50.DLL");
    vsim::PrinterDriver& win40 =
        vsim::AddDriver(*m, "Windows 4.0", "Velmora Laser 50", "C:\\windows\\system32\\spool\\drivers\\win40\\0\\VL50.DRV");
    win40.dependentFiles = {"VLCORE9X.DLL"};
    vsim::AddDriver(*m, "Windows IA64", "Velmora Laser 50", "C:\\windows\\system32\\spool\\drivers\\ia64\\3\\VL50.DLL");
    CollectUsedDriverFiles(Ctx());
    CTextList expected;
    for (const char* f : {"C:\\windows\\system32\\spool\\drivers\\x64\\3\\VL50.DLL",
                          "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VL50.PPD",
                          "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VL50UI.DLL",
                          "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VL50.HLP",
                          "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VLCORE.DLL",
                          "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VLRES.DLL",
                          "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VL50.DLL",
                          "C:\\windows\\system32\\spool\\drivers\\win40\\0\\VL50.DRV", "VLCORE9X.DLL"})
        expected.PushBack(f);
    expected.Sort();
    EXPECT_EQ(Join(expected), Join(Ctx().UsedDriverFiles()));
}

TEST_F(RemovalFiles, CollectionStartsAfreshAndAnUnreachableSpoolerGivesNothing) {
    Ctx().UsedDriverFiles().PushBack("C:\\stale.dll");
    m->spooler.answering = false;
    CollectUsedDriverFiles(Ctx());
    EXPECT_TRUE(Ctx().UsedDriverFiles().IsEmpty());
}

TEST_F(RemovalFiles, FileAStayingDriverUsesIsNeverDeleted) {
    // A foreign printer's driver shares the family's core library.
    vsim::PrinterDriver& d =
        vsim::AddDriver(*m, "Windows x64", "Other Laser", std::string(kDrivers) + "3\\OTHER.DLL");
    // A full path protects only the file at that place, so the copy in "3\old" may go. The bare
    // "VLSHARE.DLL" of the other driver says nothing about the place and protects each file of
    // that name, the one in the system directory included.
    d.dependentFiles = {std::string(kDrivers) + "3\\VLCORE.DLL"};
    vsim::AddDriver(*m, "Windows 4.0", "Other Laser", "C:\\windows\\system32\\spool\\drivers\\win40\\0\\OTHER.DRV")
        .dependentFiles = {"VLSHARE.DLL"};
    const std::vector<std::string> files = {
        std::string(kDrivers) + "3\\VLCORE.DLL",       // used: stays
        std::string(kDrivers) + "3\\old\\VLCORE.DLL",  // another copy: goes
        std::string(kDrivers) + "3\\VLASER.DLL",
        std::string(kDrivers) + "3\\VLSHARE.DLL",  // named without a directory: stays everywhere
        std::string(kSys) + "VLSHARE.DLL",
    };
    for (const std::string& f : files) fs->PutFile(f, "MZ");
    // Must run before RemoveFiles, which reads the list from the context. With the calls exchanged
    // the list would be empty and the shared library would be deleted.
    CollectUsedDriverFiles(Ctx());
    // In small letters, while the driver records use capitals: the protection has to ignore case
    // as the search does.
    PlanFiles({"vlcore.dll", "vlaser.dll", "vlshare.dll"});
    RemoveFiles(Ctx());
    EXPECT_EQ((std::set<std::string>{files[0], files[3], files[4]}), Remaining(files));
}

TEST_F(RemovalFiles, OnWindows9xTheDriverDirectoryIsTheSystemDirectoryAndStillProtected) {
    Use("98");
    // The premise of the test: the directory is in both lists and is therefore searched twice.
    // Protecting the file in only one of the two searches would still lose it.
    ASSERT_TRUE(run->systemDirs.Contains("C:\\WINDOWS\\SYSTEM\\"));
    ASSERT_TRUE(run->driverDirs.Contains("C:\\WINDOWS\\SYSTEM\\"));
    vsim::AddDriver(*m, "Windows 4.0", "Other Laser", "C:\\WINDOWS\\SYSTEM\\OTHER.DRV").dependentFiles = {
        "C:\\WINDOWS\\SYSTEM\\VLCORE.DLL"};
    fs->PutFile("C:\\WINDOWS\\SYSTEM\\VLCORE.DLL", "MZ");
    fs->PutFile("C:\\WINDOWS\\SYSTEM\\VLASER.DRV", "MZ");
    CollectUsedDriverFiles(Ctx());
    PlanFiles({"vlcore.dll", "vlaser.drv"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists("C:\\WINDOWS\\SYSTEM\\VLCORE.DLL"));
    // The planned file that no driver uses has to go, which shows that the directory was searched
    // and not left out as a whole.
    EXPECT_FALSE(fs->Exists("C:\\WINDOWS\\SYSTEM\\VLASER.DRV"));
}

}  // namespace

namespace {

// When the spooler does not say which files its drivers use, nothing in the driver
// directories is taken for unused: they are not searched, and the record says so. The
// other directories are searched as usual.
TEST_F(RemovalFiles, WithoutTheDriversFilesTheDriverDirectoriesAreLeftAlone) {
    const std::string inUse = std::string(kDrivers) + "3\\vlaser.dll";
    vsim::AddDriver(*m, "Windows x64", "Velmora Laser 50", inUse);
    fs->PutFile(inUse, "MZ");
    fs->PutFile(std::string(kSys) + "vlaser.dll", "MZ");
    m->services.SetState("Spooler", vsim::kServiceStopped);
    CollectUsedDriverFiles(Ctx());
    EXPECT_FALSE(Ctx().DriverFilesKnown());
    PlanFiles({"vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists(inUse));
    EXPECT_FALSE(fs->Exists(std::string(kSys) + "vlaser.dll"));
    const OutcomeEntry* entry = Ctx().Outcome().Find(ItemKind::File, kDrivers);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(ItemFate::Failed, entry->fate);
    EXPECT_NE(0u, entry->dwError);
    EXPECT_FALSE(Ctx().Outcome().Complete());

    // With the spooler answering, an environment without drivers leaves nothing unknown.
    Use("10");
    CollectUsedDriverFiles(Ctx());
    EXPECT_TRUE(Ctx().DriverFilesKnown());
}

}  // namespace

namespace {

// Windows' own files stay wherever the script finds them; a file other programs share
// (its count under SharedDLLs above 1) stays with its count lowered by one, and goes
// once this program was the last to count it.
TEST_F(RemovalFiles, WindowsOwnAndSharedFilesStay) {
    const std::string shared = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    const std::string kernel = std::string(kSys) + "kernel32.dll";
    const std::string mfc = std::string(kSys) + "mfc42.dll";
    const std::string last = std::string(kSys) + "vlshared.dll";
    const std::string own = std::string(kSys) + "vlaser.dll";
    for (const std::string& f : {kernel, mfc, last, own}) fs->PutFile(f, "MZ");
    m->registry.SetDword(shared, mfc, 3);
    m->registry.SetDword(shared, last, 1);
    PlanFiles({"kernel32.dll", "mfc42.dll", "vlshared.dll", "vlaser.dll"});
    RemoveFiles(Ctx());
    EXPECT_TRUE(fs->Exists(kernel));
    EXPECT_TRUE(fs->Exists(mfc));
    uint32_t type = 0;
    std::string count;
    ASSERT_TRUE(m->registry.GetRaw(shared, mfc, &type, &count));
    EXPECT_EQ(std::string("\x02\0\0\0", 4), count) << "the count lowered by one";
    EXPECT_FALSE(fs->Exists(last));
    EXPECT_FALSE(m->registry.HasValue(shared, last));
    EXPECT_FALSE(fs->Exists(own));
    const OutcomeEntry* k = Ctx().Outcome().Find(ItemKind::File, "kernel32.dll");
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(KeptReason::PartOfWindows, k->reason);
    const OutcomeEntry* s = Ctx().Outcome().Find(ItemKind::File, mfc);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(KeptReason::HoldsOthers, s->reason);
    EXPECT_TRUE(Ctx().Outcome().Complete());
}

}  // namespace

namespace {

// An OEM directory that is a folder of the system (the Windows directory or one in it,
// Program Files itself, Common Files, a drive's root) is neither searched nor pruned; the
// family's own directory is.
TEST_F(RemovalFiles, OemDirectoriesThatAreSystemFoldersAreLeftAlone) {
    const std::string programs = "C:\\Program Files\\";
    const std::vector<std::string> system = {std::string(kSys) + "vlaser.dll", "C:\\windows\\Fonts\\vlaser.dll",
                                             programs + "vlaser.dll", programs + "Common Files\\Other\\vlaser.dll",
                                             "C:\\vlaser.dll", "C:\\Temp\\vlaser.dll"};
    for (const std::string& f : system) fs->PutFile(f, "MZ");
    fs->PutFile(programs + "VELMORA\\Lark\\vlaser.dll", "MZ");
    for (const char* dir : {"C:\\windows\\system32", "C:\\WINDOWS", "C:\\Program Files", "C:\\Program Files\\Common Files",
                            "C:\\", "C:\\Program Files\\VELMORA"})
        Db().plan.OemPaths.PushBack(dir);
    PlanFiles({"vlaser.dll"});
    // Only the OEM directories are searched here.
    run->systemDirs.Clear();
    run->driverDirs.Clear();
    RemoveFiles(Ctx());
    for (const std::string& f : system) EXPECT_TRUE(fs->Exists(f)) << f;
    EXPECT_FALSE(fs->Exists(programs + "VELMORA\\Lark\\vlaser.dll"));
    EXPECT_FALSE(fs->Exists(programs + "VELMORA\\Lark")) << "the family's emptied folder is pruned";
    EXPECT_TRUE(fs->Exists("C:\\windows\\Fonts"));
    const OutcomeEntry* e = Ctx().Outcome().Find(ItemKind::File, "C:\\windows\\system32\\");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(KeptReason::PartOfWindows, e->reason);
}

}  // namespace
