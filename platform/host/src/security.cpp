// Access tokens, security identifiers, privileges and the shutdown request, over the
// simulated machine's process token. The Windows 9x family and Win32s have no security:
// their advapi32 answers these calls with ERROR_CALL_NOT_IMPLEMENTED, and ExitWindowsEx
// needs no privilege there.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

constexpr DWORD kErrorBadLength = 24;
constexpr DWORD kMaximumAllowed = 0x02000000;

vsim::SystemState& Sys() { return vsim::Current().system; }

// The process token as a handle: all tokens the program opens refer to the one token of
// the machine's system record.
struct TokenObject : vsim::KernelObject {
    DWORD access = 0;
};

TokenObject* TokenFromHandle(HANDLE h) {
    return vsim::Current().handles.Get<TokenObject>(reinterpret_cast<uintptr_t>(h));
}

bool NoSecurity() {
    if (Sys().IsNT()) return false;
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return true;
}

DWORD MapGenericAccess(DWORD access) {
    if (access & GENERIC_READ) access |= TOKEN_READ;
    if (access & GENERIC_WRITE) access |= TOKEN_WRITE;
    if (access & GENERIC_EXECUTE) access |= TOKEN_EXECUTE;
    if (access & (GENERIC_ALL | kMaximumAllowed)) access |= TOKEN_ALL_ACCESS;
    return access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | kMaximumAllowed);
}

// ---- security identifiers --------------------------------------------------------------

struct SidHeader {
    BYTE Revision;
    BYTE SubAuthorityCount;
    BYTE IdentifierAuthority[6];
};

std::vector<uint8_t> SidFromText(const std::string& text) {
    uint8_t revision;
    uint64_t authority;
    std::vector<uint32_t> subs;
    if (!vsim::ParseSid(text, revision, authority, subs) || subs.size() > SID_MAX_SUB_AUTHORITIES) return {};
    std::vector<uint8_t> sid(sizeof(SidHeader) + 4 * subs.size());
    sid[0] = revision;
    sid[1] = uint8_t(subs.size());
    for (int i = 0; i < 6; ++i) sid[2 + i] = uint8_t(authority >> (8 * (5 - i)));
    memcpy(sid.data() + sizeof(SidHeader), subs.data(), 4 * subs.size());
    return sid;
}

bool ValidSid(PSID p) {
    if (!p) return false;
    auto* h = static_cast<const SidHeader*>(p);
    return h->Revision == SID_REVISION && h->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

size_t SidLength(PSID p) { return sizeof(SidHeader) + 4 * static_cast<const SidHeader*>(p)->SubAuthorityCount; }

bool SameSid(PSID a, const std::vector<uint8_t>& b) {
    return !b.empty() && SidLength(a) == b.size() && memcmp(a, b.data(), b.size()) == 0;
}

// ---- privileges ------------------------------------------------------------------------

struct PrivilegeName {
    DWORD luid;
    const char* name;
};

// The locally unique identifiers Windows gives its privileges.
const PrivilegeName kPrivileges[] = {
    {2, "SeCreateTokenPrivilege"},
    {3, "SeAssignPrimaryTokenPrivilege"},
    {4, "SeLockMemoryPrivilege"},
    {5, "SeIncreaseQuotaPrivilege"},
    {6, "SeMachineAccountPrivilege"},
    {7, "SeTcbPrivilege"},
    {8, "SeSecurityPrivilege"},
    {9, "SeTakeOwnershipPrivilege"},
    {10, "SeLoadDriverPrivilege"},
    {11, "SeSystemProfilePrivilege"},
    {12, "SeSystemtimePrivilege"},
    {13, "SeProfileSingleProcessPrivilege"},
    {14, "SeIncreaseBasePriorityPrivilege"},
    {15, "SeCreatePagefilePrivilege"},
    {16, "SeCreatePermanentPrivilege"},
    {17, "SeBackupPrivilege"},
    {18, "SeRestorePrivilege"},
    {19, "SeShutdownPrivilege"},
    {20, "SeDebugPrivilege"},
    {21, "SeAuditPrivilege"},
    {22, "SeSystemEnvironmentPrivilege"},
    {23, "SeChangeNotifyPrivilege"},
    {24, "SeRemoteShutdownPrivilege"},
    {25, "SeUndockPrivilege"},
    {26, "SeSyncAgentPrivilege"},
    {27, "SeEnableDelegationPrivilege"},
    {28, "SeManageVolumePrivilege"},
    {29, "SeImpersonatePrivilege"},
    {30, "SeCreateGlobalPrivilege"},
    {31, "SeTrustedCredManAccessPrivilege"},
    {32, "SeRelabelPrivilege"},
    {33, "SeIncreaseWorkingSetPrivilege"},
    {34, "SeTimeZonePrivilege"},
    {35, "SeCreateSymbolicLinkPrivilege"},
    {36, "SeDelegateSessionUserImpersonatePrivilege"},
};

const PrivilegeName* PrivilegeByName(const char* name) {
    for (const auto& p : kPrivileges)
        if (vsim::EqualsCi(name, p.name)) return &p;
    return nullptr;
}

const PrivilegeName* PrivilegeByLuid(const LUID& luid) {
    if (luid.HighPart != 0) return nullptr;
    for (const auto& p : kPrivileges)
        if (p.luid == luid.LowPart) return &p;
    return nullptr;
}

DWORD ElevationType(const vsim::TokenState& t) {
    const vsim::TokenGroup* admins = t.FindGroup("S-1-5-32-544");
    if (!admins) return TokenElevationTypeDefault;
    if (admins->attributes & SE_GROUP_USE_FOR_DENY_ONLY) return TokenElevationTypeLimited;
    return t.elevated ? TokenElevationTypeFull : TokenElevationTypeDefault;
}

bool Fits(DWORD needed, DWORD length, PDWORD returnLength, DWORD error) {
    if (returnLength) *returnLength = needed;
    if (length < needed) {
        SetLastError(error);
        return false;
    }
    return true;
}

// SID_AND_ATTRIBUTES records followed by the identifiers they point to, as the token
// information classes lay them out.
DWORD SidRecords(const std::vector<std::pair<std::vector<uint8_t>, DWORD>>& sids, size_t header,
                 BYTE* buffer, SID_AND_ATTRIBUTES* records) {
    size_t offset = header + sids.size() * sizeof(SID_AND_ATTRIBUTES);
    for (size_t i = 0; i < sids.size(); ++i) {
        offset = (offset + 3) & ~size_t(3);
        if (buffer) {
            memcpy(buffer + offset, sids[i].first.data(), sids[i].first.size());
            records[i].Sid = buffer + offset;
            records[i].Attributes = sids[i].second;
        }
        offset += sids[i].first.size();
    }
    return DWORD(offset);
}

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    if (NoSecurity()) return FALSE;
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ProcessHandle != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto token = std::make_unique<TokenObject>();
    token->access = MapGenericAccess(DesiredAccess);
    *TokenHandle = reinterpret_cast<HANDLE>(vsim::Current().handles.Add(std::move(token)));
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
    if (NoSecurity()) return FALSE;
    TokenObject* token = TokenFromHandle(TokenHandle);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(token->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const vsim::SystemState& s = Sys();
    const vsim::TokenState& t = s.token;
    auto* out = static_cast<BYTE*>(TokenInformation);
    DWORD length = out ? TokenInformationLength : 0;
    switch (TokenInformationClass) {
        case TokenUser: {
            std::vector<std::pair<std::vector<uint8_t>, DWORD>> sids{{SidFromText(t.user), 0}};
            DWORD needed = SidRecords(sids, 0, nullptr, nullptr);
            if (!Fits(needed, length, ReturnLength, ERROR_INSUFFICIENT_BUFFER)) return FALSE;
            SidRecords(sids, 0, out, &reinterpret_cast<TOKEN_USER*>(out)->User);
            return TRUE;
        }
        case TokenGroups: {
            std::vector<std::pair<std::vector<uint8_t>, DWORD>> sids;
            for (const auto& g : t.groups) {
                auto sid = SidFromText(g.sid);
                if (!sid.empty()) sids.push_back({sid, g.attributes});
            }
            const size_t header = offsetof(TOKEN_GROUPS, Groups);
            DWORD needed = SidRecords(sids, header, nullptr, nullptr);
            if (needed < sizeof(TOKEN_GROUPS)) needed = sizeof(TOKEN_GROUPS);
            if (!Fits(needed, length, ReturnLength, ERROR_INSUFFICIENT_BUFFER)) return FALSE;
            auto* groups = reinterpret_cast<TOKEN_GROUPS*>(out);
            groups->GroupCount = DWORD(sids.size());
            SidRecords(sids, header, out, groups->Groups);
            return TRUE;
        }
        case TokenPrivileges: {
            std::vector<const vsim::TokenPrivilege*> known;
            for (const auto& p : t.privileges)
                if (PrivilegeByName(p.name.c_str())) known.push_back(&p);
            const size_t header = offsetof(TOKEN_PRIVILEGES, Privileges);
            DWORD needed = DWORD(header + known.size() * sizeof(LUID_AND_ATTRIBUTES));
            if (needed < sizeof(TOKEN_PRIVILEGES)) needed = sizeof(TOKEN_PRIVILEGES);
            if (!Fits(needed, length, ReturnLength, ERROR_INSUFFICIENT_BUFFER)) return FALSE;
            auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(out);
            privileges->PrivilegeCount = DWORD(known.size());
            for (size_t i = 0; i < known.size(); ++i) {
                privileges->Privileges[i].Luid = {PrivilegeByName(known[i]->name.c_str())->luid, 0};
                privileges->Privileges[i].Attributes = known[i]->enabled ? SE_PRIVILEGE_ENABLED : 0;
            }
            return TRUE;
        }
        case TokenElevationType:
        case TokenElevation: {
            if (!s.NtAtLeast(6)) break;  // both arrived with Vista
            if (!Fits(sizeof(DWORD), length, ReturnLength, kErrorBadLength)) return FALSE;
            DWORD value = TokenInformationClass == TokenElevation ? (t.elevated ? 1 : 0) : ElevationType(t);
            memcpy(out, &value, sizeof value);
            return TRUE;
        }
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
    if (NoSecurity()) return FALSE;
    if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                           nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
    size_t size = sizeof(SidHeader) + 4u * nSubAuthorityCount;
    auto* sid = static_cast<BYTE*>(malloc(size));
    if (!sid) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    sid[0] = SID_REVISION;
    sid[1] = nSubAuthorityCount;
    memcpy(sid + 2, pIdentifierAuthority->Value, 6);
    memcpy(sid + sizeof(SidHeader), subs, 4u * nSubAuthorityCount);
    *pSid = sid;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
    free(pSid);
    return nullptr;
}

BOOL WINAPI IsValidSid(PSID pSid) { return ValidSid(pSid) ? TRUE : FALSE; }

DWORD WINAPI GetLengthSid(PSID pSid) { return ValidSid(pSid) ? DWORD(SidLength(pSid)) : 0; }

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
    if (NoSecurity()) return FALSE;
    if (!ValidSid(pSid1) || !ValidSid(pSid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    size_t n = SidLength(pSid1);
    return n == SidLength(pSid2) && memcmp(pSid1, pSid2, n) == 0;
}

BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
    if (NoSecurity()) return FALSE;
    if (TokenHandle) {
        TokenObject* token = TokenFromHandle(TokenHandle);
        if (!token) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Tokens opened from a process are primary tokens; only an impersonation token
        // (or none, which means the caller's own) is accepted.
        SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
        return FALSE;
    }
    if (!IsMember || !ValidSid(SidToCheck)) {
        SetLastError(!IsMember ? ERROR_INVALID_PARAMETER : ERROR_INVALID_SID);
        return FALSE;
    }
    const vsim::TokenState& t = Sys().token;
    bool member = SameSid(SidToCheck, SidFromText(t.user));
    for (const auto& g : t.groups) {
        if (member) break;
        // A deny-only group (a filtered administrator's Administrators) grants nothing.
        if ((g.attributes & SE_GROUP_ENABLED) && !(g.attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            member = SameSid(SidToCheck, SidFromText(g.sid));
    }
    *IsMember = member ? TRUE : FALSE;
    return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid) {
    if (NoSecurity()) return FALSE;
    if (!lpName || !lpLuid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpSystemName && *lpSystemName) {
        std::string system = lpSystemName;
        while (!system.empty() && system.front() == '\\') system.erase(system.begin());
        if (!vsim::EqualsCi(system, Sys().computerName)) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return FALSE;
        }
    }
    const PrivilegeName* p = PrivilegeByName(lpName);
    if (!p) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    lpLuid->LowPart = p->luid;
    lpLuid->HighPart = 0;
    return TRUE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                  DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
    if (NoSecurity()) return FALSE;
    TokenObject* token = TokenFromHandle(TokenHandle);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(token->access & TOKEN_ADJUST_PRIVILEGES) || (PreviousState && !(token->access & TOKEN_QUERY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!DisableAllPrivileges && !NewState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    vsim::TokenState& t = Sys().token;

    // Work out the changes first: nothing changes when the previous state does not fit.
    struct Change {
        vsim::TokenPrivilege* privilege;
        bool enable;
        bool remove;
    };
    std::vector<Change> changes;
    bool notAll = false;
    if (DisableAllPrivileges) {
        for (auto& p : t.privileges)
            if (p.enabled) changes.push_back({&p, false, false});
    } else {
        for (DWORD i = 0; i < NewState->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES& entry = NewState->Privileges[i];
            const PrivilegeName* name = PrivilegeByLuid(entry.Luid);
            vsim::TokenPrivilege* p = name ? t.FindPrivilege(name->name) : nullptr;
            if (!p) {
                notAll = true;
                continue;
            }
            bool remove = entry.Attributes & SE_PRIVILEGE_REMOVED;
            bool enable = entry.Attributes & SE_PRIVILEGE_ENABLED;
            if (remove || p->enabled != enable) changes.push_back({p, enable, remove});
        }
    }
    if (PreviousState) {
        DWORD needed = DWORD(offsetof(TOKEN_PRIVILEGES, Privileges) + changes.size() * sizeof(LUID_AND_ATTRIBUTES));
        if (needed < sizeof(TOKEN_PRIVILEGES)) needed = sizeof(TOKEN_PRIVILEGES);
        if (ReturnLength) *ReturnLength = needed;
        if (BufferLength < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        PreviousState->PrivilegeCount = DWORD(changes.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            PreviousState->Privileges[i].Luid = {PrivilegeByName(changes[i].privilege->name.c_str())->luid, 0};
            PreviousState->Privileges[i].Attributes = changes[i].privilege->enabled ? SE_PRIVILEGE_ENABLED : 0;
        }
    }
    std::vector<std::string> removed;
    for (const Change& c : changes) {
        if (c.remove)
            removed.push_back(c.privilege->name);
        else
            c.privilege->enabled = c.enable;
    }
    for (const auto& name : removed)
        for (size_t i = 0; i < t.privileges.size(); ++i)
            if (t.privileges[i].name == name) t.privileges.erase(t.privileges.begin() + long(i--));
    // Success with the last error telling whether every privilege was there.
    SetLastError(notAll ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
    vsim::SystemState& s = Sys();
    if (s.IsNT() && (uFlags & (EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF))) {
        const vsim::TokenPrivilege* p = s.token.FindPrivilege(SE_SHUTDOWN_NAME);
        if (!p || !p->enabled) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
    }
    // The request is recorded; the simulated machine keeps running.
    s.restartRequests.push_back({uFlags, dwReason});
    return TRUE;
}
