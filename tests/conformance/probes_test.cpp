// The environment probes against the system: the version record and its codes, the
// administrator check on the system's own token, and a spooler stop and start as the
// service manager reports them.
#include "core/spooler.h"
#include "core/version.h"
#include "support/conformance.h"

namespace {

class ProbesConformance : public Conformance {
protected:
    // The spooler's state once it is no longer changing (a stop or start may still be
    // under way when the request returns); 0 when the status cannot be read.
    static DWORD SettledSpoolerState(DWORD* firstSeen = nullptr) {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) return 0;
        SC_HANDLE service = OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS);
        DWORD state = 0;
        if (service) {
            // At most 30 seconds, long for any spooler.
            for (int i = 0; i < 300; ++i) {
                SERVICE_STATUS status = {};
                if (!QueryServiceStatus(service, &status)) {
                    state = 0;
                    break;
                }
                state = status.dwCurrentState;
                if (i == 0 && firstSeen) *firstSeen = state;
                if (state != SERVICE_STOP_PENDING && state != SERVICE_START_PENDING) break;
                Sleep(100);
            }
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
        return state;
    }

    static PSID AdministratorsGroup() {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &admins);
        return admins;
    }
};

}  // namespace

TEST_F(ProbesConformance, VersionRecordAndCodesAgreeWithTheSystem) {
    COSVersion version;
    const OSVERSIONINFOA& info = version.Info();
    EXPECT_EQ(DWORD(sizeof(OSVERSIONINFOA)), info.dwOSVersionInfoSize);
    EXPECT_EQ(148u, sizeof(OSVERSIONINFOA));
    // The packed version number is a second source for the same figures.
    DWORD packed = GetVersion();
    EXPECT_EQ(packed & 0xFFu, info.dwMajorVersion);
    EXPECT_EQ((packed >> 8) & 0xFFu, info.dwMinorVersion);
    // Every system these builds run on is of the NT line (the high bit is clear there).
    EXPECT_EQ(0u, packed & 0x80000000u);
    ASSERT_EQ(DWORD(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
    EXPECT_TRUE(version.IsNT());
    EXPECT_FALSE(version.IsWin9x() || version.IsWin32s());
    EXPECT_EQ(PLATFORM_NT, version.GetPlatform());

    int expected = OSVER_OTHER;
    if (info.dwMajorVersion == 3) expected = OSVER_NT3;
    if (info.dwMajorVersion == 4) expected = OSVER_NT4;
    if (info.dwMajorVersion == 5) expected = info.dwMinorVersion == 1 ? OSVER_WINXP : OSVER_WIN2000;
    if (info.dwMajorVersion == 6) expected = OSVER_WINXP;
    EXPECT_EQ(expected, version.GetVersion()) << info.dwMajorVersion << "." << info.dwMinorVersion;
    if (RunningUnderWine()) {
        // A fresh Wine prefix reports version 6.1 (Windows 7) to this program, code 8.
        EXPECT_GE(info.dwMajorVersion, 6u);
    }
}

TEST_F(ProbesConformance, AdministratorCheckAgreesWithTheTokenMembership) {
    PSID admins = AdministratorsGroup();
    ASSERT_NE(nullptr, admins);
    BOOL member = FALSE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member)) << GetLastError();
    FreeSid(admins);
    // An enabled Administrators group is what both answers mean.
    EXPECT_EQ(member != FALSE, COSVersion().IsAdministrator());
    if (RunningUnderWine()) {
        // Wine gives every program an elevated administrator's token.
        EXPECT_TRUE(COSVersion().IsAdministrator());
    }
}

TEST_F(ProbesConformance, SpoolerStopAndStartAsTheServiceManagerSeesThem) {
    if (!COSVersion().IsAdministrator()) GTEST_SKIP() << "stopping the spooler needs an administrator";
    // Whatever fails below, the later tests find the spooler running.
    struct Restart {
        ~Restart() {
            StartSpooler();
            SettledSpoolerState();
        }
    } restart;
    // Wine's spooler service is stopped until something starts it; Windows runs it.
    ASSERT_TRUE(StartSpooler());
    ASSERT_EQ(DWORD(SERVICE_RUNNING), SettledSpoolerState());

    ASSERT_TRUE(StopSpooler());
    DWORD first = 0;
    EXPECT_EQ(DWORD(SERVICE_STOPPED), SettledSpoolerState(&first));
    // The stop request does not wait: Windows and Wine may still be stopping the
    // service when it returns (the simulation stops it at once).
    EXPECT_TRUE(first == SERVICE_STOP_PENDING || first == SERVICE_STOPPED) << first;
    // Nothing to stop any more: the control is refused.
    EXPECT_FALSE(StopSpooler());

    EXPECT_TRUE(StartSpooler());
    EXPECT_EQ(DWORD(SERVICE_RUNNING), SettledSpoolerState());
    // Started again while running counts as started.
    EXPECT_TRUE(StartSpooler());
}
