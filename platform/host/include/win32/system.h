// Host declarations: system information, security, processes, libraries, shell.
#pragma once

#include "base.h"

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
