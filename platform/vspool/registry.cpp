// Registry functions of VSPOOL0M.dll: each hands its call to the system's registry.
#include "platform/vspool/vspool.h"

#include "platform/vspool/same_signature.h"

VSPOOL_SAME_SIGNATURE(RegOpenKeyA);
LONG WINAPI VSpoolRegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return ::RegOpenKeyA(hKey, lpSubKey, phkResult);
}

VSPOOL_SAME_SIGNATURE(RegOpenKeyExA);
LONG WINAPI VSpoolRegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    return ::RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

VSPOOL_SAME_SIGNATURE(RegCreateKeyA);
LONG WINAPI VSpoolRegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return ::RegCreateKeyA(hKey, lpSubKey, phkResult);
}

VSPOOL_SAME_SIGNATURE(RegCreateKeyExA);
LONG WINAPI VSpoolRegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                  REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                  PHKEY phkResult, LPDWORD lpdwDisposition) {
    return ::RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired, lpSecurityAttributes,
                             phkResult, lpdwDisposition);
}

VSPOOL_SAME_SIGNATURE(RegCloseKey);
LONG WINAPI VSpoolRegCloseKey(HKEY hKey) {
    return ::RegCloseKey(hKey);
}

VSPOOL_SAME_SIGNATURE(RegQueryValueExA);
LONG WINAPI VSpoolRegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                   LPBYTE lpData, LPDWORD lpcbData) {
    return ::RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}

VSPOOL_SAME_SIGNATURE(RegQueryValueA);
LONG WINAPI VSpoolRegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    return ::RegQueryValueA(hKey, lpSubKey, lpData, lpcbData);
}

VSPOOL_SAME_SIGNATURE(RegSetValueExA);
LONG WINAPI VSpoolRegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                 DWORD cbData) {
    return ::RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}

VSPOOL_SAME_SIGNATURE(RegSetValueA);
LONG WINAPI VSpoolRegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData) {
    return ::RegSetValueA(hKey, lpSubKey, dwType, lpData, cbData);
}

VSPOOL_SAME_SIGNATURE(RegEnumKeyA);
LONG WINAPI VSpoolRegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    return ::RegEnumKeyA(hKey, dwIndex, lpName, cchName);
}

VSPOOL_SAME_SIGNATURE(RegEnumKeyExA);
LONG WINAPI VSpoolRegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return ::RegEnumKeyExA(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}

VSPOOL_SAME_SIGNATURE(RegEnumValueA);
LONG WINAPI VSpoolRegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return ::RegEnumValueA(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}

VSPOOL_SAME_SIGNATURE(RegDeleteKeyA);
LONG WINAPI VSpoolRegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return ::RegDeleteKeyA(hKey, lpSubKey);
}

VSPOOL_SAME_SIGNATURE(RegDeleteValueA);
LONG WINAPI VSpoolRegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return ::RegDeleteValueA(hKey, lpValueName);
}
