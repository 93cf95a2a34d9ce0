#include "app/script_check.h"

#include <string>
#include <vector>

#include "app/unattended_run.h"
#include "core/handles.h"
#include "core/text.h"
#include "platform/win.h"
#include "scripts/check.h"

namespace {

const char kSwitch[] = "CHECK";

// The file name of a path, for the report beside it.
std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool WriteReport(const std::string& path, const std::string& text) {
    // A Windows text file: CR LF line ends.
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

}  // namespace

bool IsScriptCheckMode(const CSwitchList& switches) { return switches.HasSwitch(kSwitch); }

int RunScriptCheck(const CSwitchList& switches) {
    std::vector<char> values(CSwitchList::VALUES_LIMIT, '\0');
    unsigned length = unsigned(values.size());
    CheckInput input;
    if (switches.GetSwitchValues(kSwitch, values.data(), &length)) {
        for (char* value = values.data(); value != nullptr; value = SplitAt(value, '\0')) {
            if (IsEmptyText(value)) break;
            StripChar(value, '"');
            if (!IsEmptyText(value)) input.scripts.push_back({value, value});
        }
    }
    if (input.scripts.empty()) return 2;
    // The report goes to /LOG:path, else beside the first script, which it then names
    // as seen from there.
    std::string reportPath = LogSwitchPath(switches);
    if (reportPath.empty()) {
        reportPath = input.scripts[0].path + ".check.txt";
        if (input.scripts.size() == 1) input.scripts[0].name = FileNameOf(input.scripts[0].path);
    }
    const CheckReport report = CheckScripts(input);
    if (!WriteReport(reportPath, FormatCheckText(report))) return 2;
    return CheckExitCode(report);
}
