// The companion scanner driver's uninstall on the simulated machine: where its command is
// found, the form in which it is started, and what the user is told otherwise.
#include <gtest/gtest.h>

#include <string>

#include "app/companion.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"
#include "ui/stringloader.h"

namespace {

constexpr char kCode[] = "{6B1C0E2A-0F00-4D11-9C3B-5E5F00A1B2C3}";
const std::string kNative = std::string("HKLM\\") + kUninstallKey + "\\" + kCode;
const std::string kView32 =
    std::string("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kCode;

class Companion : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        fixtures::UseMachine("10");
        vsim::Ui().user.readingTime = 0;
        CopyText(database_.szScannerProductCode, kCode);
        database_.bUninstallScanner = TRUE;
        strings_.SetModule(GetModuleHandleA(nullptr));
        M().files.PutFile("C:\\Program Files\\Vel Scan\\uninst.exe", "MZ");
        M().files.PutFile("C:\\windows\\system32\\MsiExec.exe", "MZ");
    }
    vsim::Machine& M() { return vsim::Current(); }
    bool Run() { return UninstallScannerDriver(nullptr, strings_, database_); }
    std::string Started() const {
        const auto& started = vsim::Current().system.processesStarted;
        return started.empty() ? "" : started.back().program;
    }
    std::string StartedLine() const {
        const auto& started = vsim::Current().system.processesStarted;
        return started.empty() ? "" : started.back().commandLine.value_or("");
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }

    CUninstallDatabase database_;
    CStringLoader strings_;
};

}  // namespace

TEST(CompanionKey, OneSubkeyThatFitsOrNothing) {
    char path[kCompanionKeySize];
    ASSERT_TRUE(CompanionKeyPath(kCode, path, sizeof path));
    EXPECT_EQ(std::string(kUninstallKey) + "\\" + kCode, path);
    const std::string tooLong(kCompanionKeySize - sizeof kUninstallKey, 'x');
    for (const char* refused : {"", "..\\..\\Run", "{A}\\Sub", tooLong.c_str()}) {
        EXPECT_FALSE(CompanionKeyPath(refused, path, sizeof path)) << refused;
    }
    EXPECT_FALSE(CompanionKeyPath(nullptr, path, sizeof path));
    // The longest code that still fits.
    EXPECT_TRUE(CompanionKeyPath(tooLong.substr(1).c_str(), path, sizeof path));
}

TEST_F(Companion, CommandsAreStartedInTheFormThatRunsOnlyTheNamedProgram) {
    M().files.PutFile("C:\\Vel.exe tools\\real.exe", "MZ");
    struct Case {
        const char* value;
        const char* line;  // nullptr: refused
    } const cases[] = {
        {"\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x", "\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x"},
        {"C:\\Program Files\\Vel Scan\\uninst.exe /x", "\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x"},
        {"C:\\Program Files\\Vel Scan\\uninst.exe", "\"C:\\Program Files\\Vel Scan\\uninst.exe\""},
        {"MsiExec.exe /X{6B1C0E2A}", "\"C:\\windows\\system32\\MsiExec.exe\" /X{6B1C0E2A}"},
        {"\"MsiExec.exe\" /X{6B1C0E2A}", "\"C:\\windows\\system32\\MsiExec.exe\" /X{6B1C0E2A}"},
        // The first ".exe" that exists ends the program, not the first one.
        {"C:\\Vel.exe tools\\real.exe /q", "\"C:\\Vel.exe tools\\real.exe\" /q"},
        // Nothing exists: the first ".exe" still ends it.
        {"C:\\No Such\\gone.exe /q", "\"C:\\No Such\\gone.exe\" /q"},
        // Environment references stay as they are.
        {"%ProgramFiles%\\Vel Scan\\uninst.exe", "\"%ProgramFiles%\\Vel Scan\\uninst.exe\""},
        {"  ", nullptr},
        {"\"C:\\unterminated.exe", nullptr},
    };
    for (const auto& c : cases) {
        char line[1024] = "";
        bool ok = SafeUninstallCommand(c.value, line, sizeof line);
        EXPECT_EQ(c.line != nullptr, ok) << c.value;
        if (c.line) {
            EXPECT_EQ(c.line, std::string(line)) << c.value;
        }
    }
    char small[10];
    EXPECT_FALSE(SafeUninstallCommand("C:\\Program Files\\Vel Scan\\uninst.exe", small, sizeof small));
}

TEST_F(Companion, AProgramPlantedOnTheWayIsNotRun) {
    M().files.PutFile("C:\\Program.exe", "MZ");
    M().files.PutFile(M().system.ProgramDir() + "MsiExec.exe", "MZ");
    const struct {
        const char* value;
        const char* program;
    } cases[] = {
        {"C:\\Program Files\\Vel Scan\\uninst.exe /x", "C:\\Program Files\\Vel Scan\\uninst.exe"},
        {"MsiExec.exe /X{6B1C0E2A}", "C:\\windows\\system32\\MsiExec.exe"},
    };
    for (const auto& c : cases) {
        M().registry.SetString(kNative, "UninstallString", c.value);
        EXPECT_TRUE(Run()) << c.value;
        EXPECT_EQ(c.program, Started()) << c.value;
    }
    EXPECT_TRUE(Messages().empty());
}

// The 64-bit program looks in the registry's 32-bit view itself; the 32-bit program runs
// under WOW64, where that view is its own.
TEST_F(Companion, AKeyOfTheThirtyTwoBitViewIsFound) {
    if (flavour::kBuildBits == 32) M().system.wow64 = true;
    M().registry.SetString(kView32, "UninstallString", "\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x");
    EXPECT_TRUE(Run());
    EXPECT_EQ("\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x", StartedLine());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Companion, WithoutARegistrationNothingIsStartedOrSaid) {
    struct Case {
        const char* what;
        bool key;
        const char* value;  // nullptr: no value
        const char* code;
    } const cases[] = {
        {"no key", false, nullptr, kCode},
        {"no value", true, nullptr, kCode},
        {"empty value", true, "", kCode},
        {"code with a backslash", true, "C:\\x.exe", "..\\Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CopyText(database_.szScannerProductCode, c.code);
        if (c.key) M().registry.CreateKey(std::string("HKLM\\") + kUninstallKey + "\\" + c.code);
        if (c.value) M().registry.SetString(kNative, "UninstallString", c.value);
        EXPECT_FALSE(Run());
        // The removal's completion has told the user that the uninstall is complete.
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(M().system.processesStarted.empty());
        EXPECT_TRUE(M().system.debugOutput.empty());
    }
}

TEST_F(Companion, ACommandThatCannotStartSendsTheUserToAddOrRemovePrograms) {
    struct Case {
        const char* what;
        uint32_t type;
        std::string data;
    } const cases[] = {
        {"missing program", REG_SZ, std::string("C:\\Gone\\uninst.exe /x") + '\0'},
        {"expandable text", REG_EXPAND_SZ, std::string("C:\\Program Files\\Vel Scan\\uninst.exe") + '\0'},
        {"number", REG_DWORD, std::string("\x01\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        M().registry.SetRaw(kNative, "UninstallString", c.type, c.data);
        EXPECT_FALSE(Run());
        ASSERT_EQ((std::vector<unsigned>{IDS_SCANNER_BY_HAND}), Messages());
        const auto& box = vsim::Ui().messageBoxes[0];
        EXPECT_EQ(unsigned(MB_ICONWARNING | MB_SETFOREGROUND), box.flags);
        char caption[64] = "";
        LoadStringA(GetModuleHandleA(nullptr), IDS_ERROR, caption, sizeof caption);
        EXPECT_EQ(caption, box.caption);
        ASSERT_FALSE(M().system.debugOutput.empty());
        EXPECT_EQ("Failed to call the command from the registry uninstall string!", M().system.debugOutput.back());
    }
}

TEST_F(Companion, AValueWithoutItsTerminatingZeroIsReadWhole) {
    M().registry.SetRaw(kNative, "UninstallString", REG_SZ, "C:\\Program Files\\Vel Scan\\uninst.exe /x");
    EXPECT_TRUE(Run());
    EXPECT_EQ("\"C:\\Program Files\\Vel Scan\\uninst.exe\" /x", StartedLine());
}
