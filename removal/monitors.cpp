#include "removal/monitors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/handles.h"
#include "core/print_keys.h"
#include "core/text.h"
#include "core/windows_parts.h"

namespace {

using print_keys::kMonitorsKey;
// The key paths are built in work texts of this many bytes.
const size_t kKeyPathField = 255;

// The spooler takes its texts as writable; a copy for each call, null for none.
char* Writable(std::string& copy, const char* text) {
    if (!text) return nullptr;
    copy = text;
    return &copy[0];
}

// The monitor's key may go when the spooler removed the monitor or does not know it; not
// after any other answer, such as ERROR_PRINT_MONITOR_IN_USE.
bool MonitorKeyMayGo(BOOL deleted, DWORD error) { return deleted || error == ERROR_UNKNOWN_PRINT_MONITOR; }

// A monitor the spooler keeps still has its library loaded: the file step must not delete
// it. Its name is the "Driver" value of the monitor's key (a REG_SZ within its length).
void KeepMonitorLibrary(RemovalContext& context, const char* keyPath) {
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return;
    char dll[MAX_PATH];
    DWORD type = 0, size = sizeof dll;
    if (RegQueryValueExA(key.Get(), "Driver", nullptr, &type, reinterpret_cast<BYTE*>(dll), &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0 || size > sizeof dll)
        return;
    dll[size - 1] = '\0';
    if (IsEmptyText(dll) || context.UsedDriverFiles().Contains(dll)) return;
    context.UsedDriverFiles().PushBack(dll);
}

}  // namespace

void RemoveMonitors(RemovalContext& context, const char* server, const char* environment) {
    for (const std::string& item : context.Plan().Monitors) {
        // The port monitors Windows ships serve every printer of the machine.
        if (IsWindowsPortMonitor(item.c_str())) {
            context.Outcome().Kept(ItemKind::Monitor, item, KeptReason::PartOfWindows);
            continue;
        }
        std::string serverCopy, environmentCopy, nameCopy;
        SetLastError(ERROR_SUCCESS);
        BOOL deleted = DeleteMonitorA(Writable(serverCopy, server), Writable(environmentCopy, environment),
                                      Writable(nameCopy, item.c_str()));
        DWORD error = deleted ? ERROR_SUCCESS : GetLastError();
        if (deleted)
            context.Outcome().Removed(ItemKind::Monitor, item);
        else if (error != ERROR_UNKNOWN_PRINT_MONITOR)
            context.Outcome().Kept(ItemKind::Monitor, item, KeptReason::RefusedBySpooler, error);
        // Win32s keeps no monitor keys of its own.
        if (context.Os().IsWin32s()) continue;
        // An empty name or one with a backslash would name the Monitors key itself or
        // another monitor's key; a name that does not fit would be cut. Such keys stay.
        if (item.empty() || item.find('\\') != std::string::npos) continue;
        char keyPath[kKeyPathField];
        if (std::strlen(kMonitorsKey) + item.size() >= sizeof keyPath) continue;
        std::snprintf(keyPath, sizeof keyPath, "%s%s", kMonitorsKey, item.c_str());
        if (MonitorKeyMayGo(deleted, error))
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);
        else
            KeepMonitorLibrary(context, keyPath);
    }
}
