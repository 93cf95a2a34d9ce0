// The simulated print spooler: printers built into the machine and seen through the
// spooler calls, their data, jobs and registry traces, drivers in use, print-processor
// switches, an unavailable spooler, the 9x rules and the JSON form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "support/sim_fixtures.h"

namespace {

using fixtures::kDriverPath;

// Fixture for the simulated spooler. Each test starts on a fresh machine of version "10" and may
// install another. The tests change the model directly through M() and the vsim helpers, then look
// at it through the Win32 spooler calls, or go the other way and check the model and its registry
// after a call. Enum and Level2 share one result buffer, so their pointers last only until the
// next call of either; handles from Open are kept for closing.
class SimSpooler : public ::testing::Test {
protected:
    void SetUp() override { Install("10"); }
    // The results of ClosePrinter are ignored on purpose of the list: it can hold handles whose
    // printer a test deleted or whose spooler it stopped or restarted.
    void TearDown() override {
        for (HANDLE h : handles_) ClosePrinter(h);
    }
    // Handles are closed before the machine is replaced, so that they go back to the machine that
    // issued them. References taken earlier from M() or Printer() belong to the old machine and
    // must be fetched again afterwards.
    void Install(const std::string& version) {
        for (HANDLE h : handles_) ClosePrinter(h);
        handles_.clear();
        vsim::Install(vsim::FreshMachine(version));
    }
    vsim::Machine& M() { return vsim::Current(); }

    // Adds the driver (for the machine's own environment) and the printer.
    vsim::Printer& Printer(const std::string& name, const std::string& driver = "Velmora Laser 5") {
        fixtures::EnsureDriver(M(), driver);
        return vsim::AddPrinter(M(), name, driver, "LPT1:");
    }

    // A refused open is recorded as a test failure but does not stop the test: the null handle is
    // returned and not stored. Callers need not close what they get, which allows calls such as
    // DeletePrinter(Open(...)).
    HANDLE Open(const std::string& name, DWORD access = PRINTER_READ) {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterA(const_cast<LPSTR>(name.c_str()), &h, &defaults))
            << name << " error " << GetLastError();
        if (h) handles_.push_back(h);
        return h;
    }

    // EnumPrintersA with the two-call protocol; the buffer stays alive in buffer_.
    template <class T>
    std::vector<T*> Enum(DWORD flags, DWORD level) {
        // The size query is itself an expectation: it must fail with ERROR_INSUFFICIENT_BUFFER.
        // Use this helper only where at least one printer matches the flags, because an empty
        // enumeration has nothing that could fail to fit.
        DWORD needed = 0, returned = 0;
        EXPECT_FALSE(EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        // Refilling the shared buffer invalidates the pointers of every earlier Enum or Level2
        // result.
        buffer_.assign(needed, 0);
        EXPECT_TRUE(EnumPrintersA(flags, nullptr, level, buffer_.data(), needed, &needed, &returned));
        std::vector<T*> out;
        // The records stand as an array at the start of the buffer, so entry i is found by plain
        // pointer arithmetic on T. T must therefore be the structure that belongs to the level
        // passed in.
        for (DWORD i = 0; i < returned; ++i) out.push_back(reinterpret_cast<T*>(buffer_.data()) + i);
        return out;
    }

    // Same two calls as Enum, for one printer. The result points into buffer_ and may be edited in
    // place, which is how the SetPrinterA tests build their input; another Enum or Level2 call
    // ends its life.
    PRINTER_INFO_2A* Level2(HANDLE h) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
        EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        buffer_.assign(needed, 0);
        EXPECT_TRUE(GetPrinterA(h, 2, buffer_.data(), needed, &needed)) << GetLastError();
        return reinterpret_cast<PRINTER_INFO_2A*>(buffer_.data());
    }

    // Tests the half-open range from the first byte of buffer_ to one past its last. Only the
    // start of the string is checked, not where it ends.
    bool InBuffer(const char* p) const {
        return p >= reinterpret_cast<const char*>(buffer_.data()) &&
               p < reinterpret_cast<const char*>(buffer_.data()) + buffer_.size();
    }

    // Backing store of the last Enum or Level2 result, including the strings its records point to.
    std::vector<BYTE> buffer_;
    // Handles still to be closed by Install or TearDown; tests that obtain one without Open may
    // add it here.
    std::vector<HANDLE> handles_;
};

// --- Inventory -------------------------------------------------------------

TEST_F(SimSpooler, EnumeratesLocalPrintersThenConnectionsWithTheirDetails) {
    // "Zeta" is added before "Alpha", so the expected order below shows sorting by name and not
    // order of creation. The connection follows the local printers whatever its name.
    Printer("Zeta");
    Printer("Alpha", "Other Driver");
    vsim::AddConnection(M(), "PRINTSRV", "Shared Laser", "Velmora Laser 5");

    // At level 4 the server name tells the two kinds apart: null for a local printer, "\\PRINTSRV"
    // for the connection, in step with the LOCAL and NETWORK attributes.
    auto level4 = Enum<PRINTER_INFO_4A>(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4);
    ASSERT_EQ(3u, level4.size());
    EXPECT_STREQ("Alpha", level4[0]->pPrinterName);
    EXPECT_STREQ("Zeta", level4[1]->pPrinterName);
    EXPECT_STREQ("\\\\PRINTSRV\\Shared Laser", level4[2]->pPrinterName);
    EXPECT_EQ(nullptr, level4[0]->pServerName);
    EXPECT_STREQ("\\\\PRINTSRV", level4[2]->pServerName);
    EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_LOCAL), level4[0]->Attributes);
    EXPECT_EQ(DWORD(PRINTER_ATTRIBUTE_NETWORK), level4[2]->Attributes);

    // This call refills buffer_, so the level4 pointers must not be read from here on.
    EXPECT_EQ(2u, Enum<PRINTER_INFO_2A>(PRINTER_ENUM_LOCAL, 2).size());
    auto level2 = Enum<PRINTER_INFO_2A>(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 2);
    ASSERT_EQ(3u, level2.size());
    EXPECT_STREQ("Other Driver", level2[0]->pDriverName);
    EXPECT_STREQ("winprint", level2[0]->pPrintProcessor);
    EXPECT_STREQ("RAW", level2[0]->pDatatype);
    EXPECT_STREQ("LPT1:", level2[0]->pPortName);
    // The strings must lie in the caller's buffer. A pointer into the model's own strings would
    // pass the text comparisons above and yet dangle as soon as the printer changed.
    for (auto* p : level2)
        for (const char* text : {p->pPrinterName, p->pDriverName, p->pPortName, p->pPrintProcessor, p->pDatatype})
            EXPECT_TRUE(InBuffer(text));

    auto level5 = Enum<PRINTER_INFO_5A>(PRINTER_ENUM_LOCAL, 5);
    ASSERT_EQ(2u, level5.size());
    EXPECT_STREQ("LPT1:", level5[1]->pPortName);
}

TEST_F(SimSpooler, ShortBuffersReportTheSizeAndWriteNothing) {
    Printer("Office");
    HANDLE h = Open("Office");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    // The size has to cover more than the structure, since the strings it points to travel in the
    // same buffer.
    ASSERT_GT(needed, DWORD(sizeof(PRINTER_INFO_2A)));
    // Filled with 0xAB so that any byte written by the failing call shows. The buffer is full size
    // but is declared one byte too short, which tests the exact limit.
    std::vector<BYTE> shortBuffer(needed, 0xAB);
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, shortBuffer.data(), needed - 1, &again));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, again);
    for (BYTE b : shortBuffer) ASSERT_EQ(0xAB, b);

    // Starts at 7 so that the zero expected below proves the failing call set the count and did
    // not just leave it alone.
    DWORD returned = 7;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, shortBuffer.data(), 4, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0u, returned);
}

TEST_F(SimSpooler, TheDefaultAttributeIsReportedOnWindows9xOnly) {
    for (const char* version : {"10", "98"}) {
        SCOPED_TRACE(version);
        Install(version);
        Printer("Office");
        Printer("Office 2");
        // The entry has the form name,driver,port. Writing it directly makes "Office" the default
        // on both versions, so the only difference left is whether the attribute reports it.
        WriteProfileStringA("windows", "device", "Office,winspool,LPT1:");
        auto printers = Enum<PRINTER_INFO_2A>(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 2);
        ASSERT_EQ(2u, printers.size());
        bool nt = std::string(version) == "10";
        // "Office" sorts before "Office 2" and is entry 0. On "10" the bit must be clear even for
        // the default printer; on "98" it is set for that printer alone.
        EXPECT_EQ(nt ? 0u : DWORD(PRINTER_ATTRIBUTE_DEFAULT), printers[0]->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
        EXPECT_EQ(0u, printers[1]->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    }
}

TEST_F(SimSpooler, OpensPrintersByTheirNamesOnly) {
    Printer("Office");
    vsim::AddConnection(M(), "PRINTSRV", "Shared", "Velmora Laser 5");
    // Accepted forms: the name in any case, a local printer behind this machine's own computer
    // name, and a connection by its full \\server\share name.
    for (const char* name : {"office", "\\\\DESKTOP-VUINST\\Office", "\\\\printsrv\\shared"}) Open(name);
    // Refused forms: a mere prefix, a local printer's name behind a foreign server, an unknown
    // printer on this machine, and a connection's share name without its server.
    for (const char* name : {"Offic", "\\\\PRINTSRV\\Office", "\\\\DESKTOP-VUINST\\Missing", "Shared"}) {
        HANDLE h = nullptr;
        // Cleared in each round, as the error of the previous name would otherwise satisfy the
        // check below.
        SetLastError(0);
        EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>(name), &h, nullptr)) << name;
        EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError()) << name;
    }
}

TEST_F(SimSpooler, AdministeringNeedsAnAdministratorOnNt) {
    Printer("Office");
    // The token is swapped after the printer exists. It then denies PRINTER_ALL_ACCESS, while the
    // open for reading below still succeeds, so the refusal comes from the access asked for and
    // not from the printer.
    M().system.token = vsim::TokenPreset("filtered-admin");
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Office"), &h, &all));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    Open("Office", PRINTER_READ);

    Install("98");
    Printer("Office");
    // Windows 9x has no printer security: a read handle may delete the printer.
    M().system.token = vsim::TokenPreset("user");
    EXPECT_TRUE(DeletePrinter(Open("Office", PRINTER_READ)));
}

// --- Printer data ----------------------------------------------------------

TEST_F(SimSpooler, PrinterDataLivesInThePrintersRegistryKey) {
    Printer("Office");
    vsim::SetPrinterDataString(M(), "Office", "VelmoraDriver0N", "1");
    // What the helper stored as printer data must appear in the registry, and the SetPrinterDataA
    // call further down is checked against the same key: the two views share one store.
    EXPECT_EQ("1", M().registry.GetString(vsim::PrinterDataKeyPath("Office"), "VelmoraDriver0N"));

    HANDLE h = Open("Office");
    BYTE data[256];
    DWORD type = 0, needed = 0;
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataA(h, const_cast<LPSTR>("VelmoraDriver0N"), &type, data,
                                                    sizeof data, &needed));
    EXPECT_EQ(DWORD(REG_SZ), type);
    // Two bytes: the character "1" and its terminating null.
    EXPECT_EQ(2u, needed);
    EXPECT_STREQ("1", reinterpret_cast<char*>(data));
    // The printer data calls return their error code directly and not through GetLastError. With
    // room for one byte of two, the call still reports the full size of 2.
    EXPECT_EQ(DWORD(ERROR_MORE_DATA),
              GetPrinterDataA(h, const_cast<LPSTR>("VelmoraDriver0N"), &type, data, 1, &needed));
    EXPECT_EQ(2u, needed);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND),
              GetPrinterDataA(h, const_cast<LPSTR>("GuisePrinter"), &type, data, sizeof data, &needed));

    // Writing needs the right to administer the printer.
    DWORD model = 15;
    // h was opened with PRINTER_READ only, so the same write that succeeds through the admin
    // handle below is refused here.
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), SetPrinterDataA(h, const_cast<LPSTR>("ModelName"), REG_DWORD,
                                                          reinterpret_cast<LPBYTE>(&model), sizeof model));
    HANDLE admin = Open("Office", PRINTER_ALL_ACCESS);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataA(admin, const_cast<LPSTR>("ModelName"), REG_DWORD,
                                                    reinterpret_cast<LPBYTE>(&model), sizeof model));
    uint32_t regType = 0;
    std::string bytes;
    ASSERT_TRUE(M().registry.GetRaw(vsim::PrinterDataKeyPath("Office"), "ModelName", &regType, &bytes));
    EXPECT_EQ(uint32_t(REG_DWORD), regType);
    // 15 is 0x0f, stored as four little-endian bytes. The length 4 is given because the literal
    // contains nulls and would otherwise be cut after the first byte.
    EXPECT_EQ(std::string("\x0f\0\0\0", 4), bytes);
}

TEST_F(SimSpooler, AConnectionKeepsItsDataWithTheServer) {
    vsim::AddConnection(M(), "PRINTSRV", "Shared", "Velmora Laser 5");
    vsim::SetPrinterDataString(M(), "\\\\PRINTSRV\\Shared", "GuisePrinter", "Office");
    // A connection must leave no trace under the local printers' keys; its key is kept per server
    // and share.
    EXPECT_FALSE(M().registry.Exists(vsim::PrinterKeyPath("Shared")));
    EXPECT_TRUE(M().registry.Exists(vsim::ConnectionKeyPath("PRINTSRV", "Shared")));
    char data[64];
    DWORD needed = 0;
    // The type pointer is null here: a caller that does not want the value's type may leave it
    // out.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetPrinterDataA(Open("\\\\PRINTSRV\\Shared"), const_cast<LPSTR>("GuisePrinter"),
                                                    nullptr, reinterpret_cast<LPBYTE>(data), sizeof data, &needed));
    EXPECT_STREQ("Office", data);

    // Deleting by a differently cased name must still find the connection. The second delete then
    // fails as for an unknown name, which shows that the first one took effect.
    EXPECT_TRUE(DeletePrinterConnectionA(const_cast<LPSTR>("\\\\printsrv\\SHARED")));
    EXPECT_EQ(nullptr, M().spooler.FindPrinter("\\\\PRINTSRV\\Shared"));
    EXPECT_FALSE(M().registry.Exists(vsim::ConnectionKeyPath("PRINTSRV", "Shared")));
    EXPECT_FALSE(DeletePrinterConnectionA(const_cast<LPSTR>("\\\\PRINTSRV\\Shared")));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
}

TEST_F(SimSpooler, ConnectionsAreMadeToPrintersThatServersShare) {
    // This describes a printer the server shares and makes no connection yet.
    // AddPrinterConnectionA can connect only to such entries, hence the refusal for "Other".
    M().spooler.AddNetworkPrinter("PRINTSRV", "Shared", "Velmora Laser 5").comment = "2nd floor";
    EXPECT_FALSE(AddPrinterConnectionA(const_cast<LPSTR>("\\\\PRINTSRV\\Other")));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
    ASSERT_TRUE(AddPrinterConnectionA(const_cast<LPSTR>("\\\\printsrv\\shared")));
    const vsim::Printer* p = M().spooler.FindPrinter("\\\\PRINTSRV\\Shared");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("Velmora Laser 5", p->driver);
    // Driver and comment are not passed to the call, so they can only have come from the server's
    // printer.
    EXPECT_EQ("2nd floor", p->comment);
    EXPECT_TRUE(M().registry.Exists(vsim::ConnectionKeyPath("PRINTSRV", "Shared")));
    PRINTER_INFO_2A* info = Level2(Open("\\\\PRINTSRV\\Shared"));
    EXPECT_STREQ("\\\\PRINTSRV", info->pServerName);
    EXPECT_NE(0u, info->Attributes & PRINTER_ATTRIBUTE_NETWORK);
}

// --- Jobs and deletion -----------------------------------------------------

TEST_F(SimSpooler, JobsAreListedCancelledAndDeleted) {
    Printer("Office");
    uint32_t first = M().spooler.AddJob("Office", "Report");
    uint32_t printing = M().spooler.AddJob("Office", "Poster", JOB_STATUS_PRINTING);
    M().spooler.AddJob("Office", "Letter");
    HANDLE h = Open("Office", PRINTER_ALL_ACCESS);

    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumJobsA(h, 0, 100, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // Sized for all three jobs, which leaves enough room for the second listing of a single job.
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumJobsA(h, 0, 100, 1, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(3u, returned);
    auto* jobs = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
    EXPECT_EQ(first, jobs[0].JobId);
    EXPECT_STREQ("Report", jobs[0].pDocument);
    EXPECT_STREQ("Office", jobs[0].pPrinterName);
    EXPECT_EQ(3u, jobs[2].Position);
    // The first-job argument is a zero-based position, not a job id: starting at 1 with a count of
    // 1 skips "Report" and gives "Poster". The buffer is overwritten, so jobs[0] now means that
    // job.
    ASSERT_TRUE(EnumJobsA(h, 1, 1, 1, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(1u, returned);
    EXPECT_EQ(printing, jobs[0].JobId);

    // Cancelling removes a waiting job at once, so the delete that follows finds none.
    EXPECT_TRUE(SetJobA(h, first, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_FALSE(SetJobA(h, first, 0, nullptr, JOB_CONTROL_DELETE));
    // The job id no longer names a job, and that is reported as an invalid parameter.
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // A job that is printing is only marked.
    EXPECT_TRUE(SetJobA(h, printing, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_TRUE(SetJobA(h, printing, 0, nullptr, JOB_CONTROL_DELETE));
    // Three jobs less the cancelled "Report" leaves "Poster" and "Letter". "Poster" moves to index
    // 0 and carries the deleting bit next to its printing bit.
    ASSERT_EQ(2u, M().spooler.FindPrinter("Office")->jobs.size());
    EXPECT_EQ(uint32_t(JOB_STATUS_PRINTING | JOB_STATUS_DELETING), M().spooler.FindPrinter("Office")->jobs[0].status);
}

// A printer with jobs is only marked for deletion (spooler_jobs_test.cpp).
TEST_F(SimSpooler, DeletePrinterWithoutJobsNeedsDeleteAccessAndTakesTheKey) {
    Printer("Office");
    vsim::SetPrinterDataString(M(), "Office", "UniqueID", "{1234}");

    // The printer is still there after this refusal, which the ASSERT below secures before the
    // real deletion is tried.
    EXPECT_FALSE(DeletePrinter(Open("Office", PRINTER_READ)));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    ASSERT_NE(nullptr, M().spooler.FindPrinter("Office"));

    HANDLE h = Open("Office", PRINTER_ALL_ACCESS);
    EXPECT_TRUE(DeletePrinter(h));
    EXPECT_EQ(nullptr, M().spooler.FindPrinter("Office"));
    EXPECT_FALSE(M().registry.Exists(vsim::PrinterKeyPath("Office")));
    // Only the printer's own key goes; the parent key that holds all printers has to survive the
    // removal of the last one.
    EXPECT_TRUE(M().registry.Exists("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers"));
    DWORD needed = 0;
    // Deleting does not close the handle. It stays bound to the deleted printer, and calls on it
    // report ERROR_PRINTER_DELETED, not an invalid handle.
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DELETED), GetLastError());
    EXPECT_FALSE(DeletePrinter(h));
    // A printer of the same name later is another printer for the old handle.
    Printer("Office");
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DELETED), GetLastError());
}

// --- An unavailable spooler ------------------------------------------------

TEST_F(SimSpooler, EveryCallFailsWith1722WhenTheSpoolerIsDownOrHung) {
    // The two ways a spooler can be out of reach: its service is stopped, or it has been told not
    // to answer while the service state is left alone. Callers must see the same error for both.
    // The lambdas capture nothing, so they convert to the plain function pointer.
    struct Condition {
        const char* name;
        void (*apply)(vsim::Machine&);
    } conditions[] = {
        {"service stopped", [](vsim::Machine& m) { m.services.SetState("Spooler", vsim::kServiceStopped); }},
        {"not answering", [](vsim::Machine& m) { m.spooler.SetAnswering(false); }},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.name);
        // A new machine for each condition, since the one before was left with a dead spooler.
        Install("10");
        Printer("Office");
        // Opened while the spooler still works, so that the calls on an existing handle can be
        // tested as well as those that need none.
        HANDLE open = Open("Office");
        c.apply(M());

        // Non-zero start values show that the failing enumeration clears both counters.
        DWORD needed = 99, returned = 99;
        SetLastError(0);
        // 6 is PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, that is 2 | 4.
        EXPECT_FALSE(EnumPrintersA(6, nullptr, 4, nullptr, 0, &needed, &returned));
        EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
        EXPECT_EQ(0u, needed);
        EXPECT_EQ(0u, returned);

        HANDLE h = nullptr;
        SetLastError(0);
        EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Office"), &h, nullptr));
        EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
        BYTE buffer[MAX_PATH];
        SetLastError(0);
        EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed));
        EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
        SetLastError(0);
        EXPECT_FALSE(GetPrinterA(open, 2, nullptr, 0, &needed));
        EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
        // Here the error is the return value, so GetLastError plays no part.
        EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE),
                  GetPrinterDataA(open, const_cast<LPSTR>("x"), nullptr, buffer, sizeof buffer, &needed));
    }
}

TEST_F(SimSpooler, HandlesFromBeforeASpoolerRestartAreStale) {
    Printer("Office");
    HANDLE before = Open("Office");
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE spooler = OpenServiceA(manager, "Spooler", SERVICE_STOP | SERVICE_START);
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    // Stopping takes the service's own stop time. Starting it before that has passed would meet a
    // service that is not yet stopped; the second Sleep likewise waits until it is running again.
    Sleep(M().services.Find("Spooler")->stopTimeMs);
    ASSERT_TRUE(StartServiceA(spooler, 0, nullptr));
    Sleep(M().services.Find("Spooler")->startTimeMs);
    CloseServiceHandle(spooler);
    CloseServiceHandle(manager);

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(before, 2, nullptr, 0, &needed));
    // A handle from the earlier run is plainly invalid, unlike the unavailable-server error while
    // the spooler is down. The printer itself survives the restart, as the fresh handle shows.
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_NE(nullptr, Level2(Open("Office")));
}

// --- Drivers ---------------------------------------------------------------

TEST_F(SimSpooler, ADriverInUseStaysUntilItsLastPrinterGoes) {
    Printer("Office");
    // The same driver name in a second environment, so that the checks below can tell use in one
    // environment from use in another.
    vsim::AddDriver(M(), "Windows NT x86", "Velmora Laser 5", "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\V.DLL");
    HANDLE h = Open("Office", PRINTER_ALL_ACCESS);

    BYTE buffer[1024];
    DWORD needed = 0;
    // A null environment stands for the machine's own, here "Windows x64", although the x86 driver
    // of the same name is installed too.
    ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, buffer, sizeof buffer, &needed));
    EXPECT_STREQ(kDriverPath, reinterpret_cast<DRIVER_INFO_2A*>(buffer)->pDriverPath);
    EXPECT_STREQ("Windows x64", reinterpret_cast<DRIVER_INFO_2A*>(buffer)->pEnvironment);
    EXPECT_FALSE(GetPrinterDriverA(h, const_cast<LPSTR>("Windows 4.0"), 2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());

    LPSTR name = const_cast<LPSTR>("Velmora Laser 5");
    // "Office" uses the driver in the native environment, which the null environment selects, so
    // the delete is refused.
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_EQ(DWORD(ERROR_PRINTER_DRIVER_IN_USE), GetLastError());
    // The 32-bit driver is kept for clients only; no printer here uses it.
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, const_cast<LPSTR>("Windows NT x86"), name));
    EXPECT_FALSE(M().registry.Exists(
        "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\"
        "Velmora Laser 5"));

    // Removing the last printer does not take the driver along: its key is still there, and a
    // separate delete, no longer blocked, is needed to remove it.
    ASSERT_TRUE(DeletePrinter(h));
    std::string key = vsim::DriverKeyPath(M(), "Windows x64", "Velmora Laser 5", 3);
    EXPECT_TRUE(M().registry.Exists(key));
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_FALSE(M().registry.Exists(key));
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
}

TEST_F(SimSpooler, AddedDriversAreEnumeratedPerEnvironment) {
    DRIVER_INFO_3A info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>("Velmora Laser 5");
    info.pEnvironment = const_cast<LPSTR>("Windows NT x86");
    info.pDriverPath = const_cast<LPSTR>("C:\\source\\VLASER.DLL");
    info.pDataFile = const_cast<LPSTR>("VLASER.PPD");
    info.pConfigFile = const_cast<LPSTR>("VLASERUI.DLL");
    // A list of strings, each ended by a null, with one more null to close it. The literal's
    // implicit terminator supplies that last one.
    info.pDependentFiles = const_cast<LPSTR>("VRES.DLL\0VHELP.HLP\0");
    ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES));

    DWORD needed = 0, returned = 0;
    // With no driver in the native environment the call succeeds even with a null buffer and needs
    // 0 bytes. The x86 driver just added must not show up here.
    EXPECT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(0u, needed);
    LPSTR x86 = const_cast<LPSTR>("Windows NT x86");
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, x86, 3, nullptr, 0, &needed, &returned));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, x86, 3, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(1u, returned);
    auto* d = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
    // The source directory is dropped: "C:\source\VLASER.DLL" and the bare file names all come
    // back with the directory of the x86 environment and version 3.
    EXPECT_STREQ("C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VLASER.DLL", d->pDriverPath);
    EXPECT_STREQ("C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VLASER.PPD", d->pDataFile);
    // The comparison stops at the first null, so this checks the first file of the list only.
    EXPECT_STREQ("C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VRES.DLL", d->pDependentFiles);
    EXPECT_EQ(nullptr, d->pMonitorName);
    EXPECT_TRUE(M().registry.Exists(vsim::DriverKeyPath(M(), "Windows NT x86", "Velmora Laser 5", 3)));

    // "all" asks for every environment at once. The buffer sized for the level 3 record is reused,
    // since a level 1 record carries only the name.
    EXPECT_TRUE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("all"), 1, buffer.data(), DWORD(buffer.size()),
                                    &needed, &returned));
    EXPECT_EQ(1u, returned);
}

// --- Print processors and monitors -----------------------------------------

TEST_F(SimSpooler, SetPrinterSwitchesThePrintProcessor) {
    Printer("Office");
    LPSTR path = const_cast<LPSTR>("vproc.dll");
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, path, const_cast<LPSTR>("VPROC"))) << GetLastError();
    // The name differs only in case from the one just added, and that already counts as a
    // duplicate.
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, path, const_cast<LPSTR>("vproc")));
    EXPECT_EQ(DWORD(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED), GetLastError());
    EXPECT_EQ("vproc.dll", M().registry.GetString(vsim::PrintProcessorKeyPath("Windows x64", "VPROC"), "Driver"));
    // Set in the model directly, which bypasses the checks of SetPrinterA tested below. While the
    // printer refers to the processor, it cannot be deleted.
    M().spooler.FindPrinter("Office")->printProcessor = "VPROC";
    M().spooler.FindPrinter("Office")->datatype = "VRAW";
    LPSTR vproc = const_cast<LPSTR>("VPROC");
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, vproc));
    EXPECT_EQ(DWORD(ERROR_CAN_NOT_COMPLETE), GetLastError());

    HANDLE reader = Open("Office", PRINTER_READ);
    HANDLE admin = Open("Office", PRINTER_ALL_ACCESS);
    // One record is edited step by step and passed to each SetPrinterA call below. It lives in
    // buffer_, so no Enum or Level2 call may come in between.
    PRINTER_INFO_2A* info = Level2(admin);
    info->pPrintProcessor = const_cast<LPSTR>("WinPrint");
    EXPECT_FALSE(SetPrinterA(reader, 2, reinterpret_cast<LPBYTE>(info), 0));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    // The processor's own data type is not one of winprint's.
    EXPECT_FALSE(SetPrinterA(admin, 2, reinterpret_cast<LPBYTE>(info), 0));
    // The record still carries the data type "VRAW" read from the printer, so switching only the
    // processor is refused.
    EXPECT_EQ(DWORD(ERROR_INVALID_DATATYPE), GetLastError());
    info->pPrintProcessor = const_cast<LPSTR>("NoSuchProc");
    EXPECT_FALSE(SetPrinterA(admin, 2, reinterpret_cast<LPBYTE>(info), 0));
    // The data type is still "VRAW" here, so this also shows that an unknown processor is reported
    // ahead of an unsuitable data type.
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTPROCESSOR), GetLastError());
    // None of the three refused calls may have changed the printer.
    EXPECT_EQ("VPROC", M().spooler.FindPrinter("Office")->printProcessor);

    // Processor and data type have to change together; RAW is one that winprint accepts.
    info->pPrintProcessor = const_cast<LPSTR>("WinPrint");
    info->pDatatype = const_cast<LPSTR>("RAW");
    ASSERT_TRUE(SetPrinterA(admin, 2, reinterpret_cast<LPBYTE>(info), 0)) << GetLastError();
    // The name is kept in the caller's spelling, both in the model and in the registry value.
    EXPECT_EQ("WinPrint", M().spooler.FindPrinter("Office")->printProcessor);
    EXPECT_EQ("WinPrint", M().registry.GetString(vsim::PrinterKeyPath("Office"), "Print Processor"));

    // No printer refers to VPROC any more, so the delete that failed before now succeeds.
    EXPECT_TRUE(DeletePrintProcessorA(nullptr, nullptr, vproc));
    EXPECT_FALSE(M().registry.Exists(vsim::PrintProcessorKeyPath("Windows x64", "VPROC")));
    EXPECT_FALSE(DeletePrintProcessorA(nullptr, nullptr, vproc));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTPROCESSOR), GetLastError());
}

TEST_F(SimSpooler, MonitorsAreAddedAndDeletedUnlessAPortIsInUse) {
    MONITOR_INFO_2A info = {const_cast<LPSTR>("Velmora Port"), nullptr, const_cast<LPSTR>("vport.dll")};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(DWORD(ERROR_PRINT_MONITOR_ALREADY_INSTALLED), GetLastError());
    EXPECT_EQ("vport.dll", M().registry.GetString(vsim::MonitorKeyPath("Velmora Port"), "Driver"));
    // The monitor gets a port and the printer is moved to it, both directly in the model. That is
    // what makes the monitor count as in use.
    M().spooler.monitors["Velmora Port"].ports = {"VP1:"};
    M().spooler.FindPrinter(Printer("Office").FullName())->port = "VP1:";

    LPSTR name = const_cast<LPSTR>("Velmora Port");
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, name));
    EXPECT_EQ(DWORD(ERROR_PRINT_MONITOR_IN_USE), GetLastError());
    // Back on LPT1: the printer no longer holds a port of this monitor, which can then be deleted
    // though its own port is still listed.
    M().spooler.FindPrinter("Office")->port = "LPT1:";
    EXPECT_TRUE(DeleteMonitorA(nullptr, nullptr, name));
    EXPECT_FALSE(M().registry.Exists(vsim::MonitorKeyPath("Velmora Port")));
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, name));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINT_MONITOR), GetLastError());
}

TEST_F(SimSpooler, AddPrinterChecksDriverProcessorAndPort) {
    vsim::AddDriver(M(), "Windows x64", "Velmora Laser 5", kDriverPath);
    // The rows run in order against one machine. The refused rows must leave no printer behind, or
    // the fifth could not create "Office"; the last needs that printer to exist and differs from
    // it only in case.
    struct Case {
        const char* name;
        const char* driver;
        const char* processor;
        const char* port;
        // 0 marks the row that must succeed.
        DWORD error;
    } cases[] = {
        {"Bad,Name", "Velmora Laser 5", "winprint", "LPT1:", ERROR_INVALID_PRINTER_NAME},
        {"Office", "No Driver", "winprint", "LPT1:", ERROR_UNKNOWN_PRINTER_DRIVER},
        {"Office", "Velmora Laser 5", "noproc", "LPT1:", ERROR_UNKNOWN_PRINTPROCESSOR},
        {"Office", "Velmora Laser 5", "winprint", "NOPORT:", ERROR_UNKNOWN_PORT},
        {"Office", "Velmora Laser 5", "winprint", "LPT1:", 0},
        {"office", "Velmora Laser 5", "winprint", "LPT1:", ERROR_PRINTER_ALREADY_EXISTS},
    };
    for (const auto& c : cases) {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<LPSTR>(c.name);
        info.pDriverName = const_cast<LPSTR>(c.driver);
        info.pPrintProcessor = const_cast<LPSTR>(c.processor);
        info.pPortName = const_cast<LPSTR>(c.port);
        SetLastError(0);
        HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        EXPECT_EQ(c.error == 0, h != nullptr) << c.name << " " << c.driver << " " << c.processor << " " << c.port;
        if (h) handles_.push_back(h);
        if (c.error) {
            EXPECT_EQ(c.error, GetLastError()) << c.name;
        }
    }
    EXPECT_TRUE(M().registry.Exists(vsim::PrinterDataKeyPath("Office")));
    // The test passed no data type, so RAW is the default filled in by the call.
    EXPECT_EQ("RAW", M().spooler.FindPrinter("Office")->datatype);
}

// --- Windows 9x --------------------------------------------------------------

TEST_F(SimSpooler, Windows9xUsesTheSystemDirectoryAndItsOwnEnvironment) {
    Install("98");
    BYTE buffer[MAX_PATH];
    DWORD needed = 0;
    // Level 1 returns the directory as a bare string, hence the buffer is read as text and not as
    // a structure.
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed));
    EXPECT_EQ(M().system.systemDir, reinterpret_cast<char*>(buffer));
    ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed));
    EXPECT_EQ(M().system.systemDir, reinterpret_cast<char*>(buffer));
    EXPECT_EQ("Windows 4.0", vsim::NativeEnvironment(M()));
    // Windows 9x has no service control manager, so even a plain connect request gets no handle.
    EXPECT_EQ(nullptr, OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));

    // The DEFAULT attribute, written back, makes the printer the default.
    vsim::AddDriver(M(), "Windows 4.0", "Velmora Laser 5", "C:\\WINDOWS\\SYSTEM\\VLASER.DRV");
    vsim::AddPrinter(M(), "Office", "Velmora Laser 5", "LPT1:", "WinPrint");
    HANDLE h = Open("Office", PRINTER_ALL_ACCESS);
    PRINTER_INFO_2A* info = Level2(h);
    // No default printer is set yet, so the bit read again at the end can only come from the
    // SetPrinterA call.
    EXPECT_EQ(0u, info->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    info->Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    ASSERT_TRUE(SetPrinterA(h, 2, reinterpret_cast<LPBYTE>(info), 0)) << GetLastError();
    char device[256];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    // The middle field is the driver file's base name, VLASER from VLASER.DRV, where the machine
    // of version "10" writes "winspool".
    EXPECT_STREQ("Office,VLASER,LPT1:", device);
    // Read afresh from the spooler; after this call info no longer points to a valid record.
    EXPECT_NE(0u, Level2(h)->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
}

// --- Default printer ---------------------------------------------------------

TEST_F(SimSpooler, DefaultPrinterIsTheProfileEntry) {
    char name[64];
    DWORD size = sizeof name;
    // A fresh machine has no default printer, which is reported as ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

    Printer("Office");
    Printer("Second");
    EXPECT_TRUE(SetDefaultPrinterA(nullptr));  // none yet: the first printer
    size = 3;
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // "Office" has six characters and the null makes 7. The size is both input and output, so the
    // next call can pass it on unchanged.
    EXPECT_EQ(7u, size);
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ("Office", name);

    EXPECT_TRUE(SetDefaultPrinterA("Second"));
    char device[256];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ("Second,winspool,LPT1:", device);
    EXPECT_FALSE(SetDefaultPrinterA("Missing"));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
}

// --- JSON ------------------------------------------------------------------

TEST_F(SimSpooler, MachineFilesKeepEverythingTheSpoolerHolds) {
    Printer("Office Laser");
    M().spooler.AddJob("Office Laser", "Report");
    vsim::AddConnection(M(), "PRINTSRV", "Shared", "Velmora Laser 5");
    vsim::SetPrinterDataDword(M(), "\\\\PRINTSRV\\Shared", "ModelName", 17);
    M().spooler.AddNetworkPrinter("PRINTSRV", "Other", "Velmora Laser 5");
    // Set away from its usual value, so that a field lost on the way to JSON and back would show
    // in the comparison.
    M().spooler.SetAnswering(false);
    vsim::AddMonitor(M(), "Velmora Port", "vport.dll", {"VP1:"});

    // Saving and loading must lose nothing: the difference between the original and its reloaded
    // copy has to be empty.
    auto loaded = vsim::Machine::FromJson(M().ToJson());
    EXPECT_TRUE(vsim::Diff(M(), *loaded).empty());
    ASSERT_NE(nullptr, loaded->spooler.FindPrinter("\\\\PRINTSRV\\Shared"));
    EXPECT_EQ("PRINTSRV", loaded->spooler.FindPrinter("\\\\PRINTSRV\\Shared")->server);

    // A second copy with a single field changed. It must give exactly one line, with the field's
    // path and the old and new values, which shows that Diff does notice changes.
    auto changed = vsim::Machine::FromJson(M().ToJson());
    changed->spooler.FindPrinter("Office Laser")->driver = "Other";
    auto lines = vsim::Diff(M(), *changed);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("~ spooler.printers.Office Laser.driver: \"Velmora Laser 5\" -> \"Other\"", lines[0]);
}

TEST_F(SimSpooler, APartialDescriptionChangesOnlyWhatItNames) {
    // Fields left out take their defaults, and a null value removes the entry it names.
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(R"({"spooler": {
        "printers": {"Office": {"driver": "Velmora Laser 5", "jobs": [{"id": 7, "document": "Report"}]}},
        "environments": {"Windows x64": {"printProcessors": {"winprint": null}}}}})"));
    const vsim::Printer* p = m->spooler.FindPrinter("Office");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("LPT1:", p->port);
    EXPECT_EQ("winprint", p->printProcessor);
    ASSERT_EQ(1u, p->jobs.size());
    // One past the highest id loaded, 7 + 1, so that new jobs cannot collide with those described.
    EXPECT_EQ(8u, m->spooler.nextJobId);
    EXPECT_TRUE(m->spooler.answering);
    EXPECT_EQ(0u, m->spooler.environments["Windows x64"].printProcessors.size());
    // Removing winprint from one environment must not touch the other, which keeps the processor
    // it starts with.
    EXPECT_EQ(1u, m->spooler.environments["Windows NT x86"].printProcessors.size());
    EXPECT_EQ(1u, m->spooler.monitors.count("Local Port"));
}

}  // namespace

// The spooler keeps names as Unicode. In code page 936 the ANSI calls give a character
// the code page lacks as "?", and that name opens nothing; a character it holds comes
// in the code page's bytes and opens the printer. The wide enumeration gives the names
// as kept; Windows 9x has it as a stub only.
TEST_F(SimSpooler, AnsiCallsGiveNamesInTheCodePageAndTheWideEnumerationAsKept) {
    const std::string outside = "Vel \xC3\x98\xED\x95\x9C";    // "Vel Ø한": neither in code page 936
    const std::string inside = "\xE6\x89\x93\xE5\x8D\xB0";     // "打印": in code page 936
    const std::string insideGbk = "\xB4\xF2\xD3\xA1";          // the same in code page 936
    // The helpers take UTF-8 names, and the code page is switched only afterwards. It affects what
    // the ANSI calls pass in and out, not what is stored.
    Printer(outside);
    Printer(inside);
    M().system.ansiCodePage = 936;

    std::vector<PRINTER_INFO_2A*> ansi = Enum<PRINTER_INFO_2A>(PRINTER_ENUM_LOCAL, 2);
    std::vector<std::string> names;
    for (PRINTER_INFO_2A* p : ansi) names.push_back(p->pPrinterName);
    // Sorted because the order of the names is not the subject here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Vel ??", insideGbk}), names);
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Vel ??"), &h, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
    // The code page's bytes have to be converted back to the stored name for this open to succeed.
    EXPECT_NE(nullptr, Open(insideGbk));

    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // A buffer of its own, since Enum makes the ANSI call only.
    std::vector<BYTE> wide(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, wide.data(), needed, &needed, &returned));
    ASSERT_EQ(2u, returned);
    std::vector<std::u16string> wideNames;
    for (DWORD i = 0; i < returned; ++i) {
        const PRINTER_INFO_2W& p = reinterpret_cast<const PRINTER_INFO_2W*>(wide.data())[i];
        wideNames.push_back(p.pPrinterName);
        EXPECT_EQ(u"Velmora Laser 5", std::u16string(p.pDriverName));
    }
    std::sort(wideNames.begin(), wideNames.end());
    // The character that came back as "?" above is intact here, so the loss lies in the ANSI
    // conversion and not in the stored name.
    EXPECT_EQ((std::vector<std::u16string>{u"Vel \u00D8\uD55C", u"\u6253\u5370"}), wideNames);

    Install("98");
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}
