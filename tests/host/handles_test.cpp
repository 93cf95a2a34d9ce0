// The handle owners against the simulated machine's handle table: each kind closes
// exactly what it holds, once, leaves a failed call's value alone, and moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/handles.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "support/sim_fixtures.h"

namespace {

class Handles : public ::testing::Test {
protected:
    void SetUp() override { fixtures::UseMachine("10"); }
    static size_t Open() { return vsim::Current().handles.Count(); }

    // A file in the temporary directory, created for the test.
    static std::string TempFile() {
        char dir[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, dir);
        return std::string(dir) + "handles.tmp";
    }
};

// One owner of each kind holding a freshly opened handle: one more open handle while
// it lives, none when it is gone.
template <class Owner>
void ExpectClosedAtEndOfScope(const char* what, const std::function<typename Owner::Handle()>& open) {
    SCOPED_TRACE(what);
    size_t before = vsim::Current().handles.Count();
    {
        Owner owner(open());
        ASSERT_TRUE(owner.IsValid());
        EXPECT_EQ(before + 1, vsim::Current().handles.Count());
    }
    EXPECT_EQ(before, vsim::Current().handles.Count());
}

TEST_F(Handles, EveryKindClosesWhatItHolds) {
    fixtures::AddTestPrinter(vsim::Current(), "Velmora");
    std::string file = TempFile();

    ExpectClosedAtEndOfScope<CRegKey>("registry key", [] {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
        return key;
    });
    ExpectClosedAtEndOfScope<CPrinterHandle>("printer", [] {
        HANDLE printer = nullptr;
        OpenPrinterA(const_cast<LPSTR>("Velmora"), &printer, nullptr);
        return printer;
    });
    ExpectClosedAtEndOfScope<CServiceHandle>("service manager",
                                             [] { return OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT); });
    CServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    ExpectClosedAtEndOfScope<CServiceHandle>(
        "service", [&] { return OpenServiceA(manager.Get(), "Spooler", SERVICE_QUERY_STATUS); });
    ExpectClosedAtEndOfScope<CFindHandle>("search", [] {
        WIN32_FIND_DATAA found;
        return FindFirstFileA("C:\\windows\\*", &found);
    });
    ExpectClosedAtEndOfScope<CFileHandle>("file", [&] {
        return CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    });
    ExpectClosedAtEndOfScope<CKernelHandle>("token", [] {
        HANDLE token = nullptr;
        OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token);
        return token;
    });
    ExpectClosedAtEndOfScope<CModule>("module", [] { return LoadLibraryA("mscms.dll"); });
}

// A failed call's value is taken as it is and never released: releasing it would set
// the last error (or close an unrelated object).
TEST_F(Handles, FailedCallsValueIsNeverReleased) {
    size_t before = Open();
    SetLastError(0xdeadbeef);
    {
        CFileHandle file(INVALID_HANDLE_VALUE);
        CFindHandle search(INVALID_HANDLE_VALUE);
        CRegKey key;
        CPrinterHandle printer;
        CServiceHandle service;
        CKernelHandle token;
        CModule module;
        EXPECT_FALSE(file || search || key || printer || service || token || module);
    }
    EXPECT_EQ(DWORD(0xdeadbeef), GetLastError());
    EXPECT_EQ(before, Open());

    // Null is the failure value of the kernel kinds, but not of files and searches.
    EXPECT_TRUE(CFileHandle(nullptr).Release() == nullptr);
    EXPECT_FALSE(CKernelHandle(nullptr).IsValid());
}

TEST_F(Handles, MovingHandsTheHandleOverAndAssignmentClosesTheOldOne) {
    size_t before = Open();
    CRegKey first;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, first.Receive()));
    HKEY raw = first.Get();
    CRegKey second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(raw, second.Get());
    EXPECT_EQ(before + 1, Open());

    CRegKey third;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM", 0, KEY_READ, third.Receive()));
    EXPECT_EQ(before + 2, Open());
    third = std::move(second);
    EXPECT_EQ(before + 1, Open()) << "the key third held is closed";
    EXPECT_EQ(raw, third.Get());

    // Receive empties the owner before the call writes to it.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM", 0, KEY_READ, third.Receive()));
    EXPECT_EQ(before + 1, Open());

    // Release gives the handle up without closing it.
    HKEY kept = third.Release();
    EXPECT_FALSE(third.IsValid());
    EXPECT_EQ(before + 1, Open());
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(kept));
    EXPECT_EQ(before, Open());
}

TEST(HeapBuffer, AllocatesReplacesAndMoves) {
    CHeapBuffer buffer;
    EXPECT_EQ(nullptr, buffer.Data());
    EXPECT_EQ(0u, buffer.Size());
    ASSERT_TRUE(buffer.Allocate(0));
    EXPECT_NE(nullptr, buffer.Data()) << "a size of 0 still gives a buffer";
    ASSERT_TRUE(buffer.Allocate(64));
    EXPECT_EQ(64u, buffer.Size());
    BYTE* data = buffer.Data();
    CHeapBuffer other(std::move(buffer));
    EXPECT_EQ(data, other.Data());
    EXPECT_EQ(64u, other.Size());
    EXPECT_EQ(nullptr, buffer.Data());
    EXPECT_EQ(0u, buffer.Size());
}

}  // namespace
