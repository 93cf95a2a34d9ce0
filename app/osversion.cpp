#include "app/osversion.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "app/flavour.h"

COSVersion::COSVersion() : m_nVersion(OSVER_OTHER), m_nPlatform(PLATFORM_OTHER) {
    std::memset(&m_info, 0, sizeof m_info);
    m_info.dwOSVersionInfoSize = sizeof m_info;
    if (GetVersionExA(&m_info)) Classify(m_info, &m_nPlatform, &m_nVersion);
}

void COSVersion::Classify(const OSVERSIONINFOA& info, int* platform, int* version) {
    *platform = PLATFORM_OTHER;
    *version = OSVER_OTHER;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        *platform = PLATFORM_WIN32S;
        *version = OSVER_WIN32S;
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        *platform = PLATFORM_WIN9X;
        if (info.dwMinorVersion == 0) *version = OSVER_WIN95;
        else if (info.dwMinorVersion == 10) *version = OSVER_WIN98;
        else if (info.dwMinorVersion == 90) *version = OSVER_WINME;
        break;
    case VER_PLATFORM_WIN32_NT:
        *platform = PLATFORM_NT;
        if (info.dwMajorVersion == 3) *version = OSVER_NT3;
        else if (info.dwMajorVersion == 4) *version = OSVER_NT4;
        else if (info.dwMajorVersion == 5) *version = info.dwMinorVersion == 1 ? OSVER_WINXP : OSVER_WIN2000;
        else if (info.dwMajorVersion == 6) *version = OSVER_WINXP;
        break;
    default:
        break;
    }
}

bool COSVersion::IsAdministrator() const {
    if (m_nPlatform != PLATFORM_NT) return true;

    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token)) return false;
    // The group list takes as much room as the system says: an account of a company
    // domain is easily in a hundred groups. The records hold pointers, so the buffer is
    // aligned for them; a list that grew between the two calls is asked for again.
    std::vector<std::max_align_t> buffer;
    DWORD needed = 0;
    BOOL read = FALSE;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        DWORD size = DWORD(buffer.size() * sizeof(std::max_align_t));
        read = GetTokenInformation(token, TokenGroups, buffer.empty() ? nullptr : buffer.data(), size, &needed);
        if (read || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) break;
        buffer.resize((needed + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    }
    CloseHandle(token);
    if (!read) return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &admins))
        return false;

    // A filtered (non-elevated) token keeps Administrators only for deny checks; such a
    // run could remove nothing, so only an enabled, not deny-only group counts.
    const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    bool result = false;
    for (DWORD i = 0; i < groups->GroupCount && !result; ++i) {
        const SID_AND_ATTRIBUTES& group = groups->Groups[i];
        if (!EqualSid(group.Sid, admins)) continue;
        result = (group.Attributes & SE_GROUP_ENABLED) && !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
        if (!result) break;
    }
    FreeSid(admins);
    return result;
}

namespace {

// Opens the service manager and the spooler service; false when either fails.
bool OpenSpooler(DWORD serviceAccess, SC_HANDLE* manager, SC_HANDLE* service) {
    *service = nullptr;
    *manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!*manager) return false;
    *service = OpenServiceA(*manager, "Spooler", serviceAccess);
    return *service != nullptr;
}

void CloseSpooler(SC_HANDLE manager, SC_HANDLE service) {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
}

}  // namespace

bool StopSpooler() {
    SC_HANDLE manager, service;
    bool accepted = false;
    if (OpenSpooler(SERVICE_ALL_ACCESS, &manager, &service)) {
        SERVICE_STATUS status;
        accepted = ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE;
    }
    CloseSpooler(manager, service);
    return accepted;
}

bool StartSpooler() {
    SC_HANDLE manager, service;
    bool started = false;
    if (OpenSpooler(SERVICE_ALL_ACCESS, &manager, &service))
        started = StartServiceA(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
    CloseSpooler(manager, service);
    return started;
}

bool CloseSpoolProcessWindow() {
    HWND window = FindWindowA("SpoolProcessClass", nullptr);
    if (!window) return false;
    SendMessageA(window, WM_CLOSE, 0, 0);
    Sleep(1000);
    return true;
}

bool CloseSiblingPrograms() {
    struct Sibling {
        const char* windowClass;
        LPARAM closeParam;
    };
    const Sibling siblings[] = {
        {"SdStatusWindowClass_", 0},   {flavour::kStatusClass, 0}, {"VLMInstallClass__", 0},
        {flavour::kBridgeClass, 0},    {flavour::kSpool320Class, 0}, {flavour::kMsgPopClass, 0},
        {flavour::kGuiseDlgClass, 0},  {flavour::kPsdClass, 1},    {flavour::kPsmcClass, 0},
    };
    for (const auto& sibling : siblings) {
        HWND window = FindWindowA(sibling.windowClass, nullptr);
        if (window) SendMessageA(window, WM_CLOSE, 0, sibling.closeParam);
    }
    UINT message = RegisterWindowMessageA(flavour::kCloseMessage);
    PostMessageA(HWND_BROADCAST, message, 0, 0);
    return true;
}
