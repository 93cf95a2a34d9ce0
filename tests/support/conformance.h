// Base of the conformance tests. On the host build every test starts on a fresh
// simulated machine; on Windows (and Wine) the tests run on the real system and
// clean up what they create.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"

class Conformance : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A directory of this test's own, created empty (removed with its content at the end).
    const std::string& Scratch();
    // A registry path under HKEY_CURRENT_USER of this test's own (removed at the end).
    const std::string& ScratchKey();
    // Installs a version-3 driver of the machine's own environment whose driver, data
    // and configuration file is one small file of the scratch directory; false (with
    // the error in the test's output) when the spooler refuses it.
    ::testing::AssertionResult InstallScratchDriver(const char* name, const char* fileName);
    // Adds a local printer on the file port with the driver; its handle (all access),
    // or null with the error in the test's output.
    static HANDLE AddFilePrinter(const char* name, const char* driver);
    // Adds such a printer and closes it again.
    static ::testing::AssertionResult InstallFilePrinter(const char* name, const char* driver);
    // Whether the printer opens with this access; *error is the attempt's last error.
    static bool OpensPrinter(const char* name, DWORD access, DWORD* error);

private:
    std::string scratch_;
    std::string scratchKey_;
};

// True when the Windows build runs under Wine. Where Wine answers differently from
// documented Windows behaviour, a test states both and checks the one that applies.
bool RunningUnderWine();
// True on the host build (the simulated machine).
bool RunningOnHost();
