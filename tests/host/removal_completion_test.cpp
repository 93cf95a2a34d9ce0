// The end of a removal on the simulated machine: message 199, the restart question 200
// with its answers, message 201 when the restart is refused, the companion uninstalls
// that keep the question back, and RebootWithPrivilege with and without the privilege.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/version.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/completion.h"
#include "removal/context.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"
#include "ui/stringloader.h"

namespace {

class Completion : public ::testing::Test {
protected:
    void Use(const std::string& version) {
        ResetGlobals();
        fixtures::UseMachine(version);
        setup_ = std::make_unique<fixtures::RemovalSetup>();
    }
    vsim::Machine& M() { return vsim::Current(); }

    std::vector<unsigned> Messages() const {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }
    std::vector<uint32_t> Restarts() {
        std::vector<uint32_t> flags;
        for (const auto& r : M().system.restartRequests) flags.push_back(r.flags);
        return flags;
    }
    static std::string Text(UINT id) {
        char text[512] = "";
        LoadStringA(nullptr, id, text, sizeof text);
        return text;
    }

    std::unique_ptr<fixtures::RemovalSetup> setup_;
};

TEST_F(Completion, MessageOrQuestionByPlatformFlagsAndAnswer) {
    const std::vector<unsigned> done = {IDS_DONE};
    const std::vector<unsigned> question = {IDS_RESTART_QUESTION};
    const std::vector<uint32_t> reboot = {EWX_REBOOT};
    struct Case {
        const char* what;
        const char* version;
        bool restartNeeded;
        bool scanner;
        bool fax;
        int answer;  // to question 200 (0: not asked)
        std::vector<unsigned> messages;
        std::vector<uint32_t> restarts;
    };
    const std::vector<Case> cases = {
        // A file held open, or the 9x spooler step (which always sets the flag).
        {"98, Yes", "98", true, false, false, IDYES, question, reboot},
        {"98, No", "98", true, false, false, IDNO, question, {}},
        {"95, Yes", "95", true, false, false, IDYES, question, reboot},
        {"Me, Yes", "Me", true, false, false, IDYES, question, reboot},
        {"98, nothing left for the restart", "98", false, false, false, 0, done, {}},
        // NT never asks, even with files scheduled for the next start.
        {"XP, files scheduled", "XP", true, false, false, 0, done, {}},
        {"10, files scheduled", "10", true, false, false, 0, done, {}},
        // The main wizard asks after the scanner uninstall when that fails.
        {"98, scanner follows", "98", true, true, false, 0, done, {}},
        {"98, fax follows", "98", true, false, true, 0, done, {}},
        {"98, both follow", "98", true, true, true, 0, {}, {}},
        {"XP, both follow", "XP", false, true, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.version);
        if (c.restartNeeded) setup_->ctx.Outcome().NeedRestart();
        setup_->database.bUninstallScanner = c.scanner;
        setup_->database.bUninstallFax = c.fax;
        if (c.answer) vsim::Ui().AnswerMessageBox(IDS_RESTART_QUESTION, c.answer);
        CompleteRemoval(setup_->ctx);
        EXPECT_EQ(c.messages, Messages());
        EXPECT_EQ(c.restarts, Restarts());
        for (const auto& box : vsim::Ui().messageBoxes) {
            EXPECT_EQ(Text(IDS_CAPTION), box.caption);
            EXPECT_EQ(Text(box.textId), box.text);
            const uint32_t flags = box.textId == IDS_RESTART_QUESTION ? MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO
                                                                      : MB_SETFOREGROUND;
            EXPECT_EQ(flags, box.flags) << box.textId;
        }
    }
}

TEST_F(Completion, RestartThatCannotBeMadeIsReportedWithMessage201) {
    // A 9x version without its own code restarts through the shutdown privilege,
    // which a system without access tokens cannot enable.
    Use("98");
    M().system.version.dwMinorVersion = 50;
    setup_->osVersion = COSVersion();
    ASSERT_EQ(OSVER_OTHER, setup_->osVersion.GetVersion());
    setup_->ctx.Outcome().NeedRestart();
    vsim::Ui().AnswerMessageBox(IDS_RESTART_QUESTION, IDYES);
    CompleteRemoval(setup_->ctx);
    EXPECT_EQ((std::vector<unsigned>{IDS_RESTART_QUESTION, IDS_RESTART_BY_HAND}), Messages());
    EXPECT_EQ(std::vector<uint32_t>{}, Restarts());
}

TEST_F(Completion, RebootWithPrivilegeNeedsThePrivilege) {
    struct Case {
        const char* token;
        bool holdsPrivilege;
        bool restarted;
    };
    const Case cases[] = {
        {"admin", true, true},
        // Present but disabled: enabled for the request.
        {"user", true, true},
        {"user", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + (c.holdsPrivilege ? "" : " without the privilege"));
        Use("10");
        M().system.token = vsim::TokenPreset(c.token);
        auto& privileges = M().system.token.privileges;
        if (!c.holdsPrivilege)
            for (size_t i = 0; i < privileges.size(); ++i)
                if (privileges[i].name == "SeShutdownPrivilege") privileges.erase(privileges.begin() + long(i--));
        const size_t handles = M().handles.Count();
        EXPECT_EQ(c.restarted, RebootWithPrivilege());
        EXPECT_EQ(handles, M().handles.Count()) << "the token is closed";
        EXPECT_EQ(c.restarted ? std::vector<uint32_t>{EWX_REBOOT} : std::vector<uint32_t>{}, Restarts());
        // Refused before the restart request: the last error is the privilege's.
        if (!c.restarted) {
            EXPECT_EQ(DWORD(ERROR_NOT_ALL_ASSIGNED), GetLastError());
        }
        const vsim::TokenPrivilege* shutdown = M().system.token.FindPrivilege("SeShutdownPrivilege");
        if (c.restarted) {
            ASSERT_NE(nullptr, shutdown);
            EXPECT_TRUE(shutdown->enabled);
        }
    }
}

TEST_F(Completion, RebootWithPrivilegeWithoutAccessTokens) {
    Use("98");
    EXPECT_FALSE(RebootWithPrivilege());
    EXPECT_EQ(std::vector<uint32_t>{}, Restarts());
}

}  // namespace

// One entry per item: meeting an item again keeps the first answer unless the item went
// only now. What stayed makes the record incomplete; what holds others' parts does not.
TEST(RemovalOutcome, OneEntryPerItemAndWhatCountsAsStayed) {
    CRemovalOutcome outcome;
    outcome.Kept(ItemKind::Monitor, "VELMORA Port Monitor", KeptReason::RefusedBySpooler, 3008);
    outcome.Kept(ItemKind::Monitor, "velmora port monitor", KeptReason::RefusedBySpooler, 5);
    ASSERT_EQ(1u, outcome.Entries().size());
    EXPECT_EQ(3008u, outcome.Entries()[0].dwError);
    outcome.Removed(ItemKind::Monitor, "VELMORA PORT MONITOR");
    ASSERT_EQ(1u, outcome.Entries().size());
    EXPECT_EQ(ItemFate::Removed, outcome.Entries()[0].fate);
    outcome.Failed(ItemKind::Monitor, "VELMORA Port Monitor", 5);
    EXPECT_EQ(ItemFate::Removed, outcome.Entries()[0].fate) << "gone stays gone";
    // The same name of another kind is another item.
    outcome.Removed(ItemKind::Driver, "VELMORA Port Monitor");
    EXPECT_EQ(2u, outcome.Entries().size());
    EXPECT_TRUE(outcome.Complete());

    const struct {
        ItemFate fate;
        KeptReason reason;
        bool stayed;
    } cases[] = {
        {ItemFate::Removed, KeptReason::None, false},         {ItemFate::Scheduled, KeptReason::None, false},
        {ItemFate::Changed, KeptReason::None, false},         {ItemFate::Kept, KeptReason::HoldsOthers, false},
        {ItemFate::Kept, KeptReason::InUse, true},            {ItemFate::Kept, KeptReason::RefusedBySpooler, true},
        {ItemFate::Kept, KeptReason::PendingDeletion, true},  {ItemFate::Failed, KeptReason::None, true},
    };
    for (const auto& c : cases) {
        OutcomeEntry e;
        e.fate = c.fate;
        e.reason = c.reason;
        EXPECT_EQ(c.stayed, CRemovalOutcome::Stayed(e)) << ItemFateName(c.fate) << " " << int(c.reason);
    }

    // Only what goes at the next start, and not a shortcut, asks for a restart.
    CRemovalOutcome restart;
    restart.Scheduled(ItemKind::Shortcut, "C:\\a.lnk");
    EXPECT_FALSE(restart.RestartNeeded());
    restart.Scheduled(ItemKind::File, "C:\\a.dll");
    EXPECT_TRUE(restart.RestartNeeded());
}

// The incomplete message: per kind with items that stayed, its name and count, the
// first names with their reasons, and how many more.
TEST_F(Completion, TheIncompleteMessageNamesWhatStayedAndWhy) {
    Use("10");
    CRemovalOutcome& outcome = setup_->ctx.Outcome();
    EXPECT_EQ("", IncompleteMessage(outcome, setup_->text));
    outcome.Removed(ItemKind::Printer, "Gone Printer");
    outcome.Kept(ItemKind::Printer, "Busy Printer", KeptReason::PendingDeletion);
    for (int i = 1; i <= 5; ++i) outcome.Failed(ItemKind::File, "C:\\f" + std::to_string(i) + ".dll", 5);
    outcome.Kept(ItemKind::Driver, "VELMORA Quillon LarkSE (Windows x64)", KeptReason::RefusedBySpooler, 3001);
    outcome.Kept(ItemKind::Driver, "Acme Laser (PSCRIPT) (Windows NT x86)", KeptReason::InUse, ERROR_SUCCESS,
                 "Front Desk");
    outcome.Kept(ItemKind::PrintProcessor, "VelProc", KeptReason::InUse);
    const std::string message = IncompleteMessage(outcome, setup_->text);
    const std::string expected = Text(IDS_INCOMPLETE) + "\n" +
                                 "\n打印机：1 项\n    Busy Printer（" + Text(IDS_REASON_PENDING) + "）" +
                                 "\n驱动程序：2 项\n    VELMORA Quillon LarkSE (Windows x64)（后台打印程序拒绝删除，错误 3001）" +
                                 "\n    Acme Laser (PSCRIPT) (Windows NT x86)（" + Text(IDS_REASON_IN_USE) + "：Front Desk）" +
                                 "\n打印处理器：1 项\n    VelProc（" + Text(IDS_REASON_IN_USE) + "）" +
                                 "\n文件：5 项\n    C:\\f1.dll（无法删除，错误 5）\n    C:\\f2.dll（无法删除，错误 5）"
                                 "\n    C:\\f3.dll（无法删除，错误 5）\n    ……另有 2 项";
    EXPECT_EQ(expected, message);

    // The completion shows it in place of the done message, with the caption.
    CompleteRemoval(setup_->ctx);
    ASSERT_EQ(1u, vsim::Ui().messageBoxes.size());
    EXPECT_EQ(message, vsim::Ui().messageBoxes[0].text);
    EXPECT_EQ(Text(IDS_CAPTION), vsim::Ui().messageBoxes[0].caption);
}

// A spooler that did not start again is named, with the way to start it, and the rest
// of the completion follows as usual.
TEST_F(Completion, ASpoolerThatDidNotStartIsNamedBeforeTheDoneMessage) {
    Use("10");
    setup_->ctx.Outcome().SpoolerNotStarted(1058);
    CompleteRemoval(setup_->ctx);
    ASSERT_EQ(2u, vsim::Ui().messageBoxes.size());
    EXPECT_NE(std::string::npos, vsim::Ui().messageBoxes[0].text.find("1058"));
    EXPECT_NE(std::string::npos, vsim::Ui().messageBoxes[0].text.find("net start spooler"));
    EXPECT_EQ(IDS_DONE, vsim::Ui().messageBoxes[1].textId);
}
