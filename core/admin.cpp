// The administrator check of the version record: whether this run may do
// administrative work.
#include <cstddef>
#include <vector>

#include "core/handles.h"
#include "core/version.h"

bool COSVersion::IsAdministrator() const {
    if (m_nPlatform != PLATFORM_NT) return true;

    CKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.Receive())) return false;
    // The group list takes as much room as the system says: an account of a company
    // domain is easily in a hundred groups. The records hold pointers, so the buffer is
    // aligned for them; a list that grew between the two calls is asked for again.
    std::vector<std::max_align_t> buffer;
    DWORD needed = 0;
    BOOL read = FALSE;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        DWORD size = DWORD(buffer.size() * sizeof(std::max_align_t));
        read = GetTokenInformation(token.Get(), TokenGroups, buffer.empty() ? nullptr : buffer.data(), size, &needed);
        if (read || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) break;
        buffer.resize((needed + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    }
    token.Reset();
    if (!read) return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    CSid admins;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, admins.Receive()))
        return false;

    // A filtered (non-elevated) token keeps Administrators only for deny checks; such a
    // run could remove nothing, so only an enabled, not deny-only group counts.
    const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    bool result = false;
    for (DWORD i = 0; i < groups->GroupCount && !result; ++i) {
        const SID_AND_ATTRIBUTES& group = groups->Groups[i];
        if (!EqualSid(group.Sid, admins.Get())) continue;
        result = (group.Attributes & SE_GROUP_ENABLED) && !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
        if (!result) break;
    }
    return result;
}
