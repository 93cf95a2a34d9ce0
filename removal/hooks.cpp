#include "removal/hooks.h"

#include <cstring>
#include <string>

#include "core/dirresolver.h"
#include "core/handles.h"
#include "core/text.h"

namespace {

// A Hooks item is split in a work text of this many bytes.
const size_t kItemField = 255;
const DWORD kWaitAfterHookMs = 1000;

typedef void(CALLBACK* HookFunction)(HWND, HINSTANCE, LPSTR, int);

}  // namespace

#if defined(_WIN32) && defined(__i386__)
// The call in assembly: the frame pointer keeps the stack pointer of the entry, so a
// function that removes fewer or more argument bytes than were pushed (a cdecl export,
// or a stdcall one of another argument count) leaves the caller's stack intact. The
// registers that every convention preserves are saved as well, and the arguments are
// pushed on a 16-byte boundary.
extern "C" void __cdecl VuinstCallHookRestoringStack(FARPROC function, HWND window, HINSTANCE instance,
                                                     char* directory, int value);
asm(".text\n"
    ".globl _VuinstCallHookRestoringStack\n"
    ".def _VuinstCallHookRestoringStack; .scl 2; .type 32; .endef\n"
    "_VuinstCallHookRestoringStack:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    andl  $-16, %esp\n"
    "    pushl 24(%ebp)\n"  // value
    "    pushl 20(%ebp)\n"  // directory
    "    pushl 16(%ebp)\n"  // instance
    "    pushl 12(%ebp)\n"  // window
    "    call  *8(%ebp)\n"
    "    leal  -12(%ebp), %esp\n"
    "    popl  %edi\n"
    "    popl  %esi\n"
    "    popl  %ebx\n"
    "    popl  %ebp\n"
    "    ret\n");

void CallHookFunction(FARPROC function, HWND window, HINSTANCE instance, char* directory, int value) {
    VuinstCallHookRestoringStack(function, window, instance, directory, value);
}
#else
// One calling convention, and the caller removes the arguments: a direct call is safe.
void CallHookFunction(FARPROC function, HWND window, HINSTANCE instance, char* directory, int value) {
    reinterpret_cast<HookFunction>(reinterpret_cast<void (*)()>(function))(window, instance, directory, value);
}
#endif

namespace {

// The directory of a resolved record with its trailing backslash; "" when the lookup
// failed, so that it is never taken for a relative path or the drive's root.
std::string DirectoryOf(CFileSpec& fileSpec) {
    if (!fileSpec.szDrive[0] && !fileSpec.szDir[0]) return "";
    std::string dir = fileSpec.MakeDirPath();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir.size() < size_t(CFileSpec::FIELD) ? dir : "";
}

// The existing file of that name in dir ("" when there is none or the path does not fit).
std::string ExistingFile(const std::string& dir, const std::string& fileName) {
    if (dir.empty()) return "";
    CFileSpec file;
    std::string path = dir + fileName;
    if (path.size() >= size_t(CFileSpec::FIELD)) return "";
    file.SetPath(path.c_str());
    return file.FileExists() ? path : "";
}

}  // namespace

void RunHooks(RemovalContext& context) {
    CFileSpec driverSpec, programSpec;
    driverSpec.Resolve(DIR_PRINTER_DRIVERS);
    programSpec.Resolve(DIR_MODULE);
    const CTextList& hooks = context.Plan().Hooks;
    if (hooks.IsEmpty()) return;
    const std::string driverDir = DirectoryOf(driverSpec);
    const std::string programDir = DirectoryOf(programSpec);
    // Without its own directory the program could hand the functions no directory and
    // not make it current again afterwards.
    if (programDir.empty()) return;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(context.Page(), GWLP_HINSTANCE));

    for (const std::string& item : hooks) {
        // Too long for the work text: passed over rather than cut.
        if (item.size() >= kItemField) continue;
        char text[kItemField];
        CopyText(text, item.c_str(), sizeof text);
        const char* exportName = SplitAt(text, ',');
        if (!exportName || !*text || !*exportName) continue;

        CFileSpec named;
        named.SetPath(text);
        std::string fileName = std::string(named.szFName) + named.szExt;
        if (fileName.empty()) continue;
        std::string library = ExistingFile(driverDir, fileName);
        if (library.empty()) library = ExistingFile(programDir, fileName);
        // A hook whose library is not installed has nothing to undo.
        if (library.empty()) continue;

        std::string libraryDir = library.substr(0, library.size() - fileName.size());
        SetCurrentDirectoryA(libraryDir.c_str());
        CModule module(LoadLibraryA(library.c_str()));
        if (module) {
            if (FARPROC function = GetProcAddress(module.Get(), exportName)) {
                // The function gets a copy of its own: it may write to it.
                char directory[CFileSpec::FIELD];
                CopyText(directory, programDir.c_str(), sizeof directory);
                CallHookFunction(function, context.Page(), instance, directory, 0);
                context.Outcome().Removed(ItemKind::Hook, item);
            } else {
                context.Outcome().Failed(ItemKind::Hook, item, GetLastError());
            }
            Sleep(kWaitAfterHookMs);
            module.Reset();
        } else {
            context.Outcome().Failed(ItemKind::Hook, item, GetLastError());
        }
        SetCurrentDirectoryA(programDir.c_str());
    }
}
