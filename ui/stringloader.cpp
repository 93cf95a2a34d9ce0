#include "ui/stringloader.h"

#include <cstring>

#include "core/dirresolver.h"

CStringLoader::CStringLoader(HINSTANCE hModule) : m_nLast(0), m_hModule(hModule) {
    std::memset(m_szBuffer, 0, sizeof m_szBuffer);
}

void CStringLoader::SetModule(HINSTANCE hModule) { m_hModule = hModule; }

char* CStringLoader::NextBuffer() {
    m_nLast = (m_nLast + 1) % BUFFER_COUNT;
    return m_szBuffer[m_nLast];
}

char* CStringLoader::Load(UINT nId) {
    char* buffer = NextBuffer();
    buffer[0] = 0;
    if (LoadStringA(m_hModule, nId, buffer, BUFFER_SIZE) <= 0) buffer[0] = 0;
    return buffer;
}

char* CStringLoader::Get(UINT nId) {
    char* text = Load(nId);
    if (text[0] != '@') return text;
    // "@file@section@key": each of the first three "@" starts a part and becomes the end
    // of the one before; a fourth stays in the key.
    char* parts[3] = {nullptr, nullptr, nullptr};
    int marked = 0;
    for (char* p = text; *p && marked < 3;) {
        char* next = CharNextA(p);
        if (*p == '@') {
            *p = 0;
            parts[marked++] = next;
        }
        p = next;
    }
    if (marked < 3) return text;
    return GetFromIni(parts[0], parts[1], parts[2]);
}

char* CStringLoader::GetFromIni(const char* pszFile, const char* pszSection, const char* pszKey) {
    CFileSpec iniFile;
    iniFile.Resolve(DIR_MODULE_FILE);
    char* buffer = NextBuffer();
    buffer[0] = 0;
    if (pszFile && *pszFile) {
        CFileSpec file;
        file.SetPath(pszFile);
        std::strcpy(iniFile.szDrive, file.szDrive);
        std::strcpy(iniFile.szDir, file.szDir);
        std::strcpy(iniFile.szFName, file.szFName);
        std::strcpy(iniFile.szExt, file.szExt);
    } else {
        std::strcpy(iniFile.szExt, ".ini");
    }
    const char* path = iniFile.MakeFullPath();
    DWORD n = GetPrivateProfileStringA(pszSection, pszKey, "", buffer, BUFFER_SIZE, path);
    if (n == 0 && iniFile.SearchFile()) n = GetPrivateProfileStringA(pszSection, pszKey, "", buffer, BUFFER_SIZE, iniFile.szFullPath);
    if (n == 0) buffer[0] = 0;
    // A backslash followed by "n" is a line break.
    char* out = buffer;
    for (const char* in = buffer; *in; ++in) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
    return buffer;
}

BOOL CStringLoader::SetTitle(HWND hWnd, UINT nId) {
    const char* text = Get(nId);
    if (!text[0]) return 0;
    return SetWindowTextA(hWnd, text);
}

BOOL CStringLoader::SetItemText(HWND hDlg, int nControlId, UINT nId) {
    const char* text = Get(nId);
    if (!text[0]) return 0;
    return SetWindowTextA(GetDlgItem(hDlg, nControlId), text);
}
