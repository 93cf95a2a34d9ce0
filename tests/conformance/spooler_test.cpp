// Spooler operations as the program relies on them: the size protocol of the
// enumerations and directory queries, environment names, and opening printers.
// Nothing here adds or removes anything on the machine: a fresh Wine prefix has no
// printers and no drivers, and a real Windows keeps its own.
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

class SpoolerTest : public Conformance {
protected:
    // True when p points into [buffer, buffer + size) together with its text.
    static bool Inside(const char* p, const std::vector<BYTE>& buffer) {
        const char* begin = reinterpret_cast<const char*>(buffer.data());
        const char* end = begin + buffer.size();
        if (p < begin || p >= end) return false;
        return std::memchr(p, 0, size_t(end - p)) != nullptr;
    }
};

// The two-call size protocol shared by every enumeration: a call without a buffer
// either succeeds with nothing to report or fails with ERROR_INSUFFICIENT_BUFFER and
// the size needed; one byte less than that still fails; the size itself succeeds.
template <class Call>
std::vector<BYTE> CheckEnumSizeProtocol(Call call, DWORD* count) {
    DWORD needed = 0xdead, returned = 0xdead;
    SetLastError(0xdead);
    BOOL ok = call(nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer;
    *count = 0;
    if (ok) {
        EXPECT_EQ(0u, needed);
        EXPECT_EQ(0u, returned);
        return buffer;
    }
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_GT(needed, 0u);
    EXPECT_EQ(0u, returned);
    if (needed == 0 || needed == 0xdead) return buffer;

    buffer.assign(needed, 0);
    DWORD again = 0;
    SetLastError(0xdead);
    EXPECT_FALSE(call(buffer.data(), needed - 1, &again, &returned));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(needed, again);

    EXPECT_TRUE(call(buffer.data(), needed, &again, &returned)) << "error " << GetLastError();
    EXPECT_GT(returned, 0u);
    *count = returned;
    return buffer;
}

// --- Printers ---------------------------------------------------------------

class EnumPrintersLevels : public SpoolerTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(EnumPrintersLevels, FollowsTheSizeProtocolAndPointsIntoTheBuffer) {
    DWORD level = GetParam();
    DWORD count = 0;
    auto buffer = CheckEnumSizeProtocol(
        [&](LPBYTE b, DWORD cb, LPDWORD needed, LPDWORD returned) {
            return EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, b, cb, needed,
                                 returned);
        },
        &count);
    for (DWORD i = 0; i < count; ++i) {
        const char* name = nullptr;
        switch (level) {
        case 1: name = reinterpret_cast<PRINTER_INFO_1A*>(buffer.data())[i].pName; break;
        case 2: name = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName; break;
        case 4: name = reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName; break;
        case 5: name = reinterpret_cast<PRINTER_INFO_5A*>(buffer.data())[i].pPrinterName; break;
        }
        ASSERT_NE(nullptr, name);
        EXPECT_TRUE(Inside(name, buffer)) << "printer " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EnumPrintersLevels, ::testing::Values(1u, 2u, 4u, 5u));

TEST_F(SpoolerTest, EnumPrintersRejectsAnUnknownLevel) {
    DWORD needed = 0, returned = 0;
    SetLastError(0xdead);
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), GetLastError());
}

TEST_F(SpoolerTest, OpenPrinterOfAMissingPrinterFails) {
    struct Case {
        const char* name;
    } cases[] = {{"VUINST no such printer"}, {"\\\\VUINST-NO-SUCH-SERVER\\printer"}};
    for (const auto& c : cases) {
        HANDLE h = reinterpret_cast<HANDLE>(1);
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
        SetLastError(0xdead);
        EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>(c.name), &h, &defaults)) << c.name;
        EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError()) << c.name;
    }
}

TEST_F(SpoolerTest, PrinterCallsRejectAnInvalidHandle) {
    DWORD needed = 0;
    SetLastError(0xdead);
    EXPECT_FALSE(GetPrinterA(nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdead);
    EXPECT_FALSE(ClosePrinter(nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

// --- Drivers, processors, monitors -----------------------------------------

const char* const kEnvironments[] = {nullptr, "", "Windows NT x86", "Windows 4.0", "Windows x64"};

std::string EnvName(const char* env) { return env ? (*env ? env : "\"\"") : "(none)"; }

TEST_F(SpoolerTest, EnumPrinterDriversFollowsTheSizeProtocolForEachEnvironment) {
    for (const char* env : kEnvironments) {
        for (DWORD level : {1u, 2u, 3u}) {
            SCOPED_TRACE(EnvName(env) + " level " + std::to_string(level));
            DWORD count = 0;
            auto buffer = CheckEnumSizeProtocol(
                [&](LPBYTE b, DWORD cb, LPDWORD needed, LPDWORD returned) {
                    return EnumPrinterDriversA(nullptr, const_cast<LPSTR>(env), level, b, cb, needed, returned);
                },
                &count);
            for (DWORD i = 0; i < count; ++i) {
                const char* name = level == 1 ? reinterpret_cast<DRIVER_INFO_1A*>(buffer.data())[i].pName
                                   : level == 2 ? reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())[i].pName
                                                : reinterpret_cast<DRIVER_INFO_3A*>(buffer.data())[i].pName;
                EXPECT_TRUE(Inside(name, buffer));
            }
        }
    }
}

TEST_F(SpoolerTest, EnumPrintProcessorsListsWinprint) {
    DWORD count = 0;
    auto buffer = CheckEnumSizeProtocol(
        [&](LPBYTE b, DWORD cb, LPDWORD needed, LPDWORD returned) {
            return EnumPrintProcessorsA(nullptr, nullptr, 1, b, cb, needed, returned);
        },
        &count);
    bool winprint = false;
    for (DWORD i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<PRINTPROCESSOR_INFO_1A*>(buffer.data())[i].pName;
        ASSERT_TRUE(Inside(name, buffer));
        winprint = winprint || lstrcmpiA(name, "winprint") == 0;
    }
    EXPECT_TRUE(winprint);
}

TEST_F(SpoolerTest, EnumMonitorsListsTheLocalPortMonitor) {
    for (DWORD level : {1u, 2u}) {
        SCOPED_TRACE(level);
        DWORD count = 0;
        auto buffer = CheckEnumSizeProtocol(
            [&](LPBYTE b, DWORD cb, LPDWORD needed, LPDWORD returned) {
                return EnumMonitorsA(nullptr, level, b, cb, needed, returned);
            },
            &count);
        bool localPort = false;
        for (DWORD i = 0; i < count; ++i) {
            const char* name = level == 1 ? reinterpret_cast<MONITOR_INFO_1A*>(buffer.data())[i].pName
                                          : reinterpret_cast<MONITOR_INFO_2A*>(buffer.data())[i].pName;
            ASSERT_TRUE(Inside(name, buffer));
            localPort = localPort || lstrcmpiA(name, "Local Port") == 0;
        }
        EXPECT_TRUE(localPort);
    }
}

// The directory calls answer with the size of the text. Wine reports the size of the
// text for the driver directory, but twice that (the size of its UTF-16 form) for the
// print-processor directory, as Windows does for both; so the size is only known to
// hold the text.
struct DirectoryCase {
    const char* environment;
    const char* driverTail;
    const char* processorTail;
};

TEST_F(SpoolerTest, DirectoriesFollowTheSizeProtocolPerEnvironment) {
#if defined(_WIN64) || defined(VUINST_HOST)
    const char* own = "\\spool\\drivers\\x64";
    const char* ownProcessors = "\\spool\\prtprocs\\x64";
#else
    // The 32-bit build reaches the spooler through VSPOOL0M.dll, which gives a 32-bit
    // program on 64-bit Windows the native directories for the local default; on a
    // 32-bit system they are those of "Windows NT x86".
    BOOL wow64 = FALSE;
    bool native = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    const char* own = native ? "\\spool\\drivers\\x64" : "\\spool\\drivers\\w32x86";
    const char* ownProcessors = native ? "\\spool\\prtprocs\\x64" : "\\spool\\prtprocs\\w32x86";
#endif
    const DirectoryCase cases[] = {
        {nullptr, own, ownProcessors},
        {"", own, ownProcessors},
        {"Windows NT x86", "\\spool\\drivers\\w32x86", "\\spool\\prtprocs\\w32x86"},
        {"windows nt X86", "\\spool\\drivers\\w32x86", "\\spool\\prtprocs\\w32x86"},
        {"Windows 4.0", "\\spool\\drivers\\win40", "\\spool\\prtprocs\\win40"},
        {"Windows x64", "\\spool\\drivers\\x64", "\\spool\\prtprocs\\x64"},
    };
    using DirCall = BOOL(WINAPI*)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD);
    const struct {
        DirCall call;
        bool driver;
    } calls[] = {{GetPrinterDriverDirectoryA, true}, {GetPrintProcessorDirectoryA, false}};
    for (const auto& c : cases) {
        for (const auto& call : calls) {
            SCOPED_TRACE(EnvName(c.environment) + (call.driver ? " drivers" : " processors"));
            LPSTR env = const_cast<LPSTR>(c.environment);
            DWORD needed = 0;
            SetLastError(0xdead);
            EXPECT_FALSE(call.call(nullptr, env, 1, nullptr, 0, &needed));
            EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            ASSERT_GT(needed, 0u);
            ASSERT_LT(needed, 1024u);

            std::vector<BYTE> buffer(needed + 16, 'x');
            DWORD again = 0;
            ASSERT_TRUE(call.call(nullptr, env, 1, buffer.data(), needed, &again)) << GetLastError();
            std::string dir(reinterpret_cast<char*>(buffer.data()));
            EXPECT_LE(dir.size() + 1, needed);
            const char* tail = call.driver ? c.driverTail : c.processorTail;
            ASSERT_GE(dir.size(), std::strlen(tail));
            EXPECT_EQ(0, lstrcmpiA(dir.c_str() + dir.size() - std::strlen(tail), tail)) << dir;

            // One byte short of the text fails and writes nothing past the buffer.
            std::vector<BYTE> shortBuffer(dir.size() + 8, 'x');
            SetLastError(0xdead);
            EXPECT_FALSE(call.call(nullptr, env, 1, shortBuffer.data(), DWORD(dir.size()), &again));
            EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            for (size_t i = dir.size(); i < shortBuffer.size(); ++i) EXPECT_EQ('x', shortBuffer[i]);
        }
    }
}

TEST_F(SpoolerTest, DirectoriesRejectLevelTwo) {
    BYTE buffer[MAX_PATH];
    DWORD needed = 0;
    SetLastError(0xdead);
    EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), GetLastError());
    SetLastError(0xdead);
    EXPECT_FALSE(GetPrintProcessorDirectoryA(nullptr, nullptr, 2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), GetLastError());
}

TEST_F(SpoolerTest, AnUnknownEnvironmentIsRejectedEverywhere) {
    static LPSTR bogus = const_cast<LPSTR>("Windows VUINST");
    static BYTE buffer[MAX_PATH];
    static DWORD needed, returned;
    const struct {
        const char* name;
        BOOL (*call)();
    } cases[] = {
        {"GetPrinterDriverDirectoryA",
         [] { return GetPrinterDriverDirectoryA(nullptr, bogus, 1, buffer, sizeof buffer, &needed); }},
        {"GetPrintProcessorDirectoryA",
         [] { return GetPrintProcessorDirectoryA(nullptr, bogus, 1, buffer, sizeof buffer, &needed); }},
        {"EnumPrinterDriversA", [] { return EnumPrinterDriversA(nullptr, bogus, 2, nullptr, 0, &needed, &returned); }},
        {"EnumPrintProcessorsA",
         [] { return EnumPrintProcessorsA(nullptr, bogus, 1, nullptr, 0, &needed, &returned); }},
        {"DeletePrinterDriverA",
         [] { return DeletePrinterDriverA(nullptr, bogus, const_cast<LPSTR>("VUINST no such driver")); }},
    };
    for (const auto& c : cases) {
        SetLastError(0xdead);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(DWORD(ERROR_INVALID_ENVIRONMENT), GetLastError()) << c.name;
    }
}

TEST_F(SpoolerTest, DeletingWhatIsNotInstalledFails) {
    SetLastError(0xdead);
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("VUINST no such driver")));
    // Wine fails without setting an error.
    if (!RunningUnderWine()) {
        EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
    }

    SetLastError(0xdead);
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("VUINST no such monitor")));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINT_MONITOR), GetLastError());

    SetLastError(0xdead);
    BOOL deleted = DeletePrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("VUINSTnoproc"));
    if (RunningUnderWine()) {
        // Wine's DeletePrintProcessorA is a stub that reports success.
        EXPECT_TRUE(deleted);
    } else {
        EXPECT_FALSE(deleted);
        EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTPROCESSOR), GetLastError());
    }
}

}  // namespace
