// The log of an unattended run, in the forms deployment tools read: one line per
// record, appended to a file, in Configuration Manager's CMTrace format, or as JSON
// Lines when the path ends in ".jsonl". Texts are written as UTF-8 whatever the
// system's ANSI code page, so that a log read on another machine reads the same.
#pragma once

#include <string>

#include "core/handles.h"
#include "platform/win.h"

enum class LogType { Information = 1, Warning = 2, Error = 3 };

struct LogRecord {
    LogType type = LogType::Information;
    // What the record is about: an item kind ("printer", "file", ...), or "message"
    // (a message box and its answer), "run" (what the run was asked) or "summary".
    std::string kind;
    std::string name;
    // What became of it ("removed", "scheduled", "changed", "kept", "failed"), or the
    // answer given, or the summary's result.
    std::string action;
    std::string reason;
    // A Windows error, written with its text; 0 for none.
    DWORD error = 0;
    // The run's exit code, on the summary only (negative: none).
    long exitCode = -1;
};

// The record's fields are UTF-8 for these three; the error's text is added as UTF-8.
// The record as one CMTrace line (without its line end): the message, then the time
// (UTC, with a bias of +000), date, component, type and thread.
std::string CmTraceLine(const LogRecord& record, const SYSTEMTIME& utc, const std::string& component, DWORD thread);
// The record as one JSON object (without its line end).
std::string JsonLine(const LogRecord& record, const SYSTEMTIME& utc);
// The message text of a record: "kind name: action (reason), error N: text".
std::string RecordText(const LogRecord& record);

// The system's text for an error code, without its line end; "" when there is none.
std::string SystemErrorText(DWORD error);

class CRunLog {
public:
    // Opens path for appending (created when missing); false when it cannot be
    // written. component names the program in CMTrace lines.
    bool Open(const std::string& path, const std::string& component);
    bool IsOpen() const { return m_file.IsValid(); }
    const std::string& Path() const { return m_path; }
    bool IsJson() const { return m_json; }
    // Appends one record, stamped with the current UTC time; false when the write
    // failed.
    bool Write(const LogRecord& record);

private:
    CFileHandle m_file;
    std::string m_path;
    std::string m_component;
    bool m_json = false;
};
