// The print spooler operations over the simulated machine.
//
// Choices where Windows leaves room or differs by version:
// - Every call first asks whether the spooler answers (its service runs on NT and it is
//   not hung); when it does not, the call fails with RPC_S_SERVER_UNAVAILABLE (1722),
//   with counts and sizes set to 0.
// - Results are packed as the spooler packs them: the structures at the start of the
//   caller's buffer, their texts at its end, so every pointer stays inside the buffer.
//   The sizes reported are the exact sizes of the ANSI results.
// - The spooler keeps printer names as Unicode; the ANSI printer calls give and take
//   them in the machine's ANSI code page, a character it lacks becoming "?", so such a
//   printer does not open by the name the ANSI enumeration gives (EnumPrintersW, levels
//   2 and 4, gives the real one).
// - Access rights are checked on NT only: administering a printer, deleting it and
//   changing drivers, monitors and print processors need an administrator token.
// - PRINTER_ATTRIBUTE_DEFAULT is reported for the default printer (the WIN.INI
//   "windows" "device" entry) on Windows 9x only, as documented; setting it through
//   SetPrinterA makes the printer the default there and is ignored on NT.
// - Job control on NT needs an administrator token (which may manage every document).
//   JOB_CONTROL_CANCEL and JOB_CONTROL_DELETE both remove a waiting job at once; a job
//   that is printing or still being written is marked as being deleted and goes when
//   its print time is over or its writer ends the document. PRINTER_CONTROL_PURGE does
//   the same to every job of the printer.
// - Jobs print on the virtual clock (vsim::RunPrintQueues, run by every call).
// - DeletePrinter removes a printer without jobs with its registry key at once; the
//   handle stays open and further calls on it fail with ERROR_PRINTER_DELETED. A
//   printer with jobs to process is marked PRINTER_STATUS_PENDING_DELETION instead: it
//   stays listed, its handles keep working, it takes no new document
//   (ERROR_PRINTER_DELETED), cannot be paused, keeps its driver in use, and goes with
//   its last job. A paused printer with jobs is not deleted (ERROR_ACCESS_DENIED).
// - StartDocPrinterA queues a job being written (JOB_STATUS_SPOOLING) for the handle;
//   a second document on the same handle fails with ERROR_INVALID_PRINTER_STATE, the
//   page and write calls without a document with ERROR_SPL_NO_STARTDOC. EndDocPrinter
//   (or ClosePrinter) ends the writing; the job then waits in the queue, since the
//   simulated devices print only jobs that a machine file gives a print time.
// - Handles opened before the spooler service last started are stale
//   (ERROR_INVALID_HANDLE), as the spooler's context handles are after a restart.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/vspool/environment.h"
#include "platform/win.h"
#include "common.h"

using vhost::M;
using vhost::Fail;

using vsim::Machine;

namespace {

constexpr DWORD kRegSz = 1;

struct PrinterHandle : vsim::HandleObject {
    bool server = false;
    std::string fullName;
    uint64_t serial = 0;
    DWORD access = 0;
    uint64_t generation = 0;
    // The job this handle is writing (StartDocPrinterA); 0 when none.
    DWORD document = 0;
};

bool Available(Machine& m) {
    if (vsim::SpoolerAvailable(m)) {
        vsim::RunPrintQueues(m);
        return true;
    }
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return false;
}

// A server name argument: none, "" or this machine ("\\NAME" or "NAME").
bool IsLocalServer(Machine& m, const char* name) {
    if (!name || !*name) return true;
    std::string s = name;
    if (s.size() > 2 && s[0] == '\\' && s[1] == '\\') s = s.substr(2);
    return vsim::EqualsCi(s, vsim::SplComputerName(m));
}

// Spooler available and the server argument names this machine.
bool LocalCall(Machine& m, const char* server) {
    if (!Available(m)) return false;
    if (!IsLocalServer(m, server)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

bool Administrator(Machine& m) {
    if (vsim::SplIsAdministrator(m)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// Environment argument in its canonical spelling; "" (with 1805 set) for an unknown one.
std::string Environment(Machine& m, const char* environment) {
    std::string env = vsim::CanonicalEnvironment(m, environment);
    if (env.empty()) SetLastError(ERROR_INVALID_ENVIRONMENT);
    return env;
}

DWORD MapGenericPrinterAccess(DWORD access) {
    if (access & GENERIC_READ) access |= PRINTER_READ;
    if (access & GENERIC_WRITE) access |= PRINTER_WRITE;
    if (access & GENERIC_EXECUTE) access |= PRINTER_EXECUTE;
    if (access & GENERIC_ALL) access |= PRINTER_ALL_ACCESS;
    return access & ~(DWORD)(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// --- Packing ---

// Places texts at the end of the caller's buffer, counting only in the first pass.
class TextSink {
public:
    TextSink() = default;
    TextSink(LPBYTE buffer, DWORD size) : base_(buffer), end_(buffer + size) {}
    LPSTR Put(const std::string& text) {
        size_t n = text.size() + 1;
        bytes_ += n;
        if (!base_) return nullptr;
        end_ -= n;
        std::memcpy(end_, text.c_str(), n);
        return reinterpret_cast<LPSTR>(end_);
    }
    // A multi-string: each text with its zero, then one more zero; none when empty.
    LPSTR PutMulti(const std::vector<std::string>& texts) {
        if (texts.empty()) return nullptr;
        std::string joined;
        for (const auto& t : texts) joined += t + '\0';
        return Put(joined);
    }
    LPSTR PutOptional(const std::string& text) { return text.empty() ? nullptr : Put(text); }
    size_t Bytes() const { return bytes_; }

private:
    LPBYTE base_ = nullptr;
    LPBYTE end_ = nullptr;
    size_t bytes_ = 0;
};

// The spooler keeps its names as Unicode (UTF-8 here). The ANSI calls give them in the
// machine's ANSI code page, a character it cannot hold as "?" (WideCharToMultiByte's
// default), and read a name given to them in that code page.
std::u16string WideOf(const std::string& text) {
    if (text.empty()) return std::u16string();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::u16string wide(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

std::string AnsiOf(const std::string& text) {
    if (GetACP() == CP_UTF8 || text.empty()) return text;
    const std::u16string wide = WideOf(text);
    if (wide.empty()) return text;
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::string NameFromAnsi(const std::string& text) {
    if (GetACP() == CP_UTF8 || text.empty()) return text;
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return text;
    std::u16string wide(size_t(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(m > 0 ? m : 0), '\0');
    if (m > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

// The wide counterpart of TextSink: UTF-16 texts at the end of the caller's buffer.
class WideSink {
public:
    WideSink() = default;
    WideSink(LPBYTE buffer, DWORD size) : base_(buffer), end_(buffer + size) {}
    LPWSTR Put(const std::string& text) {
        const std::u16string wide = WideOf(text);
        size_t n = (wide.size() + 1) * sizeof(WCHAR);
        bytes_ += n;
        if (!base_) return nullptr;
        end_ -= n;
        std::memcpy(end_, wide.c_str(), n);
        return reinterpret_cast<LPWSTR>(end_);
    }
    size_t Bytes() const { return bytes_; }

private:
    LPBYTE base_ = nullptr;
    LPBYTE end_ = nullptr;
    size_t bytes_ = 0;
};

// Packs count structures of type T filled by fill(T*, TextSink&, index). Implements the
// size protocol: too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and reports the
// size needed.
template <class T, class Fill, class Sink = TextSink>
BOOL Pack(size_t count, Fill fill, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    Sink counter;
    for (size_t i = 0; i < count; ++i) {
        T scratch{};
        fill(&scratch, counter, i);
    }
    size_t needed = count * sizeof(T) + counter.Bytes();
    *pcbNeeded = (DWORD)needed;
    if (pcReturned) *pcReturned = 0;
    if (needed == 0) return TRUE;
    if (!buffer && cbBuf > 0) return Fail(ERROR_INVALID_USER_BUFFER);
    if (!buffer || cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    Sink writer(buffer, cbBuf);
    T* out = reinterpret_cast<T*>(buffer);
    for (size_t i = 0; i < count; ++i) {
        T item{};
        fill(&item, writer, i);
        std::memcpy(&out[i], &item, sizeof(T));
    }
    if (pcReturned) *pcReturned = (DWORD)count;
    return TRUE;
}

// A single text in the size protocol of the directory calls.
BOOL PackText(const std::string& text, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
    DWORD needed = (DWORD)text.size() + 1;
    *pcbNeeded = needed;
    if (!buffer || cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), needed);
    return TRUE;
}

// --- Printers ---

std::string DefaultPrinterName() {
    char device[512] = "";
    GetProfileStringA("windows", "device", "", device, sizeof device);
    std::string text = device;
    return text.substr(0, text.find(','));
}

DWORD ReportedAttributes(Machine& m, const vsim::Printer& p, const std::string& defaultName) {
    DWORD attributes = p.attributes & ~(DWORD)(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                                               PRINTER_ATTRIBUTE_DEFAULT);
    attributes |= p.IsConnection() ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL;
    if (!vsim::SplIsNt(m) && !defaultName.empty() && vsim::EqualsCi(defaultName, p.FullName()))
        attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    return attributes;
}

// Fills one printer structure of the given level; the level was checked before.
struct PrinterFiller {
    Machine& m;
    std::string defaultName;
    DWORD level;

    size_t Size() const {
        switch (level) {
        case 1: return sizeof(PRINTER_INFO_1A);
        case 2: return sizeof(PRINTER_INFO_2A);
        case 4: return sizeof(PRINTER_INFO_4A);
        default: return sizeof(PRINTER_INFO_5A);
        }
    }

    void Fill1(PRINTER_INFO_1A* out, TextSink& s, const vsim::Printer& p) const {
        out->Flags = PRINTER_ENUM_ICON8;
        out->pDescription = s.Put(AnsiOf(p.FullName() + "," + p.driver + "," + p.location));
        out->pName = s.Put(AnsiOf(p.FullName()));
        out->pComment = s.Put(AnsiOf(p.comment));
    }
    void Fill2(PRINTER_INFO_2A* out, TextSink& s, const vsim::Printer& p) const {
        out->pServerName = p.IsConnection() ? s.Put(AnsiOf("\\\\" + p.server)) : nullptr;
        out->pPrinterName = s.Put(AnsiOf(p.FullName()));
        out->pShareName = s.Put(AnsiOf(p.shareName));
        out->pPortName = s.Put(AnsiOf(p.port));
        out->pDriverName = s.Put(AnsiOf(p.driver));
        out->pComment = s.Put(AnsiOf(p.comment));
        out->pLocation = s.Put(AnsiOf(p.location));
        out->pDevMode = nullptr;
        out->pSepFile = s.Put(AnsiOf(p.sepFile));
        out->pPrintProcessor = s.Put(AnsiOf(p.printProcessor));
        out->pDatatype = s.Put(AnsiOf(p.datatype));
        out->pParameters = s.Put(AnsiOf(p.parameters));
        out->pSecurityDescriptor = nullptr;
        out->Attributes = ReportedAttributes(m, p, defaultName);
        out->Priority = p.priority;
        out->DefaultPriority = p.defaultPriority;
        out->StartTime = 0;
        out->UntilTime = 0;
        out->Status = p.status;
        out->cJobs = (DWORD)p.jobs.size();
        out->AveragePPM = 0;
    }
    void Fill4(PRINTER_INFO_4A* out, TextSink& s, const vsim::Printer& p) const {
        out->pPrinterName = s.Put(AnsiOf(p.FullName()));
        out->pServerName = p.IsConnection() ? s.Put(AnsiOf("\\\\" + p.server)) : nullptr;
        out->Attributes = ReportedAttributes(m, p, defaultName);
    }
    void Fill5(PRINTER_INFO_5A* out, TextSink& s, const vsim::Printer& p) const {
        out->pPrinterName = s.Put(AnsiOf(p.FullName()));
        out->pPortName = s.Put(AnsiOf(p.port));
        out->Attributes = ReportedAttributes(m, p, defaultName);
        out->DeviceNotSelectedTimeout = 15000;
        out->TransmissionRetryTimeout = 45000;
    }

    void Fill2W(PRINTER_INFO_2W* out, WideSink& s, const vsim::Printer& p) const {
        out->pServerName = p.IsConnection() ? s.Put("\\\\" + p.server) : nullptr;
        out->pPrinterName = s.Put(p.FullName());
        out->pShareName = s.Put(p.shareName);
        out->pPortName = s.Put(p.port);
        out->pDriverName = s.Put(p.driver);
        out->pComment = s.Put(p.comment);
        out->pLocation = s.Put(p.location);
        out->pDevMode = nullptr;
        out->pSepFile = s.Put(p.sepFile);
        out->pPrintProcessor = s.Put(p.printProcessor);
        out->pDatatype = s.Put(p.datatype);
        out->pParameters = s.Put(p.parameters);
        out->pSecurityDescriptor = nullptr;
        out->Attributes = ReportedAttributes(m, p, defaultName);
        out->Priority = p.priority;
        out->DefaultPriority = p.defaultPriority;
        out->Status = p.status;
        out->cJobs = (DWORD)p.jobs.size();
    }
    void Fill4W(PRINTER_INFO_4W* out, WideSink& s, const vsim::Printer& p) const {
        out->pPrinterName = s.Put(p.FullName());
        out->pServerName = p.IsConnection() ? s.Put("\\\\" + p.server) : nullptr;
        out->Attributes = ReportedAttributes(m, p, defaultName);
    }
    // Levels 2 and 4, the wide ones the program reads; the level was checked before.
    BOOL PackWide(const std::vector<const vsim::Printer*>& list, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned) const {
        if (level == 2)
            return ::Pack<PRINTER_INFO_2W, std::function<void(PRINTER_INFO_2W*, WideSink&, size_t)>, WideSink>(
                list.size(), [&](PRINTER_INFO_2W* o, WideSink& s, size_t i) { Fill2W(o, s, *list[i]); }, buffer,
                cbBuf, pcbNeeded, pcReturned);
        return ::Pack<PRINTER_INFO_4W, std::function<void(PRINTER_INFO_4W*, WideSink&, size_t)>, WideSink>(
            list.size(), [&](PRINTER_INFO_4W* o, WideSink& s, size_t i) { Fill4W(o, s, *list[i]); }, buffer, cbBuf,
            pcbNeeded, pcReturned);
    }

    BOOL Pack(const std::vector<const vsim::Printer*>& list, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
              LPDWORD pcReturned) const {
        switch (level) {
        case 1:
            return ::Pack<PRINTER_INFO_1A>(
                list.size(), [&](PRINTER_INFO_1A* o, TextSink& s, size_t i) { Fill1(o, s, *list[i]); }, buffer,
                cbBuf, pcbNeeded, pcReturned);
        case 2:
            return ::Pack<PRINTER_INFO_2A>(
                list.size(), [&](PRINTER_INFO_2A* o, TextSink& s, size_t i) { Fill2(o, s, *list[i]); }, buffer,
                cbBuf, pcbNeeded, pcReturned);
        case 4:
            return ::Pack<PRINTER_INFO_4A>(
                list.size(), [&](PRINTER_INFO_4A* o, TextSink& s, size_t i) { Fill4(o, s, *list[i]); }, buffer,
                cbBuf, pcbNeeded, pcReturned);
        default:
            return ::Pack<PRINTER_INFO_5A>(
                list.size(), [&](PRINTER_INFO_5A* o, TextSink& s, size_t i) { Fill5(o, s, *list[i]); }, buffer,
                cbBuf, pcbNeeded, pcReturned);
        }
    }
};

bool PrinterLevelSupported(Machine& m, DWORD level) {
    // PRINTER_INFO_4 is an NT structure.
    return level == 1 || level == 2 || level == 5 || (level == 4 && vsim::SplIsNt(m));
}

// The printer behind a handle; null with the error set.
vsim::Printer* PrinterOf(Machine& m, HANDLE h, PrinterHandle** handle = nullptr) {
    if (!Available(m)) return nullptr;
    auto* ph = m.handles.Get<PrinterHandle>((uintptr_t)h);
    if (!ph || ph->generation != m.spooler.generation || ph->server) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    vsim::Printer* p = m.spooler.FindPrinter(ph->fullName);
    if (!p || p->serial != ph->serial) {
        SetLastError(ERROR_PRINTER_DELETED);
        return nullptr;
    }
    if (handle) *handle = ph;
    return p;
}

// Printer defaults and handle access are NT notions; Windows 9x grants everything.
bool Granted(Machine& m, const PrinterHandle* ph, DWORD rights) {
    if (!vsim::SplIsNt(m) || (ph->access & rights) == rights) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

// A name for a new printer: the local spooler of Windows takes up to 220 characters
// (without the "\\server\" a connection adds) and refuses a longer one, or one with a
// backslash or comma, with ERROR_INVALID_PRINTER_NAME.
bool ValidPrinterName(const char* name) {
    if (!name || !*name) return false;
    size_t n = std::strlen(name);
    return n < 221 && !std::strchr(name, '\\') && !std::strchr(name, ',');
}

const vsim::PrintProcessor* FindProcessor(Machine& m, const std::string& name) {
    vsim::PrintEnvironment* env = m.spooler.FindEnvironment(vsim::NativeEnvironment(m));
    if (!env) return nullptr;
    auto it = env->printProcessors.find(name);
    return it == env->printProcessors.end() ? nullptr : &it->second;
}

bool DatatypeAccepted(const vsim::PrintProcessor& proc, const std::string& datatype) {
    if (proc.datatypes.empty()) return true;
    for (const auto& t : proc.datatypes)
        if (vsim::EqualsCi(t, datatype)) return true;
    return false;
}

bool PortKnown(Machine& m, const std::string& port) {
    for (const auto& mon : m.spooler.monitors)
        for (const auto& p : mon.second.ports)
            if (vsim::EqualsCi(p, port)) return true;
    return false;
}

// Windows 9x makes a printer the default through its DEFAULT attribute; the profile
// entry names the driver file as its second field there.
void MakeDefault9x(Machine& m, const vsim::Printer& p) {
    std::string driverFile = "winspool";
    if (vsim::PrinterDriver* d = m.spooler.FindDriver(vsim::NativeEnvironment(m), p.driver)) {
        std::string base = d->driverPath.substr(d->driverPath.find_last_of("\\/") + 1);
        driverFile = base.substr(0, base.find('.'));
    }
    std::string entry = p.FullName() + "," + driverFile + "," + p.port;
    WriteProfileStringA("windows", "device", entry.c_str());
}

void RenamePrinterKey(Machine& m, const std::string& from, const std::string& to) {
    vsim::RegKey* printers = m.registry.Find("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers");
    if (!printers) return;
    auto key = printers->SharedSubkey(from);
    if (!key) return;
    printers->subkeys.erase(from);
    key->name = to;
    printers->subkeys[to] = key;
    m.registry.SetString(vsim::PrinterKeyPath(to), "Name", to);
}

// Keeps the values of the printer's key in step, where the key is there.
void UpdatePrinterKey(Machine& m, const vsim::Printer& p) {
    std::string key = vsim::PrinterKeyPath(p.name);
    if (p.IsConnection() || !m.registry.Exists(key)) return;
    auto update = [&](const char* name, const std::string& value) {
        if (m.registry.HasValue(key, name)) m.registry.SetString(key, name, value);
    };
    update("Printer Driver", p.driver);
    update("Port", p.port);
    update("Print Processor", p.printProcessor);
    update("Datatype", p.datatype);
    if (m.registry.HasValue(key, "Attributes"))
        m.registry.SetDword(key, "Attributes", p.attributes | PRINTER_ATTRIBUTE_LOCAL);
}

// Cancelling or deleting a job: a waiting one goes at once; one that is printing or
// still being written is marked and goes when it is done.
void DeleteJob(vsim::Printer& p, std::vector<vsim::PrintJob>::iterator job) {
    if (job->status & (JOB_STATUS_PRINTING | JOB_STATUS_SPOOLING))
        job->status |= JOB_STATUS_DELETING;
    else
        p.jobs.erase(job);
}

void PurgeJobs(vsim::Printer& p) {
    for (size_t i = p.jobs.size(); i-- > 0;) DeleteJob(p, p.jobs.begin() + (ptrdiff_t)i);
}

HANDLE NewPrinterHandle(Machine& m, const vsim::Printer* p, DWORD access) {
    auto ph = std::make_unique<PrinterHandle>();
    ph->server = p == nullptr;
    if (p) {
        ph->fullName = p->FullName();
        ph->serial = p->serial;
    }
    ph->access = access;
    ph->generation = m.spooler.generation;
    return (HANDLE)m.handles.Add(std::move(ph));
}

}  // namespace

namespace {

// The printers an enumeration lists, in the spooler's order; false with the error set.
bool EnumeratedPrinters(Machine& m, DWORD Flags, const std::string* name, std::vector<const vsim::Printer*>& list) {
    bool nt = vsim::SplIsNt(m);
    bool locals = (Flags & PRINTER_ENUM_LOCAL) != 0;
    // Windows 9x's local provider holds the network printers as well.
    bool connections = (Flags & PRINTER_ENUM_CONNECTIONS) != 0 || (!nt && locals);
    std::string defaultName = DefaultPrinterName();
    if (Flags & PRINTER_ENUM_NAME) {
        if (IsLocalServer(m, name ? name->c_str() : nullptr)) {
            locals = true;
        } else {
            // The printers another server shares.
            std::string server = *name;
            if (server.size() > 2 && server[0] == '\\' && server[1] == '\\') server = server.substr(2);
            bool known = false;
            for (const auto& kv : m.spooler.network)
                if (vsim::EqualsCi(kv.second.server, server)) {
                    list.push_back(&kv.second);
                    known = true;
                }
            if (!known) return Fail(ERROR_INVALID_NAME);
        }
    }
    for (const vsim::Printer* p : m.spooler.Ordered()) {
        if (p->IsConnection() ? connections : locals) list.push_back(p);
    }
    if ((Flags & PRINTER_ENUM_DEFAULT) && !nt && !(Flags & ~(DWORD)PRINTER_ENUM_DEFAULT)) {
        if (const vsim::Printer* p = m.spooler.FindPrinter(defaultName)) list.push_back(p);
    }
    return true;
}

}  // namespace

BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    Machine& m = M();
    if (!Available(m)) return FALSE;
    if (!PrinterLevelSupported(m, Level)) return Fail(ERROR_INVALID_LEVEL);
    std::vector<const vsim::Printer*> list;
    const std::string name = Name ? NameFromAnsi(Name) : std::string();
    if (!EnumeratedPrinters(m, Flags, Name ? &name : nullptr, list)) return FALSE;
    PrinterFiller filler{m, DefaultPrinterName(), Level};
    return filler.Pack(list, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
    Machine& m = M();
    // Windows 9x has the wide function as a stub only.
    if (!vsim::SplIsNt(m)) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    if (!Available(m)) return FALSE;
    if (Level != 2 && Level != 4) return Fail(ERROR_INVALID_LEVEL);
    std::string name;
    if (Name) {
        size_t n = 0;
        while (Name[n]) ++n;
        int bytes = n ? WideCharToMultiByte(CP_UTF8, 0, Name, int(n), nullptr, 0, nullptr, nullptr) : 0;
        name.assign(size_t(bytes > 0 ? bytes : 0), '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, Name, int(n), &name[0], bytes, nullptr, nullptr);
    }
    std::vector<const vsim::Printer*> list;
    if (!EnumeratedPrinters(m, Flags, Name ? &name : nullptr, list)) return FALSE;
    PrinterFiller filler{m, DefaultPrinterName(), Level};
    return filler.PackWide(list, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    Machine& m = M();
    if (!Available(m)) return FALSE;
    bool nt = vsim::SplIsNt(m);
    if (pPrinterName && !*pPrinterName) return Fail(ERROR_INVALID_PARAMETER);

    DWORD access = MapGenericPrinterAccess(pDefault ? pDefault->DesiredAccess : 0);
    const vsim::Printer* printer = nullptr;
    bool server = false;
    if (!pPrinterName) {
        if (!nt) return Fail(ERROR_INVALID_PARAMETER);
        server = true;
    } else {
        std::string name = NameFromAnsi(pPrinterName);
        if (std::strlen(pPrinterName) > 259) return Fail(ERROR_INVALID_PRINTER_NAME);
        printer = m.spooler.FindPrinter(name);
        if (!printer && name.size() > 2 && name[0] == '\\' && name[1] == '\\') {
            // "\\THISMACHINE\printer" is a local printer; "\\THISMACHINE" the server itself.
            size_t slash = name.find('\\', 2);
            std::string host = name.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (vsim::EqualsCi(host, vsim::SplComputerName(m))) {
                if (slash == std::string::npos || slash + 1 == name.size())
                    server = nt;
                else
                    printer = m.spooler.FindPrinter(name.substr(slash + 1));
                if (printer && printer->IsConnection()) printer = nullptr;
            }
        }
        if (!printer && !server) return Fail(ERROR_INVALID_PRINTER_NAME);
    }

    if (nt) {
        DWORD adminRights = server ? (DWORD)SERVER_ACCESS_ADMINISTER
                                   : (DWORD)(PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER);
        if ((access & adminRights) && !Administrator(m)) return FALSE;
        if (access == 0) access = server ? (DWORD)SERVER_ACCESS_ENUMERATE : (DWORD)PRINTER_ACCESS_USE;
    } else {
        access = PRINTER_ALL_ACCESS;
    }
    if (printer && pDefault && pDefault->pDatatype) {
        const vsim::PrintProcessor* proc = FindProcessor(m, printer->printProcessor);
        if (proc && !DatatypeAccepted(*proc, pDefault->pDatatype)) return Fail(ERROR_INVALID_DATATYPE);
    }
    *phPrinter = NewPrinterHandle(m, printer, access);
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    Machine& m = M();
    if (!m.handles.Get<PrinterHandle>((uintptr_t)hPrinter)) return Fail(ERROR_INVALID_HANDLE);
    // A document still being written ends with its handle.
    if (m.handles.Get<PrinterHandle>((uintptr_t)hPrinter)->document) EndDocPrinter(hPrinter);
    // The handle goes whatever state the spooler is in.
    m.handles.Close((uintptr_t)hPrinter);
    return TRUE;
}

BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    Machine& m = M();
    vsim::Printer* p = PrinterOf(m, hPrinter);
    if (!p) return FALSE;
    if (!PrinterLevelSupported(m, Level)) return Fail(ERROR_INVALID_LEVEL);
    PrinterFiller filler{m, DefaultPrinterName(), Level};
    return filler.Pack({p}, pPrinter, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    Machine& m = M();
    PrinterHandle* ph = nullptr;
    vsim::Printer* p = PrinterOf(m, hPrinter, &ph);
    if (!p) return FALSE;
    if (!Granted(m, ph, PRINTER_ACCESS_ADMINISTER)) return FALSE;

    if (Level == 0) {
        switch (Command) {
        case PRINTER_CONTROL_PAUSE:
            if (p->status & PRINTER_STATUS_PENDING_DELETION) return Fail(ERROR_PRINTER_DELETED);
            p->status |= PRINTER_STATUS_PAUSED;
            return TRUE;
        case PRINTER_CONTROL_RESUME:
            p->status &= ~(DWORD)PRINTER_STATUS_PAUSED;
            vsim::RunPrintQueues(m);
            return TRUE;
        case PRINTER_CONTROL_PURGE:
            PurgeJobs(*p);
            vsim::RunPrintQueues(m);
            return TRUE;
        case PRINTER_CONTROL_SET_STATUS:
            if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
            std::memcpy(&p->status, pPrinter, sizeof(DWORD));
            return TRUE;
        default: return Fail(ERROR_INVALID_PRINTER_COMMAND);
        }
    }
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (Command != 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
    if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
    PRINTER_INFO_2A info;
    std::memcpy(&info, pPrinter, sizeof info);

    // Everything is checked before anything changes.
    std::string newName = p->name;
    if (info.pPrinterName) {
        std::string given = NameFromAnsi(info.pPrinterName);
        if (!vsim::EqualsCi(given, p->FullName())) {
            if (p->IsConnection() || !ValidPrinterName(info.pPrinterName)) return Fail(ERROR_INVALID_PRINTER_NAME);
            if (m.spooler.FindPrinter(given)) return Fail(ERROR_PRINTER_ALREADY_EXISTS);
            newName = given;
        }
    }
    if (!info.pDriverName || !m.spooler.FindDriver(vsim::NativeEnvironment(m), info.pDriverName))
        return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    const vsim::PrintProcessor* proc = info.pPrintProcessor ? FindProcessor(m, info.pPrintProcessor) : nullptr;
    if (!proc) return Fail(ERROR_UNKNOWN_PRINTPROCESSOR);
    if (!info.pDatatype || !DatatypeAccepted(*proc, info.pDatatype)) return Fail(ERROR_INVALID_DATATYPE);
    if (!info.pPortName || !*info.pPortName) return Fail(ERROR_UNKNOWN_PORT);
    if (info.Priority < 1 || info.Priority > 99) return Fail(ERROR_INVALID_PRIORITY);

    p->driver = info.pDriverName;
    p->printProcessor = info.pPrintProcessor;
    p->datatype = info.pDatatype;
    p->port = info.pPortName;
    if (info.pShareName) p->shareName = info.pShareName;
    if (info.pComment) p->comment = info.pComment;
    if (info.pLocation) p->location = info.pLocation;
    if (info.pSepFile) p->sepFile = info.pSepFile;
    if (info.pParameters) p->parameters = info.pParameters;
    p->priority = info.Priority;
    p->defaultPriority = info.DefaultPriority;
    p->attributes = info.Attributes & ~(DWORD)(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                                               PRINTER_ATTRIBUTE_DEFAULT);
    UpdatePrinterKey(m, *p);
    if (newName != p->name) {
        vsim::Printer moved = *p;
        std::string oldName = p->name;
        m.spooler.printers.erase(oldName);
        moved.name = newName;
        m.spooler.printers[newName] = moved;
        RenamePrinterKey(m, oldName, newName);
        ph->fullName = newName;
        p = m.spooler.FindPrinter(newName);
    }
    if (!vsim::SplIsNt(m) && (info.Attributes & PRINTER_ATTRIBUTE_DEFAULT)) MakeDefault9x(m, *p);
    return TRUE;
}

HANDLE WINAPI AddPrinterA(LPSTR pName, DWORD Level, LPBYTE pPrinter) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return nullptr;
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    if (!pPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Administrator(m)) return nullptr;
    PRINTER_INFO_2A info;
    std::memcpy(&info, pPrinter, sizeof info);
    DWORD error = 0;
    const vsim::PrintProcessor* proc = info.pPrintProcessor ? FindProcessor(m, info.pPrintProcessor) : nullptr;
    std::string datatype = info.pDatatype ? info.pDatatype : "RAW";
    if (!ValidPrinterName(info.pPrinterName))
        error = ERROR_INVALID_PRINTER_NAME;
    else if (m.spooler.FindPrinter(NameFromAnsi(info.pPrinterName)))
        error = ERROR_PRINTER_ALREADY_EXISTS;
    else if (!info.pDriverName || !m.spooler.FindDriver(vsim::NativeEnvironment(m), info.pDriverName))
        error = ERROR_UNKNOWN_PRINTER_DRIVER;
    else if (!proc)
        error = ERROR_UNKNOWN_PRINTPROCESSOR;
    else if (!DatatypeAccepted(*proc, datatype))
        error = ERROR_INVALID_DATATYPE;
    else if (!info.pPortName || !PortKnown(m, info.pPortName))
        error = ERROR_UNKNOWN_PORT;
    if (error) {
        SetLastError(error);
        return nullptr;
    }
    vsim::Printer& p = vsim::AddPrinter(m, NameFromAnsi(info.pPrinterName), info.pDriverName, info.pPortName,
                                        info.pPrintProcessor,
                                        info.Attributes & ~(DWORD)(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                                                                   PRINTER_ATTRIBUTE_DEFAULT));
    p.datatype = datatype;
    if (info.pShareName) p.shareName = info.pShareName;
    if (info.pComment) p.comment = info.pComment;
    if (info.pLocation) p.location = info.pLocation;
    if (info.pSepFile) p.sepFile = info.pSepFile;
    if (info.pParameters) p.parameters = info.pParameters;
    if (info.Priority >= 1 && info.Priority <= 99) p.priority = info.Priority;
    UpdatePrinterKey(m, p);
    return NewPrinterHandle(m, &p, PRINTER_ALL_ACCESS);
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
    Machine& m = M();
    PrinterHandle* ph = nullptr;
    vsim::Printer* p = PrinterOf(m, hPrinter, &ph);
    if (!p) return FALSE;
    // A connection goes with DeletePrinterConnectionA; the printer itself is the server's.
    if (p->IsConnection()) return Fail(ERROR_ACCESS_DENIED);
    if (!Granted(m, ph, DELETE)) return FALSE;
    if (!p->jobs.empty()) {
        if (p->status & PRINTER_STATUS_PAUSED) return Fail(ERROR_ACCESS_DENIED);
        p->status |= PRINTER_STATUS_PENDING_DELETION;
        return TRUE;
    }
    vsim::RemovePrinter(m, p->FullName());
    return TRUE;
}

BOOL WINAPI AddPrinterConnectionA(LPSTR pName) {
    Machine& m = M();
    if (!Available(m)) return FALSE;
    if (!pName) return Fail(ERROR_INVALID_PARAMETER);
    if (m.spooler.FindPrinter(pName)) return TRUE;
    auto it = m.spooler.network.find(pName);
    if (it == m.spooler.network.end()) return Fail(ERROR_INVALID_PRINTER_NAME);
    const vsim::Printer& remote = it->second;
    vsim::Printer& p = vsim::AddConnection(m, remote.server, remote.name, remote.driver);
    uint64_t serial = p.serial;
    p = remote;
    p.serial = serial;
    p.jobs.clear();
    return TRUE;
}

BOOL WINAPI DeletePrinterConnectionA(LPSTR pName) {
    Machine& m = M();
    if (!Available(m)) return FALSE;
    if (!pName) return Fail(ERROR_INVALID_PARAMETER);
    vsim::Printer* p = m.spooler.FindPrinter(NameFromAnsi(pName));
    if (!p || !p->IsConnection()) return Fail(ERROR_INVALID_PRINTER_NAME);
    vsim::RemovePrinter(m, p->FullName());
    return TRUE;
}

DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded) {
    if (!pcbNeeded) return RPC_X_NULL_REF_POINTER;
    Machine& m = M();
    vsim::Printer* p = PrinterOf(m, hPrinter);
    if (!p) return GetLastError();
    if (!pValueName) return ERROR_INVALID_PARAMETER;
    vsim::PrinterDataValue value;
    if (!vsim::GetPrinterData(m, p->FullName(), pValueName, &value)) return ERROR_FILE_NOT_FOUND;
    *pcbNeeded = (DWORD)value.bytes.size();
    if (pType) *pType = value.type;
    if (value.bytes.size() > nSize || (!pData && !value.bytes.empty())) return ERROR_MORE_DATA;
    if (!value.bytes.empty()) std::memcpy(pData, value.bytes.data(), value.bytes.size());
    return ERROR_SUCCESS;
}

DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    Machine& m = M();
    PrinterHandle* ph = nullptr;
    vsim::Printer* p = PrinterOf(m, hPrinter, &ph);
    if (!p) return GetLastError();
    if (!Granted(m, ph, PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    if (!pValueName) return ERROR_INVALID_PARAMETER;
    if (!pData && cbData) return RPC_X_NULL_REF_POINTER;
    std::string bytes = pData ? std::string(reinterpret_cast<const char*>(pData), cbData) : std::string();
    vsim::SetPrinterData(m, p->FullName(), pValueName, Type, bytes);
    return ERROR_SUCCESS;
}

BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer) {
    if (!pcchBuffer) return Fail(ERROR_INVALID_PARAMETER);
    Machine& m = M();
    if (!vsim::SplIsNt(m)) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    std::string name = DefaultPrinterName();
    if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    DWORD needed = (DWORD)name.size() + 1;
    if (!pszBuffer || *pcchBuffer < needed) {
        *pcchBuffer = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(pszBuffer, name.c_str(), needed);
    *pcchBuffer = needed;
    return TRUE;
}

BOOL WINAPI SetDefaultPrinterA(LPCSTR pszPrinter) {
    Machine& m = M();
    if (!vsim::SplIsNt(m)) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (!Available(m)) return FALSE;
    const vsim::Printer* p = nullptr;
    if (!pszPrinter || !*pszPrinter) {
        // Without a name only a missing default is filled, with the first printer.
        if (!DefaultPrinterName().empty()) return TRUE;
        auto all = m.spooler.Ordered();
        if (all.empty()) return Fail(ERROR_INVALID_PRINTER_NAME);
        p = all.front();
    } else {
        p = m.spooler.FindPrinter(pszPrinter);
        if (!p) return Fail(ERROR_INVALID_PRINTER_NAME);
    }
    std::string entry = p->FullName() + ",winspool," + p->port;
    WriteProfileStringA("windows", "device", entry.c_str());
    return TRUE;
}

// --- Jobs ---

BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    Machine& m = M();
    vsim::Printer* p = PrinterOf(m, hPrinter);
    if (!p) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    size_t first = FirstJob;
    size_t count = first < p->jobs.size() ? std::min<size_t>(NoJobs, p->jobs.size() - first) : 0;
    std::string machine = "\\\\" + vsim::SplComputerName(m);
    return Pack<JOB_INFO_1A>(
        count,
        [&](JOB_INFO_1A* o, TextSink& s, size_t i) {
            const vsim::PrintJob& job = p->jobs[first + i];
            o->JobId = job.id;
            o->pPrinterName = s.Put(p->FullName());
            o->pMachineName = s.Put(job.machine.empty() ? machine : job.machine);
            o->pUserName = s.Put(job.user);
            o->pDocument = s.Put(job.document);
            o->pDatatype = s.Put(job.datatype);
            o->pStatus = nullptr;
            o->Status = job.status;
            o->Priority = job.priority;
            o->Position = (DWORD)(first + i + 1);
            o->TotalPages = job.pages;
            o->PagesPrinted = 0;
        },
        pJob, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    Machine& m = M();
    vsim::Printer* p = PrinterOf(m, hPrinter);
    if (!p) return FALSE;
    if (Level != 0) return Fail(ERROR_INVALID_LEVEL);
    auto it = p->jobs.begin();
    while (it != p->jobs.end() && it->id != JobId) ++it;
    if (it == p->jobs.end()) return Fail(ERROR_INVALID_PARAMETER);
    if (vsim::SplIsNt(m) && !Administrator(m)) return FALSE;
    switch (Command) {
    case JOB_CONTROL_PAUSE: it->status |= JOB_STATUS_PAUSED; return TRUE;
    case JOB_CONTROL_RESUME: it->status &= ~(DWORD)JOB_STATUS_PAUSED; return TRUE;
    case JOB_CONTROL_RESTART: it->status |= JOB_STATUS_RESTART; return TRUE;
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED: it->status |= JOB_STATUS_PRINTED; return TRUE;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
        DeleteJob(*p, it);
        // The printer may have been waiting for this job to go.
        vsim::RunPrintQueues(m);
        return TRUE;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
}

// --- Documents ---

namespace {

// The printer and the job that a handle is writing; null with the error set.
vsim::PrintJob* DocumentOf(Machine& m, HANDLE h, vsim::Printer** printer, PrinterHandle** handle) {
    PrinterHandle* ph = nullptr;
    vsim::Printer* p = PrinterOf(m, h, &ph);
    if (!p) return nullptr;
    vsim::PrintJob* job = ph->document ? m.spooler.FindJob(*p, ph->document) : nullptr;
    if (!job) {
        ph->document = 0;
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    *printer = p;
    *handle = ph;
    return job;
}

}  // namespace

DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    Machine& m = M();
    PrinterHandle* ph = nullptr;
    vsim::Printer* p = PrinterOf(m, hPrinter, &ph);
    if (!p) return 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (!Granted(m, ph, PRINTER_ACCESS_USE)) return 0;
    if (p->status & PRINTER_STATUS_PENDING_DELETION) return Fail(ERROR_PRINTER_DELETED);
    if (ph->document && m.spooler.FindJob(*p, ph->document)) return Fail(ERROR_INVALID_PRINTER_STATE);
    DOC_INFO_1A info;
    std::memcpy(&info, pDocInfo, sizeof info);
    std::string datatype = info.pDatatype && *info.pDatatype ? info.pDatatype : p->datatype;
    if (const vsim::PrintProcessor* proc = FindProcessor(m, p->printProcessor))
        if (!DatatypeAccepted(*proc, datatype)) return Fail(ERROR_INVALID_DATATYPE);
    DWORD id = m.spooler.AddJob(p->FullName(), info.pDocName ? info.pDocName : "", JOB_STATUS_SPOOLING);
    vsim::PrintJob& job = p->jobs.back();
    job.datatype = datatype;
    job.pages = 0;
    ph->document = id;
    return id;
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    Machine& m = M();
    vsim::Printer* p = nullptr;
    PrinterHandle* ph = nullptr;
    vsim::PrintJob* job = DocumentOf(m, hPrinter, &p, &ph);
    if (!job) return FALSE;
    ++job->pages;
    return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    if (pcWritten) *pcWritten = 0;
    Machine& m = M();
    vsim::Printer* p = nullptr;
    PrinterHandle* ph = nullptr;
    vsim::PrintJob* job = DocumentOf(m, hPrinter, &p, &ph);
    if (!job) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    job->size += cbBuf;
    *pcWritten = cbBuf;
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    Machine& m = M();
    vsim::Printer* p = nullptr;
    PrinterHandle* ph = nullptr;
    return DocumentOf(m, hPrinter, &p, &ph) != nullptr;
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    Machine& m = M();
    vsim::Printer* p = nullptr;
    PrinterHandle* ph = nullptr;
    vsim::PrintJob* job = DocumentOf(m, hPrinter, &p, &ph);
    if (!job) return FALSE;
    ph->document = 0;
    job->status &= ~(DWORD)JOB_STATUS_SPOOLING;
    // A job cancelled while it was written goes now.
    if (job->status & JOB_STATUS_DELETING) {
        for (auto it = p->jobs.begin(); it != p->jobs.end(); ++it)
            if (&*it == job) {
                p->jobs.erase(it);
                break;
            }
    }
    vsim::RunPrintQueues(m);
    return TRUE;
}

// --- Drivers ---

namespace {

std::string DriverDirectory(Machine& m, const std::string& env) {
    std::string system = vsim::SplSystemDirectory(m);
    if (!vsim::SplIsNt(m)) return system;
    return system + "\\spool\\drivers\\" + vsim::EnvironmentDirectory(env);
}

std::string ProcessorDirectory(Machine& m, const std::string& env) {
    std::string system = vsim::SplSystemDirectory(m);
    if (!vsim::SplIsNt(m)) return system;
    return system + "\\spool\\prtprocs\\" + vsim::EnvironmentDirectory(env);
}

struct DriverEntry {
    std::string environment;
    std::string name;
    const vsim::PrinterDriver* driver;
};

bool FillDriver(DWORD level, LPBYTE out, TextSink& s, const DriverEntry& e) {
    const vsim::PrinterDriver& d = *e.driver;
    if (level == 1) {
        reinterpret_cast<DRIVER_INFO_1A*>(out)->pName = s.Put(e.name);
        return true;
    }
    DRIVER_INFO_3A info{};
    info.cVersion = d.version;
    info.pName = s.Put(e.name);
    info.pEnvironment = s.Put(e.environment);
    info.pDriverPath = s.Put(d.driverPath);
    info.pDataFile = s.Put(d.dataFile);
    info.pConfigFile = s.Put(d.configFile);
    if (level == 3) {
        info.pHelpFile = s.PutOptional(d.helpFile);
        info.pDependentFiles = s.PutMulti(d.dependentFiles);
        info.pMonitorName = s.PutOptional(d.monitor);
        info.pDefaultDataType = s.PutOptional(d.defaultDatatype);
        std::memcpy(out, &info, sizeof(DRIVER_INFO_3A));
    } else {
        std::memcpy(out, &info, sizeof(DRIVER_INFO_2A));
    }
    return true;
}

BOOL PackDrivers(DWORD level, const std::vector<DriverEntry>& list, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                 LPDWORD pcReturned) {
    switch (level) {
    case 1:
        return Pack<DRIVER_INFO_1A>(
            list.size(), [&](DRIVER_INFO_1A* o, TextSink& s, size_t i) { FillDriver(1, (LPBYTE)o, s, list[i]); },
            buffer, cbBuf, pcbNeeded, pcReturned);
    case 2:
        return Pack<DRIVER_INFO_2A>(
            list.size(), [&](DRIVER_INFO_2A* o, TextSink& s, size_t i) { FillDriver(2, (LPBYTE)o, s, list[i]); },
            buffer, cbBuf, pcbNeeded, pcReturned);
    default:
        return Pack<DRIVER_INFO_3A>(
            list.size(), [&](DRIVER_INFO_3A* o, TextSink& s, size_t i) { FillDriver(3, (LPBYTE)o, s, list[i]); },
            buffer, cbBuf, pcbNeeded, pcReturned);
    }
}

bool DriverInUse(Machine& m, const std::string& env, const std::string& name) {
    // Printers use the drivers of the machine's own environment; the others are kept
    // for clients of other platforms.
    if (!vsim::EqualsCi(env, vsim::NativeEnvironment(m))) return false;
    for (const auto& kv : m.spooler.printers)
        if (vsim::EqualsCi(kv.second.driver, name)) return true;
    return false;
}

}  // namespace

BOOL WINAPI AddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (!pDriverInfo) return Fail(ERROR_INVALID_PARAMETER);
    if (!Administrator(m)) return FALSE;
    DRIVER_INFO_3A info{};
    std::memcpy(&info, pDriverInfo, Level == 3 ? sizeof(DRIVER_INFO_3A) : sizeof(DRIVER_INFO_2A));
    std::string env = Environment(m, info.pEnvironment);
    if (env.empty()) return FALSE;
    if (!info.pName || !*info.pName || !info.pDriverPath || !*info.pDriverPath) return Fail(ERROR_INVALID_PARAMETER);
    vsim::PrinterDriver* existing = m.spooler.FindDriver(env, info.pName);
    if (existing && (dwFileCopyFlags & APD_STRICT_UPGRADE) && existing->version >= info.cVersion)
        return Fail(ERROR_PRINTER_DRIVER_ALREADY_INSTALLED);
    if (existing) vsim::RemoveDriver(m, env, info.pName);

    // The spooler keeps the files in the version directory of the environment's driver
    // directory (Windows 9x: the system directory); they are not copied here.
    std::string dir = DriverDirectory(m, env);
    if (vsim::SplIsNt(m)) dir += "\\" + std::to_string(info.cVersion);
    auto place = [&](const char* file) -> std::string {
        if (!file || !*file) return "";
        std::string f = file;
        return dir + "\\" + f.substr(f.find_last_of("\\/") + 1);
    };
    vsim::PrinterDriver& d = vsim::AddDriver(m, env, info.pName, place(info.pDriverPath), place(info.pDataFile),
                                             place(info.pConfigFile), info.cVersion);
    if (Level == 3) {
        d.helpFile = place(info.pHelpFile);
        for (const char* f = info.pDependentFiles; f && *f; f += std::strlen(f) + 1) d.dependentFiles.push_back(place(f));
        if (info.pMonitorName) d.monitor = info.pMonitorName;
        if (info.pDefaultDataType) d.defaultDatatype = info.pDefaultDataType;
    }
    return TRUE;
}

BOOL WINAPI AddPrinterDriverA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo) {
    return AddPrinterDriverExA(pName, Level, pDriverInfo, APD_COPY_NEW_FILES);
}

static BOOL SystemEnumPrinterDriversA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
    std::vector<std::string> envs;
    if (pEnvironment && vsim::EqualsCi(pEnvironment, "all") && vsim::SplIsNt(m)) {
        for (const auto& kv : m.spooler.environments) envs.push_back(kv.first);
    } else {
        std::string env = Environment(m, pEnvironment);
        if (env.empty()) return FALSE;
        envs.push_back(env);
    }
    std::vector<DriverEntry> list;
    for (const auto& env : envs)
        if (vsim::PrintEnvironment* e = m.spooler.FindEnvironment(env))
            for (const auto& kv : e->drivers) list.push_back({env, kv.first, &kv.second});
    return PackDrivers(Level, list, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                              LPDWORD pcbNeeded) {
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    Machine& m = M();
    vsim::Printer* p = PrinterOf(m, hPrinter);
    if (!p) return FALSE;
    if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    vsim::PrinterDriver* d = m.spooler.FindDriver(env, p->driver);
    if (!d) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    return PackDrivers(Level, {{env, p->driver, d}}, pDriverInfo, cbBuf, pcbNeeded, nullptr);
}

static BOOL SystemDeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (!Administrator(m)) return FALSE;
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    if (!pDriverName) return Fail(ERROR_INVALID_PARAMETER);
    if (!m.spooler.FindDriver(env, pDriverName)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (DriverInUse(m, env, pDriverName)) return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    vsim::RemoveDriver(m, env, pDriverName);
    return TRUE;
}

namespace {

// The two directory queries: level 1 only, the directory of the named environment.
BOOL DirectoryQuery(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                    std::string (*directoryOf)(Machine&, const std::string&)) {
    if (!pcbNeeded) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    return PackText(directoryOf(m, env), buffer, cbBuf, pcbNeeded);
}

}  // namespace

static BOOL SystemGetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                             DWORD cbBuf, LPDWORD pcbNeeded) {
    return DirectoryQuery(pName, pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded, DriverDirectory);
}

// --- Monitors and print processors ---

BOOL WINAPI AddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    if (!pMonitors) return Fail(ERROR_INVALID_PARAMETER);
    if (!Administrator(m)) return FALSE;
    MONITOR_INFO_2A info;
    std::memcpy(&info, pMonitors, sizeof info);
    if (Environment(m, info.pEnvironment).empty()) return FALSE;
    if (!info.pName || !*info.pName || !info.pDLLName || !*info.pDLLName) return Fail(ERROR_INVALID_PARAMETER);
    if (m.spooler.monitors.count(info.pName)) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    vsim::AddMonitor(m, info.pName, info.pDLLName);
    return TRUE;
}

static BOOL SystemDeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (!Administrator(m)) return FALSE;
    if (Environment(m, pEnvironment).empty()) return FALSE;
    if (!pMonitorName) return Fail(ERROR_INVALID_PARAMETER);
    auto it = m.spooler.monitors.find(pMonitorName);
    if (it == m.spooler.monitors.end()) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
    for (const auto& port : it->second.ports)
        for (const auto& kv : m.spooler.printers)
            if (!kv.second.IsConnection() && vsim::EqualsCi(kv.second.port, port))
                return Fail(ERROR_PRINT_MONITOR_IN_USE);
    vsim::RemoveMonitor(m, it->first);
    return TRUE;
}

BOOL WINAPI EnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    std::vector<std::pair<std::string, const vsim::PortMonitor*>> list;
    for (const auto& kv : m.spooler.monitors) list.push_back({kv.first, &kv.second});
    std::string env = vsim::NativeEnvironment(m);
    if (Level == 1)
        return Pack<MONITOR_INFO_1A>(
            list.size(), [&](MONITOR_INFO_1A* o, TextSink& s, size_t i) { o->pName = s.Put(list[i].first); },
            pMonitor, cbBuf, pcbNeeded, pcReturned);
    return Pack<MONITOR_INFO_2A>(
        list.size(),
        [&](MONITOR_INFO_2A* o, TextSink& s, size_t i) {
            o->pName = s.Put(list[i].first);
            o->pEnvironment = s.Put(env);
            o->pDLLName = s.Put(list[i].second->dll);
        },
        pMonitor, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI AddPrintProcessorA(LPSTR pName, LPSTR pEnvironment, LPSTR pPathName, LPSTR pPrintProcessorName) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (!Administrator(m)) return FALSE;
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    if (!pPathName || !*pPathName || !pPrintProcessorName || !*pPrintProcessorName)
        return Fail(ERROR_INVALID_PARAMETER);
    vsim::PrintEnvironment* e = m.spooler.FindEnvironment(env);
    if (e && e->printProcessors.count(pPrintProcessorName)) return Fail(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
    std::string path = pPathName;
    vsim::AddPrintProcessor(m, env, pPrintProcessorName, path.substr(path.find_last_of("\\/") + 1));
    return TRUE;
}

static BOOL SystemDeletePrintProcessorA(LPSTR pName, LPSTR pEnvironment, LPSTR pPrintProcessorName) {
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (!Administrator(m)) return FALSE;
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    if (!pPrintProcessorName) return Fail(ERROR_INVALID_PARAMETER);
    vsim::PrintEnvironment* e = m.spooler.FindEnvironment(env);
    if (!e || !e->printProcessors.count(pPrintProcessorName)) return Fail(ERROR_UNKNOWN_PRINTPROCESSOR);
    // A processor that a printer still uses stays.
    if (vsim::EqualsCi(env, vsim::NativeEnvironment(m)))
        for (const auto& kv : m.spooler.printers)
            if (!kv.second.IsConnection() && vsim::EqualsCi(kv.second.printProcessor, pPrintProcessorName))
                return Fail(ERROR_CAN_NOT_COMPLETE);
    vsim::RemovePrintProcessor(m, env, pPrintProcessorName);
    return TRUE;
}

static BOOL SystemEnumPrintProcessorsA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                       DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(RPC_X_NULL_REF_POINTER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    Machine& m = M();
    if (!LocalCall(m, pName)) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::string env = Environment(m, pEnvironment);
    if (env.empty()) return FALSE;
    std::vector<std::string> names;
    if (vsim::PrintEnvironment* e = m.spooler.FindEnvironment(env))
        for (const auto& kv : e->printProcessors) names.push_back(kv.first);
    return Pack<PRINTPROCESSOR_INFO_1A>(
        names.size(), [&](PRINTPROCESSOR_INFO_1A* o, TextSink& s, size_t i) { o->pName = s.Put(names[i]); },
        pPrintProcessorInfo, cbBuf, pcbNeeded, pcReturned);
}

static BOOL SystemGetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level,
                                              LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
    return DirectoryQuery(pName, pEnvironment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded, ProcessorDirectory);
}

// --- The calls that take an environment, as the program makes them ---
//
// The 32-bit program reaches these through VSPOOL0M.dll, which under WOW64 asks for the
// native environment where the program names none. The host build of that flavour
// (VUINST_HOST_SPOOL_WRAPPER) hands them through the library's own mapping, so the
// simulated spooler is asked what Windows' spooler is asked; the 64-bit program's
// calls reach the spooler as they are.

namespace {

// The library decides once per process; here the machine may be replaced between runs
// (tests install their own), so the decision is asked of the machine at every call.
template <class Call>
BOOL AsTheProgramCalls(LPSTR environment, Call call) {
#if defined(VUINST_HOST_SPOOL_WRAPPER)
    return vspool::WithNativeEnvironment(environment, vspool::DecideNativeEnvironment(), call);
#else
    return call(environment);
#endif
}

}  // namespace

BOOL WINAPI EnumPrinterDriversA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemEnumPrinterDriversA(pName, environment, Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
    });
}

BOOL WINAPI DeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemDeletePrinterDriverA(pName, environment, pDriverName);
    });
}

BOOL WINAPI DeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemDeleteMonitorA(pName, environment, pMonitorName);
    });
}

BOOL WINAPI EnumPrintProcessorsA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                 DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemEnumPrintProcessorsA(pName, environment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded,
                                          pcReturned);
    });
}

BOOL WINAPI DeletePrintProcessorA(LPSTR pName, LPSTR pEnvironment, LPSTR pPrintProcessorName) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemDeletePrintProcessorA(pName, environment, pPrintProcessorName);
    });
}

BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                       DWORD cbBuf, LPDWORD pcbNeeded) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemGetPrinterDriverDirectoryA(pName, environment, Level, pDriverDirectory, cbBuf, pcbNeeded);
    });
}

BOOL WINAPI GetPrintProcessorDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pPrintProcessorInfo,
                                        DWORD cbBuf, LPDWORD pcbNeeded) {
    return AsTheProgramCalls(pEnvironment, [&](LPSTR environment) {
        return SystemGetPrintProcessorDirectoryA(pName, environment, Level, pPrintProcessorInfo, cbBuf, pcbNeeded);
    });
}
