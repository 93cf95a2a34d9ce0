#include "platform/win.h"

// The last error belongs to the calling thread, as on Windows.
static thread_local DWORD g_lastError = 0;

DWORD WINAPI GetLastError() { return g_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }
