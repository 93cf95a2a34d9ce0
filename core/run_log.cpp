#include "core/run_log.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/json_text.h"
#include "core/text.h"

namespace {

// CMTrace ends a message at "]LOG]!>", and reads one record per line: line breaks of
// message boxes become blanks, and the end marker cannot be forged by a name.
std::string CmTraceText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    for (size_t at = out.find("]LOG]!>"); at != std::string::npos; at = out.find("]LOG]!>", at + 1)) out[at] = ')';
    return out;
}

const char* TypeName(LogType type) {
    switch (type) {
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    default: return "information";
    }
}

}  // namespace

std::string SystemErrorText(DWORD error) {
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    std::string out(text, n < sizeof text ? n : 0);
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string RecordText(const LogRecord& r) {
    std::string text = r.kind.empty() ? r.name : r.kind + (r.name.empty() ? "" : " " + r.name);
    if (!r.action.empty()) text += ": " + r.action;
    if (!r.reason.empty()) text += " (" + r.reason + ")";
    if (r.error) {
        text += ", error " + std::to_string(r.error);
        const std::string message = AnsiToUtf8(SystemErrorText(r.error));
        if (!message.empty()) text += ": " + message;
    }
    if (r.exitCode >= 0) text += ", exit code " + std::to_string(r.exitCode);
    return text;
}

std::string CmTraceLine(const LogRecord& record, const SYSTEMTIME& t, const std::string& component, DWORD thread) {
    char stamp[160];
    std::snprintf(stamp, sizeof stamp,
                  "<time=\"%02u:%02u:%02u.%03u+000\" date=\"%02u-%02u-%04u\" component=\"%s\" context=\"\" "
                  "type=\"%d\" thread=\"%lu\" file=\"\">",
                  unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond), unsigned(t.wMilliseconds),
                  unsigned(t.wMonth), unsigned(t.wDay), unsigned(t.wYear), component.c_str(), int(record.type),
                  static_cast<unsigned long>(thread));
    return "<![LOG[" + CmTraceText(RecordText(record)) + "]LOG]!>" + stamp;
}

std::string JsonLine(const LogRecord& r, const SYSTEMTIME& t) {
    char time[64];
    std::snprintf(time, sizeof time, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned(t.wYear), unsigned(t.wMonth),
                  unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond),
                  unsigned(t.wMilliseconds));
    std::string line = "{\"time\":" + JsonQuoted(time) + ",\"type\":" + JsonQuoted(TypeName(r.type)) +
                       ",\"kind\":" + JsonQuoted(r.kind) + ",\"name\":" + JsonQuoted(r.name) +
                       ",\"action\":" + JsonQuoted(r.action) +
                       ",\"reason\":" + JsonQuoted(r.reason) + ",\"error\":" + std::to_string(r.error);
    if (r.error) line += ",\"errorText\":" + JsonQuoted(AnsiToUtf8(SystemErrorText(r.error)));
    if (r.exitCode >= 0) line += ",\"exitCode\":" + std::to_string(r.exitCode);
    return line + "}";
}

bool CRunLog::Open(const std::string& path, const std::string& component) {
    m_file.Reset();
    if (path.empty()) return false;
    m_file.Reset(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file) return false;
    m_path = path;
    m_component = component;
    const size_t n = path.size();
    m_json = n >= 6 && EqualsNoCase(path.c_str() + n - 6, ".jsonl");
    return true;
}

bool CRunLog::Write(const LogRecord& record) {
    if (!m_file) return false;
    SYSTEMTIME now;
    GetSystemTime(&now);
    LogRecord utf8 = record;
    utf8.kind = AnsiToUtf8(record.kind);
    utf8.name = AnsiToUtf8(record.name);
    utf8.action = AnsiToUtf8(record.action);
    utf8.reason = AnsiToUtf8(record.reason);
    std::string line = m_json ? JsonLine(utf8, now) : CmTraceLine(utf8, now, m_component, GetCurrentThreadId());
    line += m_json ? "\n" : "\r\n";
    DWORD written = 0;
    return WriteFile(m_file.Get(), line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
}
