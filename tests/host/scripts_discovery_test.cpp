// Finding the uninstall scripts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/flavour.h"
#include "platform/sim/machine.h"
#include "scripts/database.h"

namespace {

std::vector<std::string> Items(const CTextList& list) { return {list.begin(), list.end()}; }

class ScriptsDiscovery : public ::testing::Test {
protected:
    // Each test gets a fresh machine, so no file leaks into the next one. The current directory
    // starts apart from the program's C:\Tools, where a search ends, so that the change can be
    // seen.
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        vsim::Current().system.modulePath = "C:\\Tools\\VUINST0N.exe";
        files().MakeDir("C:\\Tools");
        files().currentDirectory = "C:\\windows";
    }
    // Looks the machine up on each call, since the last test installs a new one per case and a
    // kept reference would not follow it.
    vsim::FileSystemState& files() { return vsim::Current().files; }
};

}  // namespace

TEST_F(ScriptsDiscovery, OneDirectory) {
    files().PutFile("C:\\D\\vunz__0n.UNV", "x");
    files().PutFile("C:\\D\\other.unv", "x");
    files().PutFile("C:\\Hidden\\Vunz__0N.unv", "x", vsim::kAttrHidden | vsim::kAttrReadOnly);
    files().MakeDir("C:\\Sub\\Vunz__0N.unv");
    files().MakeDir("C:\\HiddenSub\\Vunz__0N.unv");
    files().SetAttributes("C:\\HiddenSub\\Vunz__0N.unv", vsim::kAttrDirectory | vsim::kAttrHidden);
    // Only the part of path up to the last backslash names the directory, so "C:\d\any file.txt"
    // searches C:\d\. A missing directory or the over-long one gives an empty list.
    struct Case {
        std::string path;
        std::vector<std::string> found;
    } cases[] = {
        // The match keeps its own spelling; the directory keeps the caller's.
        {"C:\\D\\", {"C:\\D\\vunz__0n.UNV"}},
        {"C:\\d\\any file.txt", {"C:\\d\\vunz__0n.UNV"}},
        {"C:\\Hidden\\", {"C:\\Hidden\\Vunz__0N.unv"}},
        // A plain directory of that name is skipped; one with further attributes is not.
        {"C:\\Sub\\", {}},
        {"C:\\HiddenSub\\", {"C:\\HiddenSub\\Vunz__0N.unv"}},
        {"C:\\Missing\\", {}},
        {"C:\\" + std::string(300, 'p') + "\\", {}},
    };
    for (const Case& c : cases) {
        CTextList list;
        // The case before left C:\Tools here. Without this reset the check below would pass even
        // if the search changed nothing.
        files().currentDirectory = "C:\\windows";
        FindScriptsInDirectory(list, c.path.c_str(), "Vunz__0N.unv");
        EXPECT_EQ(Items(list), c.found) << c.path;
        EXPECT_EQ(files().currentDirectory, "C:\\Tools") << c.path;
    }
}

TEST_F(ScriptsDiscovery, NothingToSearch) {
    CTextList list;
    // An entry put in beforehand shows that an empty or null path neither adds to the list nor
    // clears it.
    list.PushBack("kept");
    FindScriptsInDirectory(list, "", "Vunz__0N.unv");
    FindScriptsInDirectory(list, nullptr, "Vunz__0N.unv");
    EXPECT_EQ(Items(list), std::vector<std::string>{"kept"});
    // Nothing was searched, so the current directory was not touched either.
    EXPECT_EQ(files().currentDirectory, "C:\\windows");
}

TEST_F(ScriptsDiscovery, FourDirectoriesSortedAndUnique) {
    const std::string drivers = "C:\\windows\\system32\\spool\\drivers\\x64\\";
    const std::string script = flavour::kScriptName;
    const std::string program = std::string(flavour::kProgramName) + ".exe";
    struct Case {
        const char* name;
        std::string program;
        bool spooler;
        std::vector<std::string> found;
    } cases[] = {
        {"every directory",
         "C:\\Tools\\" + program,
         true,
         {"C:\\Tools\\" + script, drivers + "3\\" + script, drivers + script, "C:\\windows\\system32\\" + script}},
        {"program in the system directory is searched once",
         "C:\\windows\\system32\\" + program,
         true,
         {drivers + "3\\" + script, drivers + script, "C:\\windows\\system32\\" + script}},
        // Without the spooler there is no driver directory, and no "\3\" of the drive.
        {"spooler stopped", "C:\\Tools\\" + program, false,
         {"C:\\Tools\\" + script, "C:\\windows\\system32\\" + script}},
    };
    for (const Case& c : cases) {
        vsim::Install(vsim::Machine::Fresh());
        vsim::Current().system.modulePath = c.program;
        if (!c.spooler) vsim::Current().services.SetState("Spooler", vsim::kServiceStopped);
        for (const std::string& dir : {drivers, drivers + "3\\", std::string("C:\\Tools\\"),
                                       std::string("C:\\windows\\system32\\"), std::string("C:\\3\\")})
            files().PutFile(dir + flavour::kScriptName, "[Unx_Ignore]\nK\n");
        files().currentDirectory = "C:\\";
        CTextList list;
        FindScripts(list);
        EXPECT_EQ(Items(list), c.found) << c.name;
        EXPECT_TRUE(vsim::EqualsCi(files().currentDirectory, vsim::FileSystemState::ParentOf(c.program))) << c.name;
    }
}
