// The DDE management library's client side over the simulated machine: client
// instances, string handles and conversations are objects of the machine's handle
// table; the one server is the Program Manager (service and topic "PROGMAN").
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

struct DdeInstance : vsim::HandleObject {
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    // What the instance owns and DdeUninitialize closes.
    std::vector<uintptr_t> strings;
    std::vector<uintptr_t> conversations;
};

struct DdeString : vsim::HandleObject {
    uintptr_t instance = 0;
    std::string text;
    int uses = 1;
};

struct DdeConversation : vsim::HandleObject {
    uintptr_t instance = 0;
    std::string service;
    std::string topic;
};

constexpr size_t kMaxStringHandleText = 255;
const char kProgman[] = "PROGMAN";

vsim::HandleTable& Handles() { return vsim::Current().handles; }

DdeInstance* Instance(DWORD id) { return Handles().Get<DdeInstance>(uintptr_t(id)); }

template <class T>
uintptr_t Value(T handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

void Forget(std::vector<uintptr_t>& list, uintptr_t h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

// The text of a string handle of this instance; false when it is none of its own.
bool StringOf(DWORD idInst, HSZ hsz, std::string* text) {
    DdeString* s = Handles().Get<DdeString>(Value(hsz));
    if (!s || s->instance != uintptr_t(idInst)) return false;
    *text = s->text;
    return true;
}

}  // namespace

UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes) {
    if (!pidInst || ulRes) return DMLERR_INVALIDPARAMETER;
    if (*pidInst) {
        // A second call with an instance changes its flags.
        DdeInstance* existing = Instance(*pidInst);
        if (!existing) return DMLERR_INVALIDPARAMETER;
        existing->flags = afCmd;
        return DMLERR_NO_ERROR;
    }
    auto instance = std::make_unique<DdeInstance>();
    instance->callback = pfnCallback;
    instance->flags = afCmd;
    *pidInst = DWORD(Handles().Add(std::move(instance)));
    return DMLERR_NO_ERROR;
}

BOOL WINAPI DdeUninitialize(DWORD idInst) {
    DdeInstance* instance = Instance(idInst);
    if (!instance) return FALSE;
    for (uintptr_t h : instance->conversations) Handles().Close(h);
    for (uintptr_t h : instance->strings) Handles().Close(h);
    Handles().Close(uintptr_t(idInst));
    return TRUE;
}

UINT WINAPI DdeGetLastError(DWORD idInst) {
    DdeInstance* instance = Instance(idInst);
    if (!instance) return DMLERR_DLL_NOT_INITIALIZED;
    UINT error = instance->lastError;
    instance->lastError = DMLERR_NO_ERROR;
    return error;
}

HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage) {
    DdeInstance* instance = Instance(idInst);
    if (!instance) return nullptr;
    if (!psz || !*psz || std::strlen(psz) > kMaxStringHandleText ||
        (iCodePage != 0 && iCodePage != CP_WINANSI)) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    // Like the atoms behind them, equal texts (ignoring case) share one handle.
    for (uintptr_t h : instance->strings) {
        DdeString* s = Handles().Get<DdeString>(h);
        if (s && vsim::EqualsCi(s->text, psz)) {
            ++s->uses;
            return reinterpret_cast<HSZ>(h);
        }
    }
    auto s = std::make_unique<DdeString>();
    s->instance = uintptr_t(idInst);
    s->text = psz;
    uintptr_t h = Handles().Add(std::move(s));
    instance->strings.push_back(h);
    return reinterpret_cast<HSZ>(h);
}

BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    DdeInstance* instance = Instance(idInst);
    DdeString* s = Handles().Get<DdeString>(Value(hsz));
    if (!instance || !s || s->instance != uintptr_t(idInst)) return FALSE;
    if (--s->uses == 0) {
        Forget(instance->strings, Value(hsz));
        Handles().Close(Value(hsz));
    }
    return TRUE;
}

HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT) {
    DdeInstance* instance = Instance(idInst);
    if (!instance) return nullptr;
    // A null handle stands for any service or topic.
    std::string service, topic;
    if ((hszService && !StringOf(idInst, hszService, &service)) || (hszTopic && !StringOf(idInst, hszTopic, &topic))) {
        instance->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    const vsim::ProgmanState& progman = vsim::Current().progman;
    const bool answers = progman.running && (service.empty() || vsim::EqualsCi(service, kProgman)) &&
                         (topic.empty() || vsim::EqualsCi(topic, kProgman));
    if (!answers) {
        instance->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    auto conversation = std::make_unique<DdeConversation>();
    conversation->instance = uintptr_t(idInst);
    conversation->service = kProgman;
    conversation->topic = kProgman;
    uintptr_t h = Handles().Add(std::move(conversation));
    instance->conversations.push_back(h);
    return reinterpret_cast<HCONV>(h);
}

BOOL WINAPI DdeDisconnect(HCONV hConv) {
    DdeConversation* conversation = Handles().Get<DdeConversation>(Value(hConv));
    if (!conversation) return FALSE;
    if (DdeInstance* instance = Instance(DWORD(conversation->instance)))
        Forget(instance->conversations, Value(hConv));
    Handles().Close(Value(hConv));
    return TRUE;
}

HDDEDATA WINAPI DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT, UINT wType,
                                     DWORD dwTimeout, LPDWORD pdwResult) {
    if (pdwResult) *pdwResult = DDE_FNOTPROCESSED;
    DdeConversation* conversation = Handles().Get<DdeConversation>(Value(hConv));
    if (!conversation) return nullptr;
    DdeInstance* instance = Instance(DWORD(conversation->instance));
    if (!instance) return nullptr;
    auto fail = [&](UINT error) -> HDDEDATA {
        instance->lastError = error;
        return nullptr;
    };
    // The data comes as bytes here (cbData -1 would mean a data handle, which this
    // library does not make).
    if (dwTimeout == TIMEOUT_ASYNC || cbData == DWORD(-1)) return fail(DMLERR_INVALIDPARAMETER);
    if (wType != XTYP_EXECUTE) return fail(DMLERR_NOTPROCESSED);
    // An execute transaction names no item.
    if (hszItem || (!pData && cbData)) return fail(DMLERR_INVALIDPARAMETER);
    vsim::ProgmanState& progman = vsim::Current().progman;
    if (!progman.running) return fail(DMLERR_SERVER_DIED);
    const char* text = reinterpret_cast<const char*>(pData);
    std::string commands = text ? std::string(text, strnlen(text, cbData)) : std::string();
    if (!progman.Execute(commands)) return fail(DMLERR_NOTPROCESSED);
    if (pdwResult) *pdwResult = DDE_FACK;
    // A transaction that returns no data answers with a non-zero value.
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}
