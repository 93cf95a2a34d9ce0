// The DDE client calls the program makes to reach the Program Manager: a client
// instance, string handles, a conversation and execute transactions, and their
// failures when no server answers.
#include <cstring>
#include <string>

#include "support/conformance.h"

namespace {

HDDEDATA CALLBACK IgnoreAll(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

const DWORD kClientFlags = APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS;

class DdeTest : public Conformance {};

TEST_F(DdeTest, ConnectingToAServiceNobodyOffersFailsCleanly) {
    DWORD instance = 0;
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&instance, IgnoreAll, kClientFlags, 0));
    ASSERT_NE(0u, instance);
    HSZ name = DdeCreateStringHandleA(instance, "VuinstNoSuchService", CP_WINANSI);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(nullptr, DdeConnect(instance, name, name, nullptr));
    EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(instance));
    EXPECT_EQ(UINT(DMLERR_NO_ERROR), DdeGetLastError(instance)) << "reading the error resets it";
    EXPECT_TRUE(DdeFreeStringHandle(instance, name));
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_FALSE(DdeUninitialize(instance)) << "the instance is gone";
}

TEST_F(DdeTest, InstancesAreSeparate) {
    DWORD first = 0, second = 0;
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&first, IgnoreAll, kClientFlags, 0));
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&second, IgnoreAll, kClientFlags, 0));
    EXPECT_NE(first, second);
    HSZ name = DdeCreateStringHandleA(first, "VuinstNoSuchService", CP_WINANSI);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(nullptr, DdeConnect(first, name, name, nullptr));
    EXPECT_EQ(UINT(DMLERR_NO_ERROR), DdeGetLastError(second)) << "one instance's failure is not the other's";
    EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(first));
    EXPECT_TRUE(DdeUninitialize(first));
    EXPECT_TRUE(DdeUninitialize(second));
}

TEST_F(DdeTest, DisconnectingNoConversationFails) {
    EXPECT_FALSE(DdeDisconnect(nullptr));
    DWORD result = 0x1234;
    EXPECT_EQ(nullptr, DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>("[ShowGroup(x,1)]")), 17,
                                            nullptr, nullptr, CF_TEXT, XTYP_EXECUTE, 5000, &result));
}

// The Program Manager of the machine the tests run on: none on the simulated
// Windows 10 (the later shells are not simulated as DDE servers). Wine's shell
// answers "PROGMAN" when its desktop runs, and accepts showing a group that does not
// exist, which the Program Manager refuses.
TEST_F(DdeTest, ProgramManagerOfThisMachine) {
    DWORD instance = 0;
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&instance, IgnoreAll, kClientFlags, 0));
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    ASSERT_NE(nullptr, progman);
    HCONV conversation = DdeConnect(instance, progman, progman, nullptr);
    if (RunningOnHost()) {
        EXPECT_EQ(nullptr, conversation);
        EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(instance));
    } else if (conversation) {
        char command[] = "[ShowGroup(Vuinst No Such Group,1)]";
        DWORD result = 0x1234;
        HDDEDATA answer = DdeClientTransaction(reinterpret_cast<LPBYTE>(command), DWORD(std::strlen(command) + 1),
                                               conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 5000, &result);
        if (RunningUnderWine()) {
            EXPECT_NE(nullptr, answer) << "Wine shows any group";
            EXPECT_EQ(UINT(DMLERR_NO_ERROR), DdeGetLastError(instance));
            EXPECT_EQ(DWORD(DDE_FACK), result & 0xFFFF);
        } else {
            EXPECT_EQ(nullptr, answer);
            EXPECT_EQ(UINT(DMLERR_NOTPROCESSED), DdeGetLastError(instance));
        }
        EXPECT_TRUE(DdeDisconnect(conversation));
    } else {
        EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(instance));
    }
    EXPECT_TRUE(DdeFreeStringHandle(instance, progman));
    EXPECT_TRUE(DdeUninitialize(instance));
}

}  // namespace
