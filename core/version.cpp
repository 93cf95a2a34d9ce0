#include "core/version.h"

#include <cstring>

COSVersion::COSVersion() : m_nVersion(OSVER_OTHER), m_nPlatform(PLATFORM_OTHER) {
    std::memset(&m_info, 0, sizeof m_info);
    m_info.dwOSVersionInfoSize = sizeof m_info;
    if (GetVersionExA(&m_info)) {
        Classify(m_info, &m_nPlatform, &m_nVersion);
    } else {
        // A record that could not be read reads as empty.
        std::memset(&m_info, 0, sizeof m_info);
        m_info.dwOSVersionInfoSize = sizeof m_info;
    }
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
