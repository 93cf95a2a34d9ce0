// The shortcut step on the simulated machine: shortcuts from both Programs menus and the
// Startup folders, the program-group folder and its wait, the Program Manager on Win32s,
// names that would leave the Programs folders or change the DDE commands, folders that
// resolve to nothing, and IsDirectoryEmpty.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/sim/shell_link.h"
#include "platform/win.h"
#include "removal/context.h"
#include "removal/shortcuts.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"
#include "ui/stringloader.h"

namespace {

class ShortcutStep : public ::testing::Test {
protected:
    void SetUp() override { Use("XP"); }

    // A fresh machine of that version, and the step's context on it.
    void Use(const std::string& version) {
        ResetGlobals();
        fixtures::UseMachine(version);
        setup_ = std::make_unique<fixtures::RemovalSetup>();
    }
    vsim::Machine& M() { return vsim::Current(); }
    vsim::FileSystemState& Files() { return M().files; }

    // The folder of a shell folder number, "" when the machine has none.
    std::string Folder(int csidl) {
        auto it = M().system.shellFolders.find(csidl);
        return it == M().system.shellFolders.end() ? std::string() : it->second;
    }
    std::string UserGroup() { return Folder(CSIDL_PROGRAMS) + "\\Vel Tools"; }
    std::string CommonGroup() { return Folder(CSIDL_COMMON_PROGRAMS) + "\\Vel Tools"; }

    // The three files a shortcut item names, in a folder: a shell link under the name
    // as given and as ".LNK", a program information file as ".PIF", all starting
    // target.
    void PutShortcut(const std::string& dir, const std::string& name, const std::string& ext = "",
                     const std::string& target = kVelMonitor) {
        Files().PutFile(dir + "\\" + name + ext, vsim::MakeShellLink(target));
        Files().PutFile(dir + "\\" + name + ".LNK", vsim::MakeShellLink(target, "/tray"));
        Files().PutFile(dir + "\\" + name + ".PIF", Pif(target));
    }
    static std::string Pif(const std::string& program) {
        std::string pif(0x171, '\0');
        pif.replace(0x24, program.size(), program);
        return pif;
    }
    static constexpr const char* kVelMonitor = "C:\\Program Files\\Vel\\velmon.exe";
    // Which of the three are still there, as "txt LNK PIF" letters ("---" none).
    std::string Left(const std::string& dir, const std::string& name, const std::string& ext = "") {
        std::string out;
        out += Files().Exists(dir + "\\" + name + ext) ? "f" : "-";
        out += Files().Exists(dir + "\\" + name + ".LNK") ? "L" : "-";
        out += Files().Exists(dir + "\\" + name + ".PIF") ? "P" : "-";
        return out;
    }

    // The family starts velmon.exe at log-on.
    void Run(std::initializer_list<const char*> items) {
        setup_->database.plan.DeleteLoadRun.PushBack("\"Vel Monitor\",\"velmon.exe\"");
        for (const char* item : items) setup_->database.plan.Shortcuts.PushBack(item);
        const size_t handles = M().handles.Count();
        RemoveShortcuts(setup_->ctx);
        EXPECT_EQ(handles, M().handles.Count()) << "every search and DDE handle released";
        EXPECT_FALSE(setup_->database.bRestartNeeded) << "the shortcut step never asks for a restart";
    }

    // The machine's description without the clock, for "nothing changed".
    nlohmann::json Snapshot() {
        nlohmann::json j = M().ToJson();
        j["system"].erase("tickCount");
        return j;
    }

    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

// --- Both Programs menus and the group's folder ----------------------------------------

TEST_F(ShortcutStep, ShortcutsGoFromBothMenusThenTheGroupFolderOfOneMenu) {
    struct Case {
        const char* version;
        bool commonMenu;        // the machine has a common Programs menu
        bool userFolderGone;    // the group's folder afterwards
        bool commonFolderGone;
    };
    const Case cases[] = {
        {"95", false, true, false},
        {"98", false, true, false},
        {"Me", false, true, false},
        {"NT4", true, false, true},
        {"XP", true, false, true},
        {"10", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        ASSERT_EQ(c.commonMenu, !Folder(CSIDL_COMMON_PROGRAMS).empty());
        PutShortcut(UserGroup(), "Readme", ".txt");
        // Read-only, hidden and system go first.
        Files().SetAttributes(UserGroup() + "\\Readme.PIF", vsim::kAttrReadOnly | vsim::kAttrHidden | vsim::kAttrSystem);
        if (c.commonMenu) PutShortcut(CommonGroup(), "Readme", ".txt");
        // In list order the folder would come last; the sort puts the group's items first.
        Run({"Vel Tools,Readme.txt", "Vel Tools"});
        EXPECT_EQ("---", Left(UserGroup(), "Readme", ".txt"));
        EXPECT_EQ(!c.userFolderGone, Files().Exists(UserGroup()));
        if (c.commonMenu) {
            EXPECT_EQ("---", Left(CommonGroup(), "Readme", ".txt"));
            EXPECT_EQ(!c.commonFolderGone, Files().Exists(CommonGroup()));
        }
    }
}

TEST_F(ShortcutStep, GroupFolderThatStaysFilledIsWaitedForThreeSecondsAndStays) {
    Files().PutFile(CommonGroup() + "\\Other Vendor.lnk", "x");
    const uint64_t before = M().system.tickCount;
    Run({"Vel Tools"});
    EXPECT_TRUE(Files().Exists(CommonGroup() + "\\Other Vendor.lnk"));
    const uint64_t waited = M().system.tickCount - before;
    EXPECT_GT(waited, 3000u);
    EXPECT_LT(waited, 3200u) << "the wait ends once the time is up";
}

TEST_F(ShortcutStep, GroupFolderWaitEndsWhenTheTickCountWraps) {
    Files().PutFile(CommonGroup() + "\\Other Vendor.lnk", "x");
    M().system.tickCount = 0xFFFFFFFFull - 50;
    Run({"Vel Tools"});
    EXPECT_TRUE(Files().Exists(CommonGroup()));
    EXPECT_LT(M().system.tickCount - (0xFFFFFFFFull - 50), 1000u);
}

TEST_F(ShortcutStep, ShortcutHeldOpenIsScheduledWithoutAskingForARestart) {
    Files().PutFile(CommonGroup() + "\\Readme.LNK", "x");
    Files().PutFile(CommonGroup() + "\\Readme.PIF", "x");
    Files().SetInUse(CommonGroup() + "\\Readme.LNK", "open");
    // A folder of a shortcut's name is no shortcut: neither deleted nor scheduled.
    Files().MakeDir(UserGroup() + "\\Readme.LNK");
    // Named with its own extension, the file is tried (and scheduled) once.
    Run({"Vel Tools,Readme.lnk", "Vel Tools"});
    EXPECT_TRUE(Files().Exists(CommonGroup() + "\\Readme.LNK"));
    EXPECT_FALSE(Files().Exists(CommonGroup() + "\\Readme.PIF"));
    std::vector<std::string> scheduled;
    for (const auto& op : vsim::PendingFileOperations(M())) scheduled.push_back(op.path + " -> " + op.newPath);
    // As the item spells it: Windows keeps the caller's letter case.
    EXPECT_EQ(std::vector<std::string>{CommonGroup() + "\\Readme.lnk -> "}, scheduled);
    EXPECT_TRUE(Files().IsDir(UserGroup() + "\\Readme.LNK"));
    // The folder keeps the held file, so it stays.
    EXPECT_TRUE(Files().Exists(CommonGroup()));
}

// --- What the printers that stay keep --------------------------------------------------

// A shortcut file that a kept item names too, in any words (another special location,
// the extension written out, another group whose Startup copy is the same file), stays
// for it, and so does a group folder that holds what a kept item names, empty or not
// (without waiting for it); the record names the kept item. A kept group keeps its
// folder, not the shortcuts in it, and a kept item elsewhere keeps nothing here.
TEST_F(ShortcutStep, WhatAKeptItemNamesStaysWhicheverItemAsksForIt) {
    struct Case {
        const char* what;
        const char* kept;
        const char* item;
        std::vector<std::string> stay, gone;  // below the machine's folders, see Path
        const char* heldName;                 // the entry that names the kept item ("": none)
        bool group;                           // that entry is the group's
    };
    // "U" the user's group folder, "C" the common one, "S" the user's Startup folder.
    const Case cases[] = {
        {"the same shortcut, kept as a log-on program", "Vel Tools,\"Monitor\",STARTUP", "Vel Tools,Monitor",
         {"U\\Monitor.LNK", "C\\Monitor.LNK"}, {}, "U\\Monitor.LNK", false},
        {"the same Startup file, kept from another group", "Other Tools,Monitor,STARTUP",
         "Vel Tools,Monitor,STARTUP", {"S\\Monitor.LNK"}, {"U\\Monitor.LNK", "C\\Monitor.LNK"}, "S\\Monitor.LNK",
         false},
        {"the shortcut with its extension written out", "Vel Tools,Readme", "vel tools\\,\"Readme.lnk\"",
         {"U\\Readme.lnk", "C\\Readme.PIF"}, {}, "C\\Readme.PIF", false},
        {"a group folder that holds a kept shortcut", "Vel Tools,Readme", "Vel Tools", {"C"}, {}, "", true},
        {"a group folder that holds a kept group", "Vel Tools\\Lark", "Vel Tools", {"C"}, {}, "", true},
        {"a kept group keeps its folder, not its shortcuts", "Vel Tools", "Vel Tools,Readme", {"C"},
         {"U\\Readme.lnk", "C\\Readme.PIF"}, "", false},
        {"a kept item elsewhere", "Other Tools,Readme", "Vel Tools", {}, {"C"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use("XP");
        auto Path = [&](const std::string& where) {
            const std::string base = where[0] == 'U' ? UserGroup() : where[0] == 'C' ? CommonGroup()
                                                                                 : Folder(CSIDL_STARTUP);
            return base + where.substr(1);
        };
        Files().MakeDir(CommonGroup());
        for (const std::vector<std::string>* list : {&c.stay, &c.gone})
            for (const std::string& where : *list)
                if (where.size() > 1) Files().PutFile(Path(where), "x");
        setup_->database.keep.Shortcuts.PushBack(c.kept);
        const uint64_t before = M().system.tickCount;
        Run({c.item});
        for (const std::string& where : c.stay) EXPECT_TRUE(Files().Exists(Path(where))) << where;
        for (const std::string& where : c.gone) EXPECT_FALSE(Files().Exists(Path(where))) << where;
        const CRemovalOutcome& outcome = setup_->ctx.Outcome();
        if (c.group) {
            const OutcomeEntry* e = outcome.Find(ItemKind::ProgramGroup, "Vel Tools");
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
            EXPECT_EQ(c.kept, e->detail);
            EXPECT_LT(M().system.tickCount - before, 1000u) << "nothing to wait for";
        }
        if (*c.heldName) {
            const OutcomeEntry* e = outcome.Find(ItemKind::Shortcut, Path(c.heldName));
            ASSERT_NE(nullptr, e);
            EXPECT_EQ(ItemFate::Kept, e->fate);
            EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
            EXPECT_EQ(c.kept, e->detail);
        }
        EXPECT_TRUE(outcome.Complete());
    }
}

// --- Startup folders -------------------------------------------------------------------

TEST_F(ShortcutStep, StartupItemsAlsoGoFromTheFourStartupFolders) {
    struct Case {
        const char* item;
        bool startup;  // also looked for in the Startup folders
    };
    const Case cases[] = {
        {"Vel Tools,Vel Monitor,STARTUP", true},
        {"Vel Tools,Vel Monitor,startup", true},
        {"Vel Tools,Vel Monitor,\"STARTUP\"", true},
        {"Vel Tools,Vel Monitor", false},
        {"Vel Tools,Vel Monitor,DESKTOP", false},
    };
    const int startupFolders[] = {CSIDL_STARTUP, CSIDL_ALTSTARTUP, CSIDL_COMMON_STARTUP, CSIDL_COMMON_ALTSTARTUP};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Use("XP");
        // Four folders of their own, so that each is seen to be searched.
        M().system.shellFolders[CSIDL_ALTSTARTUP] = "C:\\Documents and Settings\\user\\Start Menu\\Alt Startup";
        M().system.shellFolders[CSIDL_COMMON_ALTSTARTUP] = "C:\\Documents and Settings\\All Users\\Alt Startup";
        for (int csidl : startupFolders) PutShortcut(Folder(csidl), "Vel Monitor");
        PutShortcut(UserGroup(), "Vel Monitor");
        PutShortcut(CommonGroup(), "Vel Monitor");
        Run({c.item});
        EXPECT_EQ("---", Left(UserGroup(), "Vel Monitor"));
        EXPECT_EQ("---", Left(CommonGroup(), "Vel Monitor"));
        for (int csidl : startupFolders)
            EXPECT_EQ(c.startup ? "---" : "fLP", Left(Folder(csidl), "Vel Monitor")) << vsim::CsidlName(csidl);
    }
}

TEST_F(ShortcutStep, AStartupShortcutGoesOnlyWhenItStartsTheFamilysProgram) {
    // Another program's shortcut of the same name, and files whose target cannot be
    // read, stay in the start-up folder and are recorded; in the family's own program
    // group a shortcut of the name goes whatever it starts.
    struct Case {
        const char* content;  // of each of the three files; null: a link to target
        const char* target;
        const char* left;     // in the Startup folder afterwards
    };
    const Case cases[] = {
        {nullptr, "C:\\Program Files\\Vel\\velmon.exe", "---"},
        {nullptr, "C:\\PROGRA~1\\VEL\\VELMON.EXE", "---"},
        {nullptr, "C:\\Program Files\\Contoso\\cstatus.exe", "fLP"},
        // The program's name as a folder of the path, or inside another name.
        {nullptr, "C:\\velmon.exe\\cstatus.exe", "fLP"},
        {nullptr, "C:\\Contoso\\myvelmon.exe", "fLP"},
        {"shortcut", "", "fLP"},
        {"", "", "fLP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Use("XP");
        const std::string startup = Folder(CSIDL_COMMON_STARTUP);
        if (c.content) {
            for (const char* ext : {"", ".LNK", ".PIF"}) Files().PutFile(startup + "\\Vel Monitor" + ext, c.content);
        } else {
            PutShortcut(startup, "Vel Monitor", "", c.target);
        }
        Files().PutFile(CommonGroup() + "\\Vel Monitor.LNK", "not a link");
        Run({"Vel Tools,Vel Monitor,STARTUP"});
        EXPECT_EQ(c.left, Left(startup, "Vel Monitor"));
        EXPECT_FALSE(Files().Exists(CommonGroup() + "\\Vel Monitor.LNK"));
        const OutcomeEntry* kept = setup_->ctx.Outcome().Find(ItemKind::Shortcut, startup + "\\Vel Monitor.LNK");
        if (std::string(c.left) == "---") {
            EXPECT_TRUE(kept == nullptr || kept->fate == ItemFate::Removed);
        } else {
            ASSERT_NE(nullptr, kept);
            EXPECT_EQ(ItemFate::Kept, kept->fate);
            EXPECT_EQ(KeptReason::HoldsOthers, kept->reason);
            EXPECT_EQ(c.target, kept->detail);
        }
    }
}

TEST_F(ShortcutStep, FoldersThatResolveToNothingAreSkipped) {
    // Without the alternate start-up folders (as from Vista on) and, on 98, without a
    // common Programs menu, nothing is deleted relative to the current directory or
    // the root of the current drive.
    struct Case {
        const char* version;
        const char* item;
    };
    const Case cases[] = {
        {"10", "Vel Tools,Vel Monitor,STARTUP"},
        {"98", "Vel Tools,Vel Monitor,STARTUP"},
        {"Win32s", "Vel Tools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Use(c.version);
        M().system.shellFolders.erase(CSIDL_ALTSTARTUP);
        M().system.shellFolders.erase(CSIDL_COMMON_ALTSTARTUP);
        const std::string current = Files().currentDirectory;
        PutShortcut(current, "Vel Monitor");
        PutShortcut("C:", "Vel Monitor");
        PutShortcut("C:\\Vel Tools", "Vel Monitor");
        Files().MakeDir("C:\\Vel Tools\\Empty");
        if (!Folder(CSIDL_STARTUP).empty()) PutShortcut(Folder(CSIDL_STARTUP), "Vel Monitor");
        Run({c.item, "Vel Tools\\Empty"});
        EXPECT_EQ("fLP", Left(current, "Vel Monitor"));
        EXPECT_EQ("fLP", Left("C:", "Vel Monitor"));
        EXPECT_EQ("fLP", Left("C:\\Vel Tools", "Vel Monitor"));
        EXPECT_TRUE(Files().IsDir("C:\\Vel Tools\\Empty"));
        if (!Folder(CSIDL_STARTUP).empty()) {
            EXPECT_EQ("---", Left(Folder(CSIDL_STARTUP), "Vel Monitor"));
        }
    }
}

// --- Names that are passed over --------------------------------------------------------

TEST_F(ShortcutStep, NamesThatWouldLeaveTheProgramsFoldersArePassedOver) {
    const char* const items[] = {
        "..,Readme.txt",
        "..",
        ".",
        " ",
        "Vel Tools\\..",
        "Vel Tools\\..,Readme.txt",
        "Vel Tools\\. ,Readme.txt",
        "..\\..\\All Users,Readme.txt",
        "\\Vel Tools,Readme.txt",
        "/Vel Tools,Readme.txt",
        "C:\\Vel Tools,Readme.txt",
        "C:Vel Tools",
        "Vel*,Readme.txt",
        "\"\"",
        "\"\",Readme.txt",
        // A shortcut without a name is no shortcut, and not the group's folder either.
        "Vel Tools,\"\"",
        "Vel Tools,..",
        "Vel Tools,*.lnk",
        "Vel Tools,Read?e.txt",
    };
    // An item longer than its 255-character field is not cut either.
    const std::string longItem = "Vel Tools,Readme.txt," + std::string(258 - 21, 'x');
    std::vector<std::string> all(std::begin(items), std::end(items));
    all.push_back(longItem);
    for (const std::string& item : all) {
        SCOPED_TRACE(item);
        Use("XP");
        // Where a name that leaves the folder would reach: an emptied common Programs
        // menu, the Start Menu above it, the profiles, the drive root.
        const std::string programs = Folder(CSIDL_COMMON_PROGRAMS);
        Files().Remove(Folder(CSIDL_COMMON_STARTUP));
        Files().MakeDir(programs);
        ASSERT_TRUE(IsDirectoryEmpty(programs.c_str()));
        Files().MakeDir(Folder(CSIDL_PROGRAMS));
        Files().PutFile(Folder(CSIDL_PROGRAMS) + "\\Readme.txt", "x");
        Files().PutFile(Folder(CSIDL_COMMON_STARTMENU) + "\\Readme.txt", "x");
        Files().PutFile("C:\\Documents and Settings\\All Users\\Readme.txt", "x");
        Files().PutFile("C:\\Vel Tools\\Readme.txt", "x");
        Files().PutFile(UserGroup() + "\\Readme.txt", "x");
        Files().PutFile(UserGroup() + "\\Readme.LNK", "x");
        const nlohmann::json before = Snapshot();
        Run({item.c_str()});
        EXPECT_EQ(std::vector<std::string>{}, vsim::DiffJson(before, Snapshot()));
    }
}

TEST_F(ShortcutStep, GroupsInSubfoldersStillWork) {
    PutShortcut(CommonGroup() + "\\Extras", "Readme", ".txt");
    Files().MakeDir(CommonGroup() + "\\Old");
    Run({"Vel Tools\\Extras,Readme.txt", "Vel Tools\\Old", "Vel Tools\\Extras"});
    EXPECT_FALSE(Files().Exists(CommonGroup() + "\\Extras"));
    EXPECT_FALSE(Files().Exists(CommonGroup() + "\\Old"));
    EXPECT_TRUE(Files().IsDir(CommonGroup()));
}

// --- Win32s: the Program Manager -------------------------------------------------------

class ProgmanStep : public ShortcutStep {
protected:
    void SetUp() override {
        Use("Win32s");
        auto& p = M().progman;
        p.running = true;
        p.groups.clear();
        p.groups["Main"] = {"File Manager", "Readme"};
        p.groups["Vel Tools"] = {"Readme", "Vel Monitor"};
        p.activeGroup = "Main";
    }
    std::string Items(const std::string& group) {
        auto it = M().progman.groups.find(group);
        if (it == M().progman.groups.end()) return "<no group>";
        std::string out;
        for (const std::string& item : it->second) out += (out.empty() ? "" : ",") + item;
        return out;
    }
};

TEST_F(ProgmanStep, ItemsAreDeletedFromTheirGroupOverDde) {
    // Shown first, so the item goes from its own group, not from the one in front.
    Run({"Vel Tools,Readme", "Vel Tools,Vel Monitor,STARTUP", "Vel Tools"});
    EXPECT_EQ("", Items("Vel Tools"));
    EXPECT_EQ("File Manager,Readme", Items("Main"));
}

// An item that a kept item names too, with or without its special location, stays in
// its group; the record names the kept item.
TEST_F(ProgmanStep, AnItemAKeptItemNamesStays) {
    setup_->database.keep.Shortcuts.PushBack("\"Vel Tools\",\"Vel Monitor\"");
    Run({"Vel Tools,Readme", "Vel Tools,Vel Monitor,STARTUP"});
    EXPECT_EQ("Vel Monitor", Items("Vel Tools"));
    const OutcomeEntry* e = setup_->ctx.Outcome().Find(ItemKind::Shortcut, "Vel Tools\\Vel Monitor");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(KeptReason::HoldsOthers, e->reason);
    EXPECT_EQ("\"Vel Tools\",\"Vel Monitor\"", e->detail);
}

TEST_F(ProgmanStep, NamesThatWouldChangeTheCommandsArePassedOver) {
    // Each would delete the group "Main" if it went into the command text as it is.
    const char* const items[] = {
        "Vel Tools,Readme)][DeleteGroup(Main",
        "Vel Tools,Readme)]\"[DeleteGroup(Main)]",
        "Vel Tools,Readme\")][DeleteGroup(Main",
        "Vel Tools,Readme(][DeleteGroup(Main)",
    };
    for (const char* item : items) {
        SCOPED_TRACE(item);
        SetUp();
        Run({item});
        EXPECT_EQ("File Manager,Readme", Items("Main"));
        EXPECT_EQ("Readme,Vel Monitor", Items("Vel Tools"));
    }
}

TEST_F(ProgmanStep, DeleteItemAnswers) {
    const std::string group48(48, 'g'), group49(49, 'g'), item49(49, 'i'), item50(50, 'i');
    struct Case {
        std::string group;
        std::string item;
        bool accepted;
        std::string left;  // the items of the group afterwards
    };
    const std::vector<Case> cases = {
        {"Vel Tools", "Readme", true, "Vel Monitor"},
        {"vel tools", "VEL MONITOR", true, "Readme"},
        {"Vel Tools", "Missing", false, "Readme,Vel Monitor"},
        {"Missing", "Readme", false, "<no group>"},
        {"Vel Tools", "", false, "Readme,Vel Monitor"},
        {"", "Readme", false, "<no group>"},
        {"Vel Tools", "Readme]", false, "Readme,Vel Monitor"},
        {"Vel Tools", "Readme,1", false, "Readme,Vel Monitor"},
        {"Vel [Tools", "Readme", false, "<no group>"},
        // The longest names the 63-character command text holds, and one more.
        {group48, item49, true, item50},
        {group48, item50, false, item49 + "," + item50},
        {group49, item49, false, item49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + " / " + c.item);
        SetUp();
        M().progman.groups[group48] = {item49, item50};
        M().progman.groups[group49] = {item49};
        const size_t handles = M().handles.Count();
        EXPECT_EQ(c.accepted, ProgmanDeleteItem(c.group.c_str(), c.item.c_str()));
        EXPECT_EQ(handles, M().handles.Count()) << "instances, strings and conversations released";
        EXPECT_EQ(c.left, Items(c.group));
        EXPECT_EQ("File Manager,Readme", Items("Main"));
    }
}

TEST_F(ProgmanStep, DoubleByteNamesKeepTheirTrailBytes) {
    // 0x81 0x5B is one character in code page 936; alone, 0x5B is "[".
    const std::string item = "Vel \x81\x5B";
    struct Case {
        uint32_t codePage;
        bool accepted;
    };
    const Case cases[] = {{936, true}, {1252, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        SetUp();
        M().system.ansiCodePage = c.codePage;
        M().progman.groups["Vel Tools"] = {item};
        EXPECT_EQ(c.accepted, ProgmanDeleteItem("Vel Tools", item.c_str()));
        EXPECT_EQ(c.accepted ? "" : item, Items("Vel Tools"));
    }
}

TEST_F(ProgmanStep, WithoutTheProgramManagerNothingIsAccepted) {
    M().progman.running = false;
    const size_t handles = M().handles.Count();
    EXPECT_FALSE(ProgmanDeleteItem("Vel Tools", "Readme"));
    EXPECT_EQ(handles, M().handles.Count());
    M().progman.running = true;
    EXPECT_EQ("Readme,Vel Monitor", Items("Vel Tools"));
}

// --- IsDirectoryEmpty ------------------------------------------------------------------

TEST_F(ShortcutStep, IsDirectoryEmptyAnswers) {
    Files().MakeDir("C:\\Empty");
    Files().PutFile("C:\\Full\\a.lnk", "x");
    Files().MakeDir("C:\\Folders\\Sub");
    struct Case {
        const char* path;
        bool empty;
    };
    const Case cases[] = {
        {"C:\\", false},
        // A drive root counts as filled even when it cannot be enumerated.
        {"Q:\\", false},
        {"C:", false},
        {"", false},
        {"C:\\Empty", true},
        {"C:\\Empty\\", true},
        {"C:\\Full", false},
        {"C:\\Folders", false},
        {"C:\\Missing", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.empty, IsDirectoryEmpty(c.path)) << c.path;
}

}  // namespace
