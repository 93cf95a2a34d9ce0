// The administrator check of the version record: whether this run may do
// administrative work.
#include "core/handles.h"
#include "core/version.h"

bool COSVersion::IsAdministrator() const {
    if (m_nPlatform != PLATFORM_NT) return true;

    CKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.Receive())) return false;
    // DWORD-aligned, as the token's group list holds pointers and counts.
    DWORD buffer[4096 / sizeof(DWORD)];
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token.Get(), TokenGroups, buffer, sizeof buffer, &needed);
    token.Reset();
    if (!read) return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    CSid admins;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, admins.Receive()))
        return false;

    // A filtered (non-elevated) token keeps Administrators only for deny checks; such a
    // run could remove nothing, so only an enabled, not deny-only group counts.
    const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer);
    bool result = false;
    for (DWORD i = 0; i < groups->GroupCount && !result; ++i) {
        const SID_AND_ATTRIBUTES& group = groups->Groups[i];
        if (!EqualSid(group.Sid, admins.Get())) continue;
        result = (group.Attributes & SE_GROUP_ENABLED) && !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
        if (!result) break;
    }
    return result;
}
