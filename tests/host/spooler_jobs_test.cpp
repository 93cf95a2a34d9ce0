// The simulated spooler's queues: printers pending deletion, jobs that print on the
// virtual clock, documents written through a handle, and how machine files describe
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

// The only driver the fixture adds, and the one "Office" uses, so whether it can be deleted
// depends on that printer alone.
const char kDriver[] = "Velmora Laser 5";
const char kDriverPath[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VLASER.DLL";

// Gives each test a fresh machine with one driver and one running printer, "Office", that has no
// jobs. Tests act through the Win32 spooler calls and check either what these report or the
// simulated state behind M().
class SpoolerJobs : public ::testing::Test {
protected:
    // Tests that loop over cases also call this directly, to begin each case on a new machine. The
    // handle list is emptied first so that TearDown only closes handles opened since the last
    // call.
    void SetUp() override {
        handles_.clear();
        // Has to come before the two lines below, because M() is whatever machine is installed at
        // that moment.
        vsim::Install(vsim::Machine::Fresh("10"));
        vsim::AddDriver(M(), vsim::NativeEnvironment(M()), kDriver, kDriverPath);
        vsim::AddPrinter(M(), "Office", kDriver);
    }
    void TearDown() override {
        // The result is not checked, since a test may have deleted the printer that a handle
        // belongs to.
        for (HANDLE h : handles_) ClosePrinter(h);
    }
    // Looked up anew at each call, so it follows an Install in the middle of a test. A reference
    // kept across an Install would still mean the previous machine.
    static vsim::Machine& M() { return vsim::Current(); }

    // For handles that TearDown is to close. A test that closes its handle itself calls
    // OpenPrinterA directly, so that the handle is not closed twice.
    HANDLE Open(const char* name, DWORD access = PRINTER_ALL_ACCESS) {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterA(const_cast<LPSTR>(name), &h, &defaults)) << name << " error " << GetLastError();
        if (h) handles_.push_back(h);
        return h;
    }

    // Reads the status as a program would, through level 2 of GetPrinterA, and not from the
    // simulator's own state.
    static DWORD Status(HANDLE h) {
        DWORD needed = 0;
        // Called without a buffer only to learn the size. The vector then has at least one byte,
        // so data() is a usable pointer even if no size came back.
        GetPrinterA(h, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed ? needed : 1);
        if (!GetPrinterA(h, 2, buffer.data(), needed, &needed)) return 0xFFFFFFFF;
        return reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->Status;
    }

    // The strings in the returned entries point into the caller's buffer. It must outlive the
    // result, and the next call with the same buffer makes the strings of the earlier result
    // invalid.
    static std::vector<JOB_INFO_1A> Jobs(HANDLE h, std::vector<BYTE>& buffer) {
        DWORD needed = 0, returned = 0;
        // Asks for the size first, as Status does, at level 1 and for at most 100 jobs from the
        // head of the queue. If the second call fails, the list comes back empty.
        EnumJobsA(h, 0, 100, 1, nullptr, 0, &needed, &returned);
        buffer.assign(needed ? needed : 1, 0);
        std::vector<JOB_INFO_1A> jobs;
        if (!EnumJobsA(h, 0, 100, 1, buffer.data(), needed, &needed, &returned)) return jobs;
        auto* info = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
        jobs.assign(info, info + returned);
        return jobs;
    }

    // Returns the new job's id, or 0 on failure. Without a data type the job becomes "RAW", as the
    // document test below shows.
    static DWORD StartDoc(HANDLE h, const char* document, const char* datatype = nullptr) {
        DOC_INFO_1A info = {const_cast<LPSTR>(document), nullptr, const_cast<LPSTR>(datatype)};
        return StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&info));
    }

    // Looks into the spooler's state without a handle, so a printer that is only marked for
    // deletion still counts as existing.
    static bool Exists(const char* name) { return M().spooler.FindPrinter(name) != nullptr; }

    std::vector<HANDLE> handles_;
};

// --- Pending deletion --------------------------------------------------------

TEST_F(SpoolerJobs, APrinterWithAJobIsMarkedAndGoesWithItsLastJob) {
    // Added straight to the queue and without a print time, so this job never starts and never
    // ends by itself. Only the JOB_CONTROL_DELETE further down can empty the queue.
    uint32_t job = M().spooler.AddJob("Office", "Report");
    HANDLE h = Open("Office");
    // DeletePrinter reports success although the printer stays: with a job in the queue it only
    // sets the mark.
    ASSERT_TRUE(DeletePrinter(h));

    // Still there, listed, reachable through its handle and a new one.
    ASSERT_TRUE(Exists("Office"));
    EXPECT_EQ(DWORD(PRINTER_STATUS_PENDING_DELETION), Status(h) & PRINTER_STATUS_PENDING_DELETION);
    EXPECT_TRUE(M().registry.Exists(vsim::PrinterKeyPath("Office")));
    // Opened after the deletion and never used to delete. Further down it shows that handles held
    // elsewhere learn of the printer's end too.
    HANDLE second = Open("Office", PRINTER_READ);
    EXPECT_NE(0u, Status(second) & PRINTER_STATUS_PENDING_DELETION);

    // No document can be added, the printer cannot be held, and its driver stays in use.
    SetLastError(0);
    // The last error is cleared before each call of this kind, so the code read afterwards must
    // come from that call.
    EXPECT_EQ(0u, StartDoc(h, "Late"));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DELETED), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DELETED), GetLastError());
    SetLastError(0);
    // A marked printer still counts as a user of its driver. The same call succeeds at the end of
    // the test, once the printer is gone.
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver)));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DRIVER_IN_USE), GetLastError());
    // Deleting again changes nothing.
    EXPECT_TRUE(DeletePrinter(h));
    ASSERT_TRUE(Exists("Office"));

    // The last job goes, and the printer with it.
    EXPECT_TRUE(SetJobA(h, job, 0, nullptr, JOB_CONTROL_DELETE));
    // The printer leaves within the call that removes its last job; no time has to pass and
    // DeletePrinter is not called again.
    EXPECT_FALSE(Exists("Office"));
    EXPECT_FALSE(M().registry.Exists(vsim::PrinterKeyPath("Office")));
    DWORD needed = 0;
    SetLastError(0);
    // A call without a buffer would fail for a living printer as well, so it is the error code
    // that proves the point here.
    EXPECT_FALSE(GetPrinterA(second, 2, nullptr, 0, &needed));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DELETED), GetLastError());
    HANDLE again = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
    // An old handle reports a deleted printer, but opening by name reports an invalid name,
    // because nothing by that name is left.
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Office"), &again, &defaults));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver)));
}

// DeletePrinter's outcome depends on two things, whether the printer is paused and whether it has
// jobs, and the table holds all four combinations. Only a paused printer with a job is refused.
TEST_F(SpoolerJobs, AHeldPrinterWithJobsIsNotDeleted) {
    struct Case {
        const char* what;
        bool paused;
        bool job;
        bool deleted;  // DeletePrinter's result
        bool gone;     // the printer left at once
    } cases[] = {
        {"held with a job", true, true, false, false},
        {"held without jobs", true, false, true, true},
        {"running with a job", false, true, true, false},
        {"running without jobs", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, since the case before may have deleted or paused the
        // printer.
        SetUp();
        if (c.job) M().spooler.AddJob("Office", "Report");
        HANDLE h = Open("Office");
        if (c.paused) {
            ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
        }
        SetLastError(0);
        EXPECT_EQ(c.deleted, DeletePrinter(h) != FALSE);
        if (!c.deleted) {
            EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        }
        EXPECT_EQ(c.gone, !Exists("Office"));
        if (!c.gone) {
            DWORD status = M().spooler.FindPrinter("Office")->status;
            // A printer that is still there carries the mark exactly when DeletePrinter succeeded:
            // "running with a job" is marked and waits, "held with a job" is left as it was.
            EXPECT_EQ(c.deleted, (status & PRINTER_STATUS_PENDING_DELETION) != 0);
        }
    }
}

// --- Jobs on the virtual clock -------------------------------------------------

TEST_F(SpoolerJobs, AJobBeingPrintedIsNotPurgedBeforeItsTimeIsOver) {
    // This job is already printing when the test begins and needs 5000 ms of virtual time, while
    // the next one only waits in the queue.
    uint32_t printing = vsim::AddPrintingJob(M(), "Office", "Poster", 5000);
    uint32_t waiting = M().spooler.AddJob("Office", "Letter");
    HANDLE h = Open("Office");

    // The removal's purge: cancel, then delete, every job; then the printer.
    for (uint32_t id : {printing, waiting}) {
        // The results are ignored on purpose: the cancel may already have taken the waiting job
        // away, and then the delete finds nothing.
        SetJobA(h, id, 0, nullptr, JOB_CONTROL_CANCEL);
        SetJobA(h, id, 0, nullptr, JOB_CONTROL_DELETE);
    }
    EXPECT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PURGE));
    ASSERT_TRUE(DeletePrinter(h));
    std::vector<BYTE> buffer;
    auto jobs = Jobs(h, buffer);
    // The waiting job went at once. The printing one stays with both flags set, and it is what
    // keeps the marked printer alive.
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(printing, jobs[0].JobId);
    EXPECT_EQ(DWORD(JOB_STATUS_PRINTING | JOB_STATUS_DELETING), jobs[0].Status);

    // Sleep moves the virtual clock instead of waiting. 4999 of 5000 ms leave the job in place,
    // and the one millisecond after that ends it and the printer with it.
    Sleep(4999);
    EXPECT_TRUE(Exists("Office"));
    EXPECT_EQ(1u, Jobs(h, buffer).size());
    Sleep(1);
    EXPECT_EQ(0u, Jobs(h, buffer).size());
    EXPECT_FALSE(Exists("Office"));
}

TEST_F(SpoolerJobs, QueuedJobsPrintOneAfterAnother) {
    vsim::AddPrintingJob(M(), "Office", "First", 1000);
    uint32_t second = M().spooler.AddJob("Office", "Second");
    // AddJob sets no print time, so it is written into the queued job here. Its 2000 ms begin when
    // the job before it is done.
    M().spooler.FindJob(*M().spooler.FindPrinter("Office"), second)->printTime = 2000;
    uint32_t stuck = M().spooler.AddJob("Office", "Stuck");  // no print time: it never starts
    HANDLE h = Open("Office");
    std::vector<BYTE> buffer;

    // Waits add up: the checks fall at 999, 1000, 2999, 3000 and 103000 ms. "First" prints until
    // 1000 and "Second" from 1000 to 3000; "Stuck" then heads the queue with status 0 however long
    // the clock runs.
    struct Step {
        DWORD wait;
        size_t jobs;
        uint32_t head;
        DWORD headStatus;
    } steps[] = {
        {999, 3, 0, JOB_STATUS_PRINTING},
        {1, 2, second, JOB_STATUS_PRINTING},
        {1999, 2, second, JOB_STATUS_PRINTING},
        {1, 1, stuck, 0},
        {100000, 1, stuck, 0},
    };
    for (const Step& s : steps) {
        Sleep(s.wait);
        auto jobs = Jobs(h, buffer);
        ASSERT_EQ(s.jobs, jobs.size()) << "after " << s.wait;
        // A head of 0 means that the id is not compared, as in the first step, where the id of
        // "First" was not kept.
        if (s.head) {
            EXPECT_EQ(s.head, jobs[0].JobId);
        }
        EXPECT_EQ(s.headStatus, jobs[0].Status);
    }
}

TEST_F(SpoolerJobs, AHeldPrinterStartsNoJobButFinishesThePrintingOne) {
    vsim::AddPrintingJob(M(), "Office", "First", 1000);
    uint32_t second = M().spooler.AddJob("Office", "Second");
    M().spooler.FindJob(*M().spooler.FindPrinter("Office"), second)->printTime = 1000;
    HANDLE h = Open("Office");
    ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    std::vector<BYTE> buffer;
    // Far longer than both jobs need together. "First" finishes although the printer is paused,
    // and "Second" is still waiting with status 0.
    Sleep(5000);
    auto jobs = Jobs(h, buffer);
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(second, jobs[0].JobId);
    EXPECT_EQ(0u, jobs[0].Status);

    ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_RESUME));
    // Resuming lets the waiting job start. The time spent paused does not count toward it: its
    // 1000 ms run from here.
    EXPECT_EQ(DWORD(JOB_STATUS_PRINTING), Jobs(h, buffer).at(0).Status);
    Sleep(1000);
    EXPECT_EQ(0u, Jobs(h, buffer).size());
}

// --- Documents ---------------------------------------------------------------

TEST_F(SpoolerJobs, ADocumentIsSpooledAndThenWaits) {
    // Read access is enough to send a document; the tests that pause, purge or delete use full
    // access.
    HANDLE h = Open("Office", PRINTER_READ);
    DWORD id = StartDoc(h, "Memo");
    ASSERT_NE(0u, id) << GetLastError();
    ASSERT_TRUE(StartPagePrinter(h));
    DWORD written = 0;
    char data[] = "page one";
    EXPECT_TRUE(WritePrinter(h, data, sizeof data, &written));
    // sizeof includes the terminating zero, so 9 bytes are written for the 8 letters and spaces of
    // "page one".
    EXPECT_EQ(DWORD(sizeof data), written);
    EXPECT_TRUE(EndPagePrinter(h));
    // A second page without data. It counts as a page, so the total becomes 2, but adds nothing to
    // the job's size, which stays 9.
    ASSERT_TRUE(StartPagePrinter(h));
    EXPECT_TRUE(EndPagePrinter(h));

    std::vector<BYTE> buffer;
    auto jobs = Jobs(h, buffer);
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(id, jobs[0].JobId);
    EXPECT_STREQ("Memo", jobs[0].pDocument);
    EXPECT_STREQ("RAW", jobs[0].pDatatype);
    // The job is listed from StartDocPrinter on, and it keeps the spooling status until
    // EndDocPrinter.
    EXPECT_EQ(DWORD(JOB_STATUS_SPOOLING), jobs[0].Status);
    EXPECT_EQ(2u, jobs[0].TotalPages);
    EXPECT_EQ(sizeof data, M().spooler.FindPrinter("Office")->jobs.at(0).size);

    ASSERT_TRUE(EndDocPrinter(h));
    jobs = Jobs(h, buffer);
    ASSERT_EQ(1u, jobs.size());
    // Status 0 means waiting. No print time was set, so the job does not go on to printing.
    EXPECT_EQ(0u, jobs[0].Status);
    // The handle may start the next document.
    EXPECT_NE(0u, StartDoc(h, "Second memo"));
}

// All cases share one handle and run in the order of the table, which matters: the first six need
// a handle without a document, the seventh opens one, and the eighth fails only because that one
// is still open.
TEST_F(SpoolerJobs, DocumentCallsInTheWrongStateFail) {
    HANDLE h = Open("Office", PRINTER_READ);
    DWORD written = 0;
    char byte = 'x';
    DOC_INFO_1A info = {const_cast<LPSTR>("Memo"), nullptr, nullptr};
    const struct {
        const char* what;
        // The lambdas capture nothing and so convert to a plain function pointer. One signature
        // serves all the calls, and each lambda uses only the arguments it needs.
        BOOL (*call)(HANDLE, DOC_INFO_1A*, DWORD*, char*);
        // 0 marks the case that is expected to succeed.
        DWORD error;
    } cases[] = {
        {"write without a document",
         [](HANDLE p, DOC_INFO_1A*, DWORD* n, char* b) { return WritePrinter(p, b, 1, n); }, ERROR_SPL_NO_STARTDOC},
        {"page without a document", [](HANDLE p, DOC_INFO_1A*, DWORD*, char*) { return StartPagePrinter(p); },
         ERROR_SPL_NO_STARTDOC},
        {"end without a document", [](HANDLE p, DOC_INFO_1A*, DWORD*, char*) { return EndDocPrinter(p); },
         ERROR_SPL_NO_STARTDOC},
        {"level 2",
         [](HANDLE p, DOC_INFO_1A* d, DWORD*, char*) {
             // StartDocPrinterA returns a job id and not a BOOL, so the id is reduced to whether
             // there is one.
             return BOOL(StartDocPrinterA(p, 2, reinterpret_cast<LPBYTE>(d)) != 0);
         },
         ERROR_INVALID_LEVEL},
        {"no document information",
         [](HANDLE p, DOC_INFO_1A*, DWORD*, char*) { return BOOL(StartDocPrinterA(p, 1, nullptr) != 0); },
         ERROR_INVALID_PARAMETER},
        {"a data type the processor does not take",
         [](HANDLE p, DOC_INFO_1A*, DWORD*, char*) { return BOOL(StartDoc(p, "Memo", "VUINST") != 0); },
         ERROR_INVALID_DATATYPE},
        {"first document",
         [](HANDLE p, DOC_INFO_1A* d, DWORD*, char*) {
             return BOOL(StartDocPrinterA(p, 1, reinterpret_cast<LPBYTE>(d)) != 0);
         },
         0},
        {"second document on the same handle",
         [](HANDLE p, DOC_INFO_1A* d, DWORD*, char*) {
             return BOOL(StartDocPrinterA(p, 1, reinterpret_cast<LPBYTE>(d)) != 0);
         },
         ERROR_INVALID_PRINTER_STATE},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.error == 0, c.call(h, &info, &written, &byte) != FALSE) << c.what;
        if (c.error) {
            EXPECT_EQ(c.error, GetLastError()) << c.what;
        }
    }
    // Only "first document" added a job; the refused calls left nothing in the queue.
    EXPECT_EQ(1u, M().spooler.FindPrinter("Office")->jobs.size());
}

// While a writer still has its document open, cancel, delete and purge only mark the job. It
// leaves the queue when the writer ends the document or closes the handle.
TEST_F(SpoolerJobs, ACancelledDocumentGoesWhenItsWriterEndsIt) {
    struct Case {
        const char* what;
        // 0 stands for purging the whole printer instead of sending a command to the one job.
        DWORD command;
        bool byClose;  // ended by ClosePrinter instead of EndDocPrinter
    } cases[] = {
        {"cancelled, ended", JOB_CONTROL_CANCEL, false},
        {"deleted, ended", JOB_CONTROL_DELETE, false},
        {"purged, closed", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        // Not opened through Open, because the last case closes the handle itself. In the other
        // cases it is added to the list afterwards, for TearDown to close.
        HANDLE writer = nullptr;
        ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &writer, &defaults));
        DWORD id = StartDoc(writer, "Memo");
        ASSERT_NE(0u, id);
        if (c.command)
            EXPECT_TRUE(SetJobA(writer, id, 0, nullptr, c.command));
        else
            EXPECT_TRUE(SetPrinterA(writer, 0, nullptr, PRINTER_CONTROL_PURGE));
        // Still one job, now spooling and deleting at once.
        ASSERT_EQ(1u, M().spooler.FindPrinter("Office")->jobs.size());
        EXPECT_EQ(uint32_t(JOB_STATUS_SPOOLING | JOB_STATUS_DELETING), M().spooler.FindPrinter("Office")->jobs[0].status);
        if (c.byClose) {
            // Closing the handle ends the open document, so EndDocPrinter is not needed for the
            // marked job to go.
            EXPECT_TRUE(ClosePrinter(writer));
        } else {
            EXPECT_TRUE(EndDocPrinter(writer));
            handles_.push_back(writer);
        }
        EXPECT_TRUE(M().spooler.FindPrinter("Office")->jobs.empty());
    }
}

// --- Machine files -------------------------------------------------------------

TEST_F(SpoolerJobs, AMachineFileDescribesAPrintingJobAndItsTime) {
    // Status 16 is JOB_STATUS_PRINTING. The description gives a print time but no start, so
    // loading takes the machine's tick count, 50000, as the start.
    auto loaded = vsim::Machine::FromJson(nlohmann::json::parse(R"({
        "system": {"tickCount": 50000},
        "spooler": {"printers": {"Office": {"driver": "Velmora Laser 5",
            "jobs": [{"id": 4, "document": "Poster", "status": 16, "printTime": 3000}]}}}})"));
    const vsim::PrintJob& job = loaded->spooler.FindPrinter("Office")->jobs.at(0);
    EXPECT_EQ(3000u, job.printTime);
    // Must hold before the value is read on the next line.
    ASSERT_TRUE(job.printStart.has_value());
    EXPECT_EQ(loaded->system.tickCount, *job.printStart);

    // Saved and loaded again it keeps its start.
    nlohmann::json saved = loaded->ToJson();
    EXPECT_EQ(3000u, saved["spooler"]["printers"]["Office"]["jobs"][0]["printTime"].get<uint32_t>());
    auto again = vsim::Machine::FromJson(saved);
    // Two machines without a difference show that the start survives a round trip through JSON.
    EXPECT_TRUE(vsim::Diff(*loaded, *again).empty());

    // What a deletion leaves in the diff: the mark first, the printer when the job is done.
    vsim::Install(vsim::Machine::FromJson(saved));
    // A second machine from the same text stays untouched as the side to compare with, while the
    // calls change the installed one.
    auto before = vsim::Machine::FromJson(saved);
    HANDLE h = Open("Office");
    ASSERT_TRUE(DeletePrinter(h));
    auto lines = vsim::Diff(*before, M());
    ASSERT_EQ(1u, lines.size());
    // 4 is PRINTER_STATUS_PENDING_DELETION. The mark is the only difference so far, because the
    // job is still printing.
    EXPECT_EQ("~ spooler.printers.Office.status: 0 -> 4", lines[0]);
    // The clock has not moved since the job's start, so its full 3000 ms have to pass.
    Sleep(3000);
    std::vector<BYTE> buffer;
    Jobs(h, buffer);
    lines = vsim::Diff(*before, M());
    // Looks for this one line among the others, since the diff need not consist of it alone.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "- spooler.printers.Office"));
}

}  // namespace
