// The hook step: where a hook library is looked for, the current directory during the
// call, the four arguments, the wait of one second, and the items passed over.
#include <string>
#include <vector>

#include "removal/hooks.h"
#include "removal_step_fixture.h"

namespace {

const char kLibrary[] = "hookdll.dll";
const char kExport[] = "Cleanup";
const char kProgramDir[] = "C:\\Tools\\";
const char kDriverDir[] = "C:\\windows\\system32\\spool\\drivers\\x64\\";

class HookStep : public RemovalStepTest {
protected:
    void SetUp() override {
        RemovalStepTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HookPage";
        RegisterClassA(&wc);
        page_ = CreateWindowExA(0, "HookPage", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, page_);
        UsePage(page_);
    }
    void TearDown() override { DestroyWindow(page_); }

    // The library file in dir, with an export that notes the current directory when called.
    void PutLibrary(const std::string& dir, const std::string& exportName = kExport) {
        M().files.PutFile(dir + kLibrary, "MZ");
        M().system.AddExport(kLibrary, exportName,
                             [this](vsim::Machine& m, const vsim::LibraryCall&) { directoriesSeen_.push_back(m.files.currentDirectory); });
    }
    const std::vector<vsim::LibraryCall>& Calls() { return M().system.Library(kLibrary).calls; }
    uint64_t Now() { return M().system.tickCount; }

    HWND page_ = nullptr;
    std::vector<std::string> directoriesSeen_;
};

// Only in the program's directory: that is the current directory during the call, the
// function gets it as its third argument, and it is current again afterwards.
TEST_F(HookStep, LibraryInTheProgramDirectory) {
    PutLibrary(kProgramDir);
    M().files.currentDirectory = "C:\\windows";
    Plan().Hooks.PushBack("hookdll.dll,Cleanup");
    const uint64_t began = Now();
    RunHooks(*context_);
    ASSERT_EQ(1u, Calls().size());
    const vsim::LibraryCall& call = Calls()[0];
    EXPECT_EQ(kExport, call.exportName);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page_), call.window);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)), call.instance);
    EXPECT_EQ(kProgramDir, call.text.value_or("(none)"));
    EXPECT_EQ(0, call.value);
    ASSERT_EQ(1u, directoriesSeen_.size());
    EXPECT_TRUE(vsim::EqualsCi("C:\\Tools", directoriesSeen_[0])) << directoriesSeen_[0];
    EXPECT_TRUE(vsim::EqualsCi("C:\\Tools", M().files.currentDirectory)) << M().files.currentDirectory;
    EXPECT_GE(Now() - began, 1000u);
    EXPECT_EQ(nullptr, GetModuleHandleA(kLibrary));  // freed after the wait
}

// The printer-driver directory comes first; a directory in the item is ignored.
TEST_F(HookStep, DriverDirectoryFirstAndTheItemsDirectoryIgnored) {
    PutLibrary(kDriverDir);
    M().files.PutFile(std::string(kProgramDir) + kLibrary, "MZ");
    M().files.PutFile(std::string("C:\\Elsewhere\\") + kLibrary, "MZ");
    Plan().Hooks.PushBack("C:\\Elsewhere\\hookdll.dll,Cleanup");
    RunHooks(*context_);
    ASSERT_EQ(1u, directoriesSeen_.size());
    EXPECT_TRUE(vsim::EqualsCi("C:\\windows\\system32\\spool\\drivers\\x64", directoriesSeen_[0]))
        << directoriesSeen_[0];
    EXPECT_EQ(kProgramDir, Calls()[0].text.value_or("(none)"));
}

// Items passed over without loading anything (no wait), and a library without the
// export, which loads and costs the wait.
TEST_F(HookStep, ItemsPassedOverAndMissingExport) {
    struct Case {
        std::string item;
        uint64_t waitMs;
    } const cases[] = {
        {"hookdll.dll", 0},
        {"hookdll.dll,", 0},
        {",Cleanup", 0},
        {"nosuch.dll,Cleanup", 0},
        {"hookdll.dll,Missing", 1000},
        {" hookdll.dll,Cleanup", 0},  // fields are used as written: " hookdll.dll" is another file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        UseVersion("10");
        UsePage(page_);
        PutLibrary(kProgramDir);
        Plan().Hooks.PushBack(c.item);
        const uint64_t began = Now();
        RunHooks(*context_);
        EXPECT_TRUE(Calls().empty());
        EXPECT_GE(Now() - began, c.waitMs);
        EXPECT_LT(Now() - began, c.waitMs + 500);
    }
}

// An item too long for the 255-byte work text is passed over, not cut: cut, it would
// name an export that exists.
TEST_F(HookStep, LongItemIsNotCut) {
    const std::string item = "hookdll.dll," + std::string(259 - 12, 'C');
    const std::string cut = item.substr(12, 254 - 12);
    PutLibrary(kProgramDir, cut);
    ASSERT_TRUE(Plan().Hooks.PushBack(item));
    RunHooks(*context_);
    EXPECT_TRUE(Calls().empty());
}

// A printer-driver directory that could not be resolved is not searched as a relative
// path: the library in the current directory is not loaded; the program's directory
// still is searched.
TEST_F(HookStep, UnresolvedDriverDirectoryIsNotARelativePath) {
    M().spooler.SetAnswering(false);
    PutLibrary(M().files.currentDirectory + "\\");
    Plan().Hooks.PushBack("hookdll.dll,Cleanup");
    RunHooks(*context_);
    EXPECT_TRUE(Calls().empty());

    M().files.PutFile(std::string(kProgramDir) + kLibrary, "MZ");
    RunHooks(*context_);
    EXPECT_EQ(1u, Calls().size());
}

// Each item once, in list order.
TEST_F(HookStep, EachItemOnceInOrder) {
    PutLibrary(kProgramDir, "First");
    M().system.AddExport(kLibrary, "Second");
    Plan().Hooks.PushBack("hookdll.dll,Second");
    Plan().Hooks.PushBack("hookdll.dll,First");
    RunHooks(*context_);
    ASSERT_EQ(2u, Calls().size());
    EXPECT_EQ("Second", Calls()[0].exportName);
    EXPECT_EQ("First", Calls()[1].exportName);
}

}  // namespace
