// setupapi.dll: the list of INF files of a directory and the uninstall of an OEM INF file,
// over the simulated machine's file system.
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

using vhost::M;

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// INF text as single-byte text: a UTF-16 file (byte-order mark FF FE) keeps its low bytes.
std::string InfText(const std::string& raw) {
    if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE) {
        std::string text;
        for (size_t i = 2; i + 1 < raw.size(); i += 2) text += raw[i + 1] ? '?' : raw[i];
        return text;
    }
    return raw;
}

// The value of Signature in the [Version] section, unquoted; "" when there is none.
std::string VersionSignature(const std::string& text) {
    bool inVersion = false;
    for (std::string line : vsim::Split(text, '\n')) {
        size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            inVersion = close != std::string::npos && vsim::EqualsCi(Trim(line.substr(1, close - 1)), "Version");
            continue;
        }
        size_t eq = line.find('=');
        if (!inVersion || eq == std::string::npos || !vsim::EqualsCi(Trim(line.substr(0, eq)), "Signature")) continue;
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

// Windows-style INF files carry one of the two signatures (compared ignoring case); any
// other INF file is of the legacy style.
DWORD InfStyleOf(const std::string& content) {
    std::string signature = VersionSignature(InfText(content));
    if (vsim::EqualsCi(signature, "$Windows NT$") || vsim::EqualsCi(signature, "$Chicago$")) return INF_STYLE_WIN4;
    return INF_STYLE_OLDNT;
}

std::string InfDirectory() { return M().system.windowsDir + "\\inf"; }

}  // namespace

BOOL WINAPI SetupGetInfFileListA(PCSTR DirectoryPath, DWORD InfStyle, PSTR ReturnBuffer, DWORD ReturnBufferSize,
                                 PDWORD RequiredSize) {
    if (!M().system.setupapi.available) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    if (!(InfStyle & (INF_STYLE_OLDNT | INF_STYLE_WIN4))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const vsim::FileSystemState& fs = M().files;
    std::string dir = fs.FullPath(DirectoryPath ? DirectoryPath : InfDirectory());
    if (dir.empty() || !fs.IsDir(dir)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string list;
    for (const auto& name : fs.List(dir)) {
        if (!vsim::MatchPattern("*.inf", name)) continue;
        std::string path = dir + (dir.back() == '\\' ? "" : "\\") + name;
        const vsim::FsEntry* entry = fs.Find(path);
        if (!entry || entry->directory) continue;
        if (!(InfStyleOf(entry->content) & InfStyle)) continue;
        list += name;
        list += '\0';
    }
    list += '\0';
    if (list.size() == 2 && list[0] == 0) list.resize(1);
    DWORD needed = DWORD(list.size());
    if (RequiredSize) *RequiredSize = needed;
    if (!ReturnBuffer) return TRUE;
    if (ReturnBufferSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(ReturnBuffer, list.data(), needed);
    return TRUE;
}

BOOL WINAPI SetupUninstallOEMInfA(PCSTR InfFileName, DWORD Flags, PVOID Reserved) {
    vsim::SystemState& s = M().system;
    // The function arrived with Windows XP.
    if (!s.setupapi.available || !s.NtAtLeast(5, 1)) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    auto fail = [&](DWORD error) {
        if (InfFileName) s.setupapi.calls.push_back({InfFileName, Flags, false});
        SetLastError(error);
        return FALSE;
    };
    if (!InfFileName || !*InfFileName || Reserved || strpbrk(InfFileName, "\\/:")) return fail(ERROR_INVALID_PARAMETER);
    if (!s.IsAdministrator()) return fail(ERROR_ACCESS_DENIED);
    std::string path = InfDirectory() + "\\" + InfFileName;
    const vsim::FsEntry* entry = M().files.Find(path);
    if (!entry || entry->directory) return fail(ERROR_FILE_NOT_FOUND);
    if (!(Flags & SUOI_FORCEDELETE))
        for (const auto& used : s.setupapi.infsInUse)
            if (vsim::EqualsCi(used, InfFileName)) return fail(ERROR_INF_IN_USE_BY_DEVICES);
    if (!DeleteFileA(path.c_str())) return fail(GetLastError());
    // The precompiled companion goes with it.
    std::string pnf = path;
    size_t dot = pnf.find_last_of('.');
    pnf = (dot == std::string::npos || dot < pnf.find_last_of('\\') ? pnf : pnf.substr(0, dot)) + ".PNF";
    if (M().files.Find(pnf)) DeleteFileA(pnf.c_str());
    s.setupapi.calls.push_back({InfFileName, Flags, true});
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
