// Whole runs of the loading dialog on the virtual clock: what each tick of timer 1126
// did to the machine (sibling programs, spooler, scripts, printers), the progress bar,
// the messages, the cancellation question and the repetition after an empty inventory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "app/loadingdlg.h"
#include "platform/sim/machine.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"
#include "platform/win.h"
#include "printers/inventory.h"
#include "resources/resource.h"
#include "scripts/database.h"

namespace {

// A sibling program of the family that closes when asked.
const char kSiblingClass[] = "VLMInstallClass__";

// The machine and the loading sequence after one tick of the loading timer.
struct Snapshot {
    int state = 0;
    bool siblingOpen = false;
    bool spoolerRunning = false;
    size_t scripts = 0;
    size_t profiles = 0;
    size_t printers = 0;
    int pos = 0;
    int step = 0;
    uint64_t time = 0;
};

class Loading : public ::testing::Test {
protected:
    void SetUp() override { Start("10"); }

    // A program start on a fresh machine of that version.
    void Start(const std::string& version) {
        // The program starts them at 0 once.
        ResetGlobals();
        NewMachine(version);
    }
    // Another fresh machine, the process-wide values left as they are.
    void NewMachine(const std::string& version) {
        dialog_.reset();
        database_ = CUninstallDatabase();
        trace_.clear();
        observedTicks_ = 0;
        fixtures::UseMachine(version);
        // The entry point registers the common controls before any dialog shows.
        InitCommonControls();
        sibling_ = M().windows.AddOtherWindow(kSiblingClass, "Velmora installer");
    }
    vsim::Machine& M() { return vsim::Current(); }

    void Script(const std::string& directory) {
        M().files.PutFile(directory + "\\" + flavour::kScriptName, ScriptFixture("example.unv"));
    }
    std::string DriverDirectory() { return M().system.systemDir + "\\spool\\drivers\\x64"; }
    std::string ProgramDir() {
        std::string dir = M().system.ProgramDir();
        return dir.substr(0, dir.size() - 1);
    }
    void FamilyPrinter(const std::string& name) { fixtures::AddTestPrinter(M(), name); }

    // A step of the scripted user that records the machine after every tick until
    // `when` holds, then does `act` and hands over to the next step. Without `when`
    // it records to the end.
    void Watch(std::function<bool()> when = nullptr, std::function<void()> act = nullptr) {
        vsim::Ui().Then([this, when, act] {
            Observe();
            if (!when || !when()) return false;
            act();
            return true;
        });
    }

    INT_PTR Run() {
        dialog_ = std::make_unique<CLoadingDlg>();
        dialog_->SetDatabase(&database_);
        if (vsim::Ui().user.steps.empty()) Watch();
        INT_PTR result = dialog_->DoModal(GetModuleHandleA(nullptr), nullptr);
        Observe();
        return result;
    }

    HWND Dialog() const { return dialog_->Window(); }
    std::vector<vsim::TimerEvent> TimerEvents() const {
        return vsim::Ui().TimerEventsOf(reinterpret_cast<uintptr_t>(Dialog()), IDT_LOADING);
    }
    size_t Ticks() const {
        size_t n = 0;
        for (const auto& e : TimerEvents()) n += e.kind == vsim::TimerEvent::Kind::Fired;
        return n;
    }

    void Observe() {
        if (!dialog_ || !Dialog() || Ticks() == observedTicks_) return;
        observedTicks_ = Ticks();
        Snapshot s;
        s.state = dialog_->State();
        s.siblingOpen = M().windows.Find(sibling_) != nullptr;
        s.spoolerRunning = M().services.IsRunning("Spooler");
        s.scripts = dialog_->Scripts().Count();
        s.profiles = database_.profiles.size();
        s.printers = database_.printers.size();
        auto bar = vsim::Ui().progressBars.find(vsim::FindControl(Dialog(), IDC_LOADING_PROGRESS));
        if (bar != vsim::Ui().progressBars.end()) {
            s.pos = bar->second.pos;
            s.step = bar->second.step;
        }
        s.time = M().system.tickCount;
        trace_.push_back(s);
    }

    // The states after each tick, runs of one state written "3x9".
    std::string States() const {
        std::string out;
        for (size_t i = 0; i < trace_.size();) {
            size_t j = i;
            while (j < trace_.size() && trace_[j].state == trace_[i].state) ++j;
            if (!out.empty()) out += " ";
            out += std::to_string(trace_[i].state);
            if (j - i > 1) out += "x" + std::to_string(j - i);
            i = j;
        }
        return out;
    }
    // The first snapshot after the tick that left the sequence in `state`.
    const Snapshot* After(int state, size_t from = 0) const {
        for (size_t i = from; i < trace_.size(); ++i)
            if (trace_[i].state == state) return &trace_[i];
        return nullptr;
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }
    static std::string Text(UINT id) {
        char text[512] = "";
        LoadStringA(nullptr, id, text, sizeof text);
        return text;
    }

    CUninstallDatabase database_;
    std::unique_ptr<CLoadingDlg> dialog_;
    uintptr_t sibling_ = 0;
    size_t observedTicks_ = 0;
    std::vector<Snapshot> trace_;
};

// The states of a whole run: nine ticks after the stop request, four after the start.
const char kWholeRun[] = "1 2 3x9 4 5x4 6 7 8 9 10 11";
// A run repeated after an empty first inventory. Its one-tick wait (400 ms) is shorter
// than the spooler's stop (1.5 s), so the start tick waits out the rest of the stop; the
// next tick is then due at once and runs before the observer (a step of the scripted
// user, taken only when no timer is due) looks again. The served start wait does not
// let the scripts be looked for before the spooler, still starting, answers: state 5
// lasts until it does.
const char kRepeatedRun[] = "1 2 3x9 4 5x4 6 7 8 9 1 2 3 4 5x3 6 7 8 9 10 11";
// A run resumed at 200 ms a tick during the stop wait: the four ticks after the start
// (800 ms) are shorter than the spooler's start (1 s), so it waits one tick more for
// the spooler to answer.
const char kResumedRun[] = "1 2 3x9 4 5x5 6 7 8 9 10 11";

// --- Whole runs ---------------------------------------------------------------------

TEST_F(Loading, PreparesTheMachineInOrderOneStepPerTick) {
    Script(ProgramDir());
    FamilyPrinter("Velmora Laser");
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kWholeRun, States());
    EXPECT_TRUE(Messages().empty());
    EXPECT_GE(M().services.managerOpenCalls, 2) << "the stop and the start ask the service manager";

    // What each step did, seen after its tick.
    struct Row {
        int state;
        bool siblingOpen, spoolerRunning;
        size_t scripts;
        bool profiles;
        size_t printers;
    } rows[] = {
        {1, true, true, 0, false, 0},    // administrator check
        {2, false, true, 0, false, 0},   // siblings closed
        {3, false, false, 0, false, 0},  // spooler stopping
        {5, false, false, 0, false, 0},  // spooler starting
        {6, false, true, 0, false, 0},   // spooler up before the scripts are searched
        {7, false, true, 1, false, 0},   // scripts found
        {8, false, true, 1, true, 0},    // scripts read
        {10, false, true, 1, true, 1},   // printers listed
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        const Snapshot* s = After(r.state);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(r.siblingOpen, s->siblingOpen);
        EXPECT_EQ(r.spoolerRunning, s->spoolerRunning);
        EXPECT_EQ(r.scripts, s->scripts);
        EXPECT_EQ(r.profiles, s->profiles > 0);
        EXPECT_EQ(r.printers, s->printers);
    }
    // The spooler stays stopped through the whole first wait, and its stop has ended
    // when the start is asked for.
    for (const auto& s : trace_) {
        if (s.state == LOAD_WAIT_STOPPED || s.state == LOAD_START_SPOOLER) {
            EXPECT_FALSE(s.spoolerRunning);
        }
    }
    EXPECT_LT(M().services.Find("Spooler")->stopTimeMs, 9 * 400u);

    // 400 ms a tick: the spooler gets 4 s from its stop to its start request.
    for (size_t i = 1; i < trace_.size(); ++i) EXPECT_EQ(400u, trace_[i].time - trace_[i - 1].time) << i;
    EXPECT_EQ(4000u, After(LOAD_WAIT_STARTED)->time - After(LOAD_WAIT_STOPPED)->time);

    // Two steps of 2 per tick up to the scripts, then 20 plus steps of 10 / scripts.
    EXPECT_EQ(1 + 2 * 2, trace_[0].pos);
    EXPECT_EQ(20 + 10, After(LOAD_READ_SCRIPTS)->pos);
    EXPECT_EQ(20 + 10 + 3 * 2 * 10, After(LOAD_FINISH)->pos);
    EXPECT_EQ(1u, database_.printers.size());
}

TEST_F(Loading, WithoutAdministratorRightsNothingIsTouched) {
    for (const char* token : {"user", "filtered-admin"}) {
        SCOPED_TRACE(token);
        Start("10");
        M().system.token = vsim::TokenPreset(token);
        Script(ProgramDir());
        FamilyPrinter("Velmora Laser");
        EXPECT_EQ(0, Run());
        EXPECT_EQ(LOAD_CLOSE_SIBLINGS, dialog_->State());
        ASSERT_EQ(std::vector<unsigned>{IDS_NO_ADMIN}, Messages());
        const auto& box = vsim::Ui().messageBoxes[0];
        EXPECT_EQ(Text(IDS_CAPTION), box.caption);
        EXPECT_EQ(uint32_t(MB_ICONERROR), box.flags);
        // Ticks while the message was open found the guard set and did nothing.
        auto ticks = TimerEvents();
        ASSERT_FALSE(ticks.empty());
        for (size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i].kind == vsim::TimerEvent::Kind::Fired) {
                EXPECT_LT(ticks[i].time, box.closed);
            }
        }
        EXPECT_TRUE(M().windows.Find(sibling_)) << "no program is asked to close";
        EXPECT_TRUE(M().services.IsRunning("Spooler"));
        EXPECT_TRUE(database_.printers.empty());
    }
}

TEST_F(Loading, OtherPlatformsWaitWithoutTouchingTheSpooler) {
    for (const char* version : {"98", "95", "Win32s"}) {
        SCOPED_TRACE(version);
        Start(version);
        Script(ProgramDir());
        FamilyPrinter("Velmora Laser");
        // The spooler calls would fail here (no service manager), and a failed start
        // request would end the sequence with message 152.
        EXPECT_EQ(1, Run());
        EXPECT_EQ(kWholeRun, States());
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(1u, database_.printers.size());
        // Not even asked: the spooler is neither stopped nor started outside NT.
        EXPECT_EQ(0, M().services.managerOpenCalls);
    }
}

TEST_F(Loading, ScriptCountSetsTheProgressStep) {
    struct Case {
        const char* what;
        std::vector<std::string> directories;
        int step;
    } cases[] = {
        {"no script", {}, 10},
        {"one script", {"program"}, 10},
        {"driver and program directory", {"drivers", "program"}, 5},
        {"three directories", {"drivers", "drivers\\3", "program"}, 3},
        // The program in the system directory: its directory counts once.
        {"program in the system directory", {"drivers", "system"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        if (std::string(c.what) == "program in the system directory")
            M().system.modulePath = M().system.systemDir + "\\" + flavour::kProgramName + ".exe";
        std::string drivers = M().system.systemDir + "\\spool\\drivers\\x64";
        for (const auto& d : c.directories) {
            std::string dir = d == "program" ? ProgramDir() : d == "system" ? M().system.systemDir : drivers;
            if (d == "drivers\\3") dir = drivers + "\\3";
            Script(dir);
        }
        FamilyPrinter("Velmora Laser");
        EXPECT_EQ(1, Run());
        EXPECT_EQ(kWholeRun, States());
        const Snapshot* found = After(LOAD_READ_SCRIPTS);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(c.step, found->step);
        EXPECT_EQ(20 + c.step, found->pos);
        EXPECT_EQ(c.directories.size(), found->scripts);
        if (c.directories.empty()) {
            ASSERT_EQ(std::vector<unsigned>{IDS_NO_SCRIPTS}, Messages());
            EXPECT_EQ(uint32_t(MB_ICONERROR), vsim::Ui().messageBoxes[0].flags);
            // The warning's own message loop kept the timer firing; those ticks did nothing.
            const auto& box = vsim::Ui().messageBoxes[0];
            size_t during = 0;
            for (const auto& e : TimerEvents())
                during += e.kind == vsim::TimerEvent::Kind::Fired && e.time > box.opened && e.time < box.closed;
            EXPECT_GE(during, 1u);
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

TEST_F(Loading, StopQuestionDuringTheSpoolerWait) {
    struct Case {
        const char* what;
        bool enter;
        int answer;
        INT_PTR result;
        int atState;    // the question comes after the tick that left this state
        bool repeated;  // in the repetition after an empty first inventory
    } cases[] = {
        {"Escape, No", false, IDNO, 1, LOAD_WAIT_STOPPED, false},
        {"Enter, No", true, IDNO, 1, LOAD_WAIT_STOPPED, false},
        {"Escape, Yes in the stop wait", false, IDYES, 0, LOAD_WAIT_STOPPED, false},
        {"Escape, Yes before the start request", false, IDYES, 0, LOAD_START_SPOOLER, false},
        {"Enter, Yes in the one-tick wait of the repetition", true, IDYES, 0, LOAD_WAIT_STOPPED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        Script(ProgramDir());
        // Without a printer the first inventory is empty and the sequence repeats.
        if (!c.repeated) FamilyPrinter("Velmora Laser");
        vsim::Ui().AnswerMessageBox(IDS_STOP_QUESTION, c.answer, 1);
        Watch(
            [this, &c] {
                if (dialog_->State() != c.atState || dialog_->InventoryAttempts() != (c.repeated ? 1 : 0)) return false;
                return c.repeated || c.atState != LOAD_WAIT_STOPPED || dialog_->StopWaitCount() == 3;
            },
            [this, &c] {
                if (c.enter)
                    vsim::PressEnter(Dialog());
                else
                    vsim::PressEscape(Dialog());
            });
        Watch();
        EXPECT_EQ(c.result, Run());

        ASSERT_EQ(std::vector<unsigned>{IDS_STOP_QUESTION}, Messages());
        const auto& box = vsim::Ui().messageBoxes[0];
        EXPECT_EQ(uint32_t(MB_YESNO | MB_DEFBUTTON2), box.flags);
        EXPECT_EQ(Text(IDS_CAPTION), box.caption);
        // The timer stood still while the question was open.
        for (const auto& e : TimerEvents()) {
            if (e.kind == vsim::TimerEvent::Kind::Fired) {
                EXPECT_FALSE(e.time > box.opened && e.time < box.closed);
            }
        }

        if (c.result == 0) {
            // The sequence stops where it was asked, but the spooler that it had stopped
            // is started again before the dialog ends.
            EXPECT_EQ(c.atState, dialog_->State());
            EXPECT_FALSE(trace_.back().spoolerRunning) << "stopped when the question came";
            // Started: running, or still starting when the dialog has ended.
            uint32_t state = M().services.StateOf(*M().services.Find("Spooler"));
            EXPECT_TRUE(state == vsim::kServiceRunning || state == vsim::kServiceStartPending) << state;
            if (!c.repeated) {
                EXPECT_TRUE(database_.profiles.empty());
            }
            continue;
        }
        EXPECT_EQ(kResumedRun, States());
        EXPECT_TRUE(After(LOAD_FIND_SCRIPTS)->spoolerRunning);
        // The rest of the run at 200 ms a tick.
        uint32_t resumed = 0;
        for (const auto& e : TimerEvents())
            if (e.kind == vsim::TimerEvent::Kind::Set && e.time >= box.closed) resumed = e.interval;
        EXPECT_EQ(200u, resumed);
        const Snapshot* last = &trace_.back();
        const Snapshot* before = &trace_[trace_.size() - 2];
        EXPECT_EQ(200u, last->time - before->time);
        EXPECT_EQ(1u, database_.printers.size());
    }
}

TEST_F(Loading, StopQuestionOutsideTheSpoolerWaitLeavesTheSpoolerAlone) {
    // Before the stop request and after the start the spooler runs; on 9x the sequence
    // never stops it. The answer Yes then asks the service manager for nothing more.
    struct Case {
        const char* version;
        int atState;
    } cases[] = {{"10", LOAD_STOP_SPOOLER}, {"10", LOAD_WAIT_STARTED}, {"98", LOAD_WAIT_STOPPED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " state " + std::to_string(c.atState));
        Start(c.version);
        Script(ProgramDir());
        FamilyPrinter("Velmora Laser");
        vsim::Ui().AnswerMessageBox(IDS_STOP_QUESTION, IDYES, 1);
        int opensAtQuestion = -1;
        Watch([this, &c] { return dialog_->State() == c.atState; },
              [this, &opensAtQuestion] {
                  opensAtQuestion = M().services.managerOpenCalls;
                  vsim::PressEscape(Dialog());
              });
        Watch();
        EXPECT_EQ(0, Run());
        EXPECT_EQ(c.atState, dialog_->State());
        EXPECT_EQ(opensAtQuestion, M().services.managerOpenCalls);
        EXPECT_EQ(c.atState == LOAD_WAIT_STARTED, opensAtQuestion > 0);
    }
}

TEST_F(Loading, EmptyFirstInventoryRepeatsTheSequenceOnce) {
    Script(ProgramDir());
    // No printer at the first inventory; one by the second, listed once.
    Watch([this] { return dialog_->InventoryAttempts() == 1; }, [this] { FamilyPrinter("Velmora Laser"); });
    Watch();
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kRepeatedRun, States());
    EXPECT_EQ(2, dialog_->InventoryAttempts());
    EXPECT_EQ(1u, database_.printers.size());
    EXPECT_TRUE(Messages().empty());

    // The bar goes back to 5 (plus the tick's own step of 10 for one script).
    const Snapshot* again = After(LOAD_CLOSE_SIBLINGS, 1);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(5 + 10, again->pos);
    // The repetition stops and starts the spooler again, with one-tick waits: the start
    // waits for the stop to end (the start tick takes what the stop needed beyond its
    // one tick), and the spooler is up for the inventory. It reads the same script into
    // the same list and database without doubling anything.
    size_t first = size_t(again - trace_.data());
    const Snapshot* stopping = After(LOAD_WAIT_STOPPED, first);
    const Snapshot* waited = After(LOAD_START_SPOOLER, first);
    const Snapshot* searched = After(LOAD_READ_SCRIPTS, first);
    ASSERT_TRUE(stopping && waited && searched);
    EXPECT_FALSE(stopping->spoolerRunning);
    EXPECT_FALSE(waited->spoolerRunning);
    EXPECT_GE(searched->time - waited->time, uint64_t(M().services.Find("Spooler")->stopTimeMs));
    EXPECT_TRUE(After(LOAD_FINISH, first)->spoolerRunning);
    EXPECT_EQ(1u, trace_.back().scripts);
    EXPECT_EQ(After(LOAD_PRINTERS)->profiles, trace_.back().profiles);
}

TEST_F(Loading, EveryLoadingDialogServesItsOwnWaits) {
    // The waits belong to the dialog object: a second one in the same process, after a
    // first that has served its waits and repeated its sequence, waits in full again.
    Script(ProgramDir());
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kRepeatedRun, States());
    EXPECT_EQ(2, dialog_->InventoryAttempts());

    NewMachine("10");
    Script(ProgramDir());
    FamilyPrinter("Velmora Laser");
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kWholeRun, States());
    EXPECT_EQ(8, dialog_->StopWaitCount());
    EXPECT_EQ(3, dialog_->StartWaitCount());
    EXPECT_EQ(1, dialog_->InventoryAttempts());
}

TEST_F(Loading, InventoryThatFailsHalfwayIsRebuiltOnTheRepetition) {
    Script(ProgramDir());
    FamilyPrinter("Alpha");
    FamilyPrinter("Zulu");
    // Listed between the two, a name that opens as the print server itself: its level-2
    // read fails, as for a printer deleted while the inventory runs.
    vsim::Printer ghost;
    ghost.name = "\\\\" + M().system.computerName;
    ghost.serial = M().spooler.nextSerial++;
    M().spooler.printers["M ghost"] = ghost;

    std::vector<std::string> first;
    Watch([this] { return dialog_->InventoryAttempts() == 1; },
          [&] {
              for (const auto& r : database_.printers) first.push_back(r.szPrinterName);
              vsim::RemovePrinter(M(), "M ghost");
          });
    Watch();
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kRepeatedRun, States());
    EXPECT_EQ(std::vector<std::string>{"Alpha"}, first);
    ASSERT_EQ(2u, database_.printers.size());
    EXPECT_STREQ("Alpha", database_.printers[0].szPrinterName);
    EXPECT_STREQ("Zulu", database_.printers[1].szPrinterName);
    EXPECT_EQ(1u, M().system.debugOutput.size());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Loading, SecondEmptyInventoryIsAcceptedAndWarningsRepeat) {
    // No script and no printer at all.
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kRepeatedRun, States());
    EXPECT_EQ((std::vector<unsigned>{IDS_NO_SCRIPTS, IDS_NO_SCRIPTS}), Messages());
    EXPECT_TRUE(database_.printers.empty());
}

TEST_F(Loading, SpoolerFailuresEndTheSequence) {
    struct Case {
        const char* what;
        void (*breakSpooler)(vsim::Machine&);
        bool scriptInDriverDirectory;  // else in the program's directory
        unsigned message;
        int lastState;
        const char* states;
    } cases[] = {
        {"spooler cannot start", [](vsim::Machine& m) { m.services.Find("Spooler")->startType = vsim::kStartDisabled; },
         false, IDS_SPOOLER_UNSTABLE, LOAD_WAIT_STARTED, "1 2 3x9 4 5"},
        // The inventory reports a spooler that does not answer and ends the dialog
        // itself; the scripts are looked for after the spooler has had its 75 ticks to
        // answer.
        {"spooler does not answer", [](vsim::Machine& m) { m.spooler.SetAnswering(false); }, false,
         IDS_SPOOLER_NO_ANSWER, LOAD_CLOSE_SIBLINGS, "1 2 3x9 4 5x78 6 7 8 9 1"},
        // The script that the silent spooler's driver directory holds is not reported
        // missing: the spooler's message is the only one.
        {"spooler does not answer, script in its driver directory", [](vsim::Machine& m) { m.spooler.SetAnswering(false); },
         true, IDS_SPOOLER_NO_ANSWER, LOAD_CLOSE_SIBLINGS, "1 2 3x9 4 5x78 6 7 8 9 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        Script(c.scriptInDriverDirectory ? DriverDirectory() : ProgramDir());
        FamilyPrinter("Velmora Laser");
        c.breakSpooler(M());
        EXPECT_EQ(0, Run());
        ASSERT_EQ(std::vector<unsigned>{c.message}, Messages());
        EXPECT_EQ(uint32_t(MB_ICONERROR), vsim::Ui().messageBoxes[0].flags);
        EXPECT_EQ(c.lastState, dialog_->State());
        EXPECT_EQ(c.states, States());
        EXPECT_TRUE(database_.printers.empty());
    }
}

TEST_F(Loading, RepetitionLooksForTheScriptsOnceTheSpoolerAnswers) {
    // Nothing at the first inventory; by then the driver's installer has left its
    // script in the driver directory, which only a spooler that answers reports.
    Watch([this] { return dialog_->InventoryAttempts() == 1; },
          [this] {
              Script(DriverDirectory());
              FamilyPrinter("Velmora Laser");
          });
    Watch();
    EXPECT_EQ(1, Run());
    EXPECT_EQ(kRepeatedRun, States());
    // Only the first search found nothing.
    EXPECT_EQ(std::vector<unsigned>{IDS_NO_SCRIPTS}, Messages());
    const Snapshot* again = After(LOAD_CLOSE_SIBLINGS, 1);
    ASSERT_NE(nullptr, again);
    const Snapshot* searched = After(LOAD_READ_SCRIPTS, size_t(again - trace_.data()));
    ASSERT_NE(nullptr, searched);
    EXPECT_TRUE(searched->spoolerRunning);
    EXPECT_EQ(1u, searched->scripts);
    EXPECT_FALSE(database_.profiles.empty());
    EXPECT_EQ(1u, database_.printers.size());
}

TEST_F(Loading, StartRefusedByABusyServiceManagerIsAskedForAgain) {
    // A fresh system (or Wine prefix) whose first services are still starting refuses
    // the spooler's start for a while.
    struct Case {
        const char* what;
        uint32_t refusals, error;
        INT_PTR result;
        std::vector<unsigned> messages;
    } const cases[] = {
        {"locked three times", 3, ERROR_SERVICE_DATABASE_LOCKED, 1, {}},
        {"timed out once", 1, ERROR_SERVICE_REQUEST_TIMEOUT, 1, {}},
        // Still refused when the start's time is up: the spooler is unstable.
        {"locked for good", 100000, ERROR_SERVICE_DATABASE_LOCKED, 0, {IDS_SPOOLER_UNSTABLE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("10");
        Script(ProgramDir());
        FamilyPrinter("Velmora Laser");
        M().registry.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", 3000);
        vsim::Service& spooler = *M().services.Find("Spooler");
        spooler.refusedStarts = c.refusals;
        spooler.refusalError = c.error;
        EXPECT_EQ(c.result, Run());
        EXPECT_EQ(c.messages, Messages());
        if (c.result == 1) {
            EXPECT_EQ(0u, spooler.refusedStarts);
            EXPECT_TRUE(After(LOAD_FIND_SCRIPTS)->spoolerRunning);
            EXPECT_EQ(1u, database_.printers.size());
        } else {
            EXPECT_EQ(LOAD_WAIT_STARTED, dialog_->State());
            EXPECT_FALSE(M().services.IsRunning("Spooler"));
        }
    }
}

// --- The dialog itself ------------------------------------------------------------------

TEST_F(Loading, DialogShowsItsTextsAndHidesTheStatusLine) {
    Script(ProgramDir());
    FamilyPrinter("Velmora Laser");
    std::string title, message;
    bool statusHidden = false;
    vsim::ProgressState bar;
    Watch([] { return true; },
          [&] {
              title = vsim::WindowText(Dialog());
              message = vsim::WindowText(vsim::FindControl(Dialog(), IDC_LOADING_MSG));
              statusHidden = !vsim::CanTakeInput(vsim::FindControl(Dialog(), IDC_LOADING_STATUS));
              bar = vsim::Ui().progressBars[vsim::FindControl(Dialog(), IDC_LOADING_PROGRESS)];
          });
    EXPECT_EQ(1, Run());
    EXPECT_EQ(Text(IDS_LOADING_TITLE), title);
    EXPECT_EQ(Text(IDS_LOADING_MSG), message);
    EXPECT_TRUE(statusHidden);
    EXPECT_EQ(0, bar.low);
    EXPECT_EQ(99, bar.high);
    EXPECT_EQ(2, bar.step);
}

}  // namespace
