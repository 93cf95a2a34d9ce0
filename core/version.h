// The operating-system version record and its classification. The record is the
// program's one reader of GetVersionExA: everything else asks a COSVersion.
#pragma once

#include "platform/win.h"

enum PlatformCode {
    PLATFORM_OTHER = 0,
    PLATFORM_WIN32S = 1,
    PLATFORM_WIN9X = 2,
    PLATFORM_NT = 3,
};

enum VersionCode {
    OSVER_OTHER = 0,
    OSVER_WIN32S = 1,
    OSVER_WIN95 = 2,
    OSVER_WIN98 = 3,
    OSVER_NT3 = 4,
    OSVER_NT4 = 5,
    OSVER_WIN2000 = 6,
    OSVER_WINME = 7,
    OSVER_WINXP = 8,
};

class COSVersion {
public:
    COSVersion();

    int GetPlatform() const { return m_nPlatform; }
    int GetVersion() const { return m_nVersion; }
    bool IsWin32s() const { return m_nPlatform == PLATFORM_WIN32S; }
    bool IsWin9x() const { return m_nPlatform == PLATFORM_WIN9X; }
    bool IsNT() const { return m_nPlatform == PLATFORM_NT; }
    // Whether the program may do administrative work (core/admin.cpp).
    bool IsAdministrator() const;

    const OSVERSIONINFOA& Info() const { return m_info; }

    // The codes for a version record (also used for records not read from the system).
    static void Classify(const OSVERSIONINFOA& info, int* platform, int* version);

private:
    OSVERSIONINFOA m_info;
    int m_nVersion;
    int m_nPlatform;
};
