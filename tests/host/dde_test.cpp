// The simulated Program Manager and the DDE client over it: the group and item
// commands, the way the removal asks it to delete an item on Win32s, failures the
// caller sees, and the machine file form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

HDDEDATA CALLBACK IgnoreAll(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// A Program Manager with one group of two items, active group none.
vsim::ProgmanState VelGroup() {
    vsim::ProgmanState p;
    p.running = true;
    p.groups["Vel Tools"] = {"Readme", "Vel Monitor"};
    return p;
}

std::string Describe(const vsim::ProgmanState& p) {
    std::string out;
    for (const auto& [group, items] : p.groups) {
        out += (out.empty() ? "" : " ") + group + ":";
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    }
    return out;
}

TEST(SimProgman, Commands) {
    struct Case {
        const char* commands;
        bool accepted;
        const char* after;  // the groups afterwards
    };
    const Case cases[] = {
        {"[ShowGroup(Vel Tools,1)][DeleteItem(Readme)]", true, "Vel Tools:Vel Monitor"},
        {"[ShowGroup(vel tools,1)] [DeleteItem(VEL MONITOR)]", true, "Vel Tools:Readme"},
        {"[DeleteItem(Readme)]", false, "Vel Tools:Readme,Vel Monitor"},  // no active group
        {"[ShowGroup(Vel Tools,1)][DeleteItem(Missing)]", false, "Vel Tools:Readme,Vel Monitor"},
        {"[ShowGroup(Other,1)]", false, "Vel Tools:Readme,Vel Monitor"},
        {"[ShowGroup(Vel Tools)]", false, "Vel Tools:Readme,Vel Monitor"},  // no show command
        {"[DeleteGroup(Vel Tools)]", true, ""},
        {"[DeleteGroup(Other)]", false, "Vel Tools:Readme,Vel Monitor"},
        {"[CreateGroup(Other)][AddItem(C:\\VEL\\VMON.EXE)][AddItem(notepad.exe,\"Notes, old\")]", true,
         "Other:VMON,Notes, old Vel Tools:Readme,Vel Monitor"},
        {"[CreateGroup(Vel Tools)][AddItem(x.exe,Extra)]", true, "Vel Tools:Readme,Vel Monitor,Extra"},
        {"[ShowGroup(Vel Tools,1)][ReplaceItem(Readme)][AddItem(r.exe,Readme 2)]", true,
         "Vel Tools:Readme 2,Vel Monitor"},
        // The commands before a failing one stay done.
        {"[ShowGroup(Vel Tools,1)][DeleteItem(Readme)][DeleteItem(Readme)]", false, "Vel Tools:Vel Monitor"},
        {"[ExitProgman(1)]", false, "Vel Tools:Readme,Vel Monitor"},
        {"ShowGroup(Vel Tools,1)", false, "Vel Tools:Readme,Vel Monitor"},
        {"[ShowGroup(Vel Tools,1)", false, "Vel Tools:Readme,Vel Monitor"},
        {"", false, "Vel Tools:Readme,Vel Monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        vsim::ProgmanState p = VelGroup();
        EXPECT_EQ(c.accepted, p.Execute(c.commands));
        EXPECT_EQ(c.after, Describe(p));
    }
}

// The current machine's description, for differences within one Windows version.
nlohmann::json Snapshot() {
    nlohmann::json j = vsim::Current().ToJson();
    j["system"].erase("tickCount");
    return j;
}

class SimDde : public ::testing::Test {
protected:
    void SetUp() override { vsim::Install(vsim::FreshMachine("Win32s")); }

    // Connects to "PROGMAN", sends one execute string and disconnects, as the
    // removal does for each command; the transaction's result.
    static bool SendToProgman(const std::string& command, UINT* error = nullptr) {
        DWORD instance = 0;
        EXPECT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&instance, IgnoreAll,
                                                        APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0));
        HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        HCONV conversation = DdeConnect(instance, progman, progman, nullptr);
        bool ok = false;
        if (conversation) {
            std::string text = command;
            DWORD result = 0;
            ok = DdeClientTransaction(reinterpret_cast<LPBYTE>(&text[0]), DWORD(text.size() + 1), conversation,
                                      nullptr, CF_TEXT, XTYP_EXECUTE, 5000, &result) != nullptr;
            EXPECT_EQ(ok ? DWORD(DDE_FACK) : DWORD(0), result);
            EXPECT_TRUE(DdeDisconnect(conversation));
        }
        if (error) *error = DdeGetLastError(instance);
        DdeFreeStringHandle(instance, progman);
        DdeUninitialize(instance);
        return ok;
    }
};

TEST_F(SimDde, Win32sProgramManagerDeletesAnItem) {
    vsim::Current().progman.groups["Vel Tools"] = {"Readme", "Vel Monitor"};
    const nlohmann::json before = Snapshot();
    EXPECT_TRUE(SendToProgman("[ShowGroup(Vel Tools,1)]"));
    EXPECT_TRUE(SendToProgman("[DeleteItem(Readme)]")) << "the group shown stays the active one";
    EXPECT_EQ((std::vector<std::string>{"~ progman.groups.Vel Tools[0]: \"Readme\" -> \"Vel Monitor\"",
                                        "- progman.groups.Vel Tools[1] \"Vel Monitor\""}),
              vsim::DiffJson(before, Snapshot()))
        << "the change shows in the machine's difference";
    UINT error = 0;
    EXPECT_FALSE(SendToProgman("[DeleteItem(Readme)]", &error));
    EXPECT_EQ(UINT(DMLERR_NOTPROCESSED), error);
    EXPECT_EQ(0u, vsim::Current().handles.Count()) << "nothing stays open";
}

TEST_F(SimDde, WithoutProgramManagerNoConversation) {
    vsim::Current().progman.running = false;
    UINT error = 0;
    EXPECT_FALSE(SendToProgman("[ShowGroup(Main,1)]", &error));
    EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), error);
    // Another service or topic than "PROGMAN" is not answered either.
    vsim::Current().progman.running = true;
    DWORD instance = 0;
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&instance, IgnoreAll, APPCMD_CLIENTONLY, 0));
    HSZ progman = DdeCreateStringHandleA(instance, "progman", CP_WINANSI);
    HSZ other = DdeCreateStringHandleA(instance, "Other", CP_WINANSI);
    EXPECT_EQ(nullptr, DdeConnect(instance, progman, other, nullptr));
    EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(instance));
    HCONV any = DdeConnect(instance, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, any) << "a null service and topic reach any server";
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_FALSE(DdeDisconnect(any)) << "the instance took its conversations along";
}

TEST_F(SimDde, TransactionsTheProgramManagerRefuses) {
    DWORD instance = 0, stranger = 0;
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&instance, IgnoreAll, APPCMD_CLIENTONLY, 0));
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&stranger, IgnoreAll, APPCMD_CLIENTONLY, 0));
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    EXPECT_EQ(progman, DdeCreateStringHandleA(instance, "Progman", CP_WINANSI)) << "one handle per text";
    EXPECT_EQ(nullptr, DdeConnect(stranger, progman, progman, nullptr)) << "another instance's string";
    EXPECT_EQ(UINT(DMLERR_INVALIDPARAMETER), DdeGetLastError(stranger));
    EXPECT_EQ(nullptr, DdeCreateStringHandleA(instance, std::string(256, 'x').c_str(), CP_WINANSI));
    EXPECT_EQ(UINT(DMLERR_INVALIDPARAMETER), DdeGetLastError(instance));

    HCONV conversation = DdeConnect(instance, progman, progman, nullptr);
    ASSERT_NE(nullptr, conversation);
    char command[] = "[ShowGroup(Main,1)]";
    struct Case {
        UINT type;
        DWORD timeout;
        HSZ item;
        UINT error;
    };
    const Case cases[] = {
        {XTYP_EXECUTE, TIMEOUT_ASYNC, nullptr, DMLERR_INVALIDPARAMETER},
        {XTYP_EXECUTE, 5000, progman, DMLERR_INVALIDPARAMETER},
        {XTYP_REQUEST, 5000, progman, DMLERR_NOTPROCESSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(nullptr, DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conversation,
                                                c.item, CF_TEXT, c.type, c.timeout, nullptr));
        EXPECT_EQ(c.error, DdeGetLastError(instance));
    }
    // The Program Manager ends while the conversation is open.
    vsim::Current().progman.running = false;
    EXPECT_EQ(nullptr, DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conversation, nullptr,
                                            CF_TEXT, XTYP_EXECUTE, 5000, nullptr));
    EXPECT_EQ(UINT(DMLERR_SERVER_DIED), DdeGetLastError(instance));
    EXPECT_TRUE(DdeFreeStringHandle(instance, progman));
    EXPECT_TRUE(DdeFreeStringHandle(instance, progman)) << "created twice, freed twice";
    EXPECT_FALSE(DdeFreeStringHandle(instance, progman));
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_TRUE(DdeUninitialize(stranger));
    EXPECT_EQ(UINT(DMLERR_DLL_NOT_INITIALIZED), DdeGetLastError(instance));
}

TEST_F(SimDde, MachineFileDescribesTheProgramManager) {
    // Win32s starts with its standard groups; a description names its own.
    EXPECT_TRUE(vsim::Current().progman.groups.count("Main"));
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(R"({"system": {"preset": "XP"},
        "progman": {"running": true, "groups": {"Vel Tools": ["Readme"], "StartUp": []}}})"));
    EXPECT_EQ("StartUp: Vel Tools:Readme", Describe(m->progman));
    vsim::ProgmanState again;
    vsim::from_json(nlohmann::json::parse(nlohmann::json(m->progman).dump()), again);
    EXPECT_EQ(Describe(m->progman), Describe(again));
    EXPECT_TRUE(again.running);
    EXPECT_FALSE(vsim::FreshMachine("XP")->progman.running) << "the later shells are not simulated as DDE servers";
    vsim::Install(std::move(m));
    EXPECT_TRUE(SendToProgman("[ShowGroup(Vel Tools,1)][DeleteItem(Readme)]"));
    EXPECT_EQ("StartUp: Vel Tools:", Describe(vsim::Current().progman));
}

}  // namespace
