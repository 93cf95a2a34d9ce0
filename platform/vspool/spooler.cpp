// Spooler functions of VSPOOL0M.dll: each hands its call to the system's spooler.
// Those that take an environment for the local machine's drivers, print processors
// and monitors pass the native one under WOW64 where the program asks for the local
// default (platform/vspool/environment.h).
#include "platform/vspool/vspool.h"

#include "platform/vspool/environment.h"
#include "platform/vspool/same_signature.h"

using vspool::NativeEnvironment;
using vspool::WithNativeEnvironment;

VSPOOL_SAME_SIGNATURE(EnumPrintersA);
BOOL WINAPI VSpoolEnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return ::EnumPrintersA(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

VSPOOL_SAME_SIGNATURE(EnumPrintersW);
BOOL WINAPI VSpoolEnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return ::EnumPrintersW(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

VSPOOL_SAME_SIGNATURE(OpenPrinterA);
BOOL WINAPI VSpoolOpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
    return ::OpenPrinterA(pPrinterName, phPrinter, pDefault);
}

VSPOOL_SAME_SIGNATURE(ClosePrinter);
BOOL WINAPI VSpoolClosePrinter(HANDLE hPrinter) {
    return ::ClosePrinter(hPrinter);
}

VSPOOL_SAME_SIGNATURE(GetPrinterA);
BOOL WINAPI VSpoolGetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return ::GetPrinterA(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
}

VSPOOL_SAME_SIGNATURE(SetPrinterA);
BOOL WINAPI VSpoolSetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    return ::SetPrinterA(hPrinter, Level, pPrinter, Command);
}

VSPOOL_SAME_SIGNATURE(GetPrinterDataA);
DWORD WINAPI VSpoolGetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                   LPDWORD pcbNeeded) {
    return ::GetPrinterDataA(hPrinter, pValueName, pType, pData, nSize, pcbNeeded);
}

VSPOOL_SAME_SIGNATURE(SetPrinterDataA);
DWORD WINAPI VSpoolSetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return ::SetPrinterDataA(hPrinter, pValueName, Type, pData, cbData);
}

VSPOOL_SAME_SIGNATURE(GetPrinterDriverA);
BOOL WINAPI VSpoolGetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                    DWORD cbBuf, LPDWORD pcbNeeded) {
    return ::GetPrinterDriverA(hPrinter, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded);
}

VSPOOL_SAME_SIGNATURE(EnumJobsA);
BOOL WINAPI VSpoolEnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return ::EnumJobsA(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
}

VSPOOL_SAME_SIGNATURE(SetJobA);
BOOL WINAPI VSpoolSetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    return ::SetJobA(hPrinter, JobId, Level, pJob, Command);
}

VSPOOL_SAME_SIGNATURE(DeletePrinter);
BOOL WINAPI VSpoolDeletePrinter(HANDLE hPrinter) {
    return ::DeletePrinter(hPrinter);
}

VSPOOL_SAME_SIGNATURE(DeletePrinterConnectionA);
BOOL WINAPI VSpoolDeletePrinterConnectionA(LPSTR pName) {
    return ::DeletePrinterConnectionA(pName);
}

VSPOOL_SAME_SIGNATURE(AddPrinterA);
HANDLE WINAPI VSpoolAddPrinterA(LPSTR pName, DWORD Level, LPBYTE pPrinter) {
    return ::AddPrinterA(pName, Level, pPrinter);
}

VSPOOL_SAME_SIGNATURE(AddPrinterDriverA);
BOOL WINAPI VSpoolAddPrinterDriverA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    return ::AddPrinterDriverA(pName, Level, pDriverInfo);
}

VSPOOL_SAME_SIGNATURE(AddPrinterDriverExA);
BOOL WINAPI VSpoolAddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
    return ::AddPrinterDriverExA(pName, Level, pDriverInfo, dwFileCopyFlags);
}

VSPOOL_SAME_SIGNATURE(EnumPrinterDriversA);
BOOL WINAPI VSpoolEnumPrinterDriversA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::EnumPrinterDriversA(pName, environment, Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
    });
}

VSPOOL_SAME_SIGNATURE(DeletePrinterDriverA);
BOOL WINAPI VSpoolDeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::DeletePrinterDriverA(pName, environment, pDriverName);
    });
}

VSPOOL_SAME_SIGNATURE(AddMonitorA);
BOOL WINAPI VSpoolAddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors) {
    return ::AddMonitorA(pName, Level, pMonitors);
}

VSPOOL_SAME_SIGNATURE(DeleteMonitorA);
BOOL WINAPI VSpoolDeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::DeleteMonitorA(pName, environment, pMonitorName);
    });
}

VSPOOL_SAME_SIGNATURE(EnumMonitorsA);
BOOL WINAPI VSpoolEnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitors, DWORD cbBuf, LPDWORD pcbNeeded,
                                LPDWORD pcReturned) {
    return ::EnumMonitorsA(pName, Level, pMonitors, cbBuf, pcbNeeded, pcReturned);
}

VSPOOL_SAME_SIGNATURE(EnumPrintProcessorsA);
BOOL WINAPI VSpoolEnumPrintProcessorsA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                       DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::EnumPrintProcessorsA(pName, environment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded, pcReturned);
    });
}

VSPOOL_SAME_SIGNATURE(DeletePrintProcessorA);
BOOL WINAPI VSpoolDeletePrintProcessorA(LPSTR pName, LPSTR pEnvironment, LPSTR pPrintProcessorName) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::DeletePrintProcessorA(pName, environment, pPrintProcessorName);
    });
}

VSPOOL_SAME_SIGNATURE(GetPrinterDriverDirectoryA);
BOOL WINAPI VSpoolGetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                             LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::GetPrinterDriverDirectoryA(pName, environment, Level, pDriverDirectory, cbBuf, pcbNeeded);
    });
}

VSPOOL_SAME_SIGNATURE(GetPrintProcessorDirectoryA);
BOOL WINAPI VSpoolGetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                              LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
    return WithNativeEnvironment(pEnvironment, NativeEnvironment(), [&](LPSTR environment) {
        return ::GetPrintProcessorDirectoryA(pName, environment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
    });
}
