/*
 * Keeps a simulated print spooler and the registry keys that mirror it. Records live in the maps
 * of m.spooler; the Add and Remove functions change a record and its key together, with paths
 * built by the KeyPath helpers. Print queues advance only when RunPrintQueues is called, which
 * compares job times with the machine's tick count. The JSON half saves the records and merges
 * descriptions back in; it has no access to the registry, so AddMissingRegistryTraces has to
 * supply the keys for printers, drivers, processors and monitors loaded that way. SeedFresh resets
 * the records and writes the keys of the default set.
 */
#include "spooler_state.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "machine.h"

namespace vsim {

namespace {

const char* const kPrintKey = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print";
// The numeric codes are the Win32 REG_SZ, REG_BINARY and REG_DWORD types, so raw printer data
// keeps the type a Windows program expects.
constexpr uint32_t kRegSz = 1, kRegBinary = 3, kRegDword = 4;
// JOB_STATUS_* and PRINTER_STATUS_* bits the queues act on.
constexpr uint32_t kJobPaused = 0x01, kJobSpooling = 0x08, kJobPrinting = 0x10;
// Paused keeps the next job from starting but lets the printing one finish; pending deletion makes
// RunPrintQueues drop the printer once its queue is empty.
constexpr uint32_t kPrinterPaused = 0x01, kPrinterPendingDeletion = 0x04;

// The environments the spooler knows, in their canonical spelling, with the
// directory names it uses for them.
const struct {
    const char* name;
    const char* directory;
} kEnvironments[] = {
    {"Windows NT x86", "w32x86"},
    {"Windows 4.0", "win40"},
    {"Windows x64", "x64"},
    {"Windows IA64", "ia64"},
};

// Built on the first call and shared afterwards; SeedFresh copies the list into each NT "winprint"
// record, so changing a record does not change this one.
const std::vector<std::string>& WinprintDatatypes() {
    static const std::vector<std::string> types = {
        "RAW", "RAW [FF appended]", "RAW [FF auto]", "NT EMF 1.003", "NT EMF 1.006",
        "NT EMF 1.007", "NT EMF 1.008", "TEXT", "XPS2GDI"};
    return types;
}

// Cuts after the last slash of either kind: "C:\\drv\\a.dll" gives "a.dll". A path without a slash
// comes back whole, and one that ends in a slash gives an empty string.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Meant for local printers, as the path uses the name without a server. It sets values without
// deleting the key first, so other values already under the key stay.
void WritePrinterKey(Machine& m, const Printer& p) {
    std::string key = PrinterKeyPath(p.name);
    m.registry.SetString(key, "Name", p.name);
    m.registry.SetString(key, "Printer Driver", p.driver);
    m.registry.SetString(key, "Port", p.port);
    m.registry.SetString(key, "Print Processor", p.printProcessor);
    m.registry.SetString(key, "Datatype", p.datatype);
    // The LOCAL bit goes into the registry value but not into the record: attributes 0x08 are
    // written as 0x48 while p.attributes stays 0x08.
    m.registry.SetDword(key, "Attributes", p.attributes | 0x40 /*LOCAL*/);
    // Creates the data subkey up front, so it is there before SetPrinterData stores a first value.
    m.registry.CreateKey(PrinterDataKeyPath(p.name));
}

}  // namespace

// The result is also the key under which AddPrinter, AddConnection and AddNetworkPrinter file a
// record, so changing server or name in a stored record would leave it under its old key.
std::string Printer::FullName() const { return server.empty() ? name : "\\\\" + server + "\\" + name; }

// --- SpoolerState ---

Printer* SpoolerState::FindPrinter(const std::string& fullName) {
    // The pointer goes straight into the map. It survives the adding of other printers, but not
    // the removal of this one, which RunPrintQueues can also cause.
    auto it = printers.find(fullName);
    return it == printers.end() ? nullptr : &it->second;
}

const Printer* SpoolerState::FindPrinter(const std::string& fullName) const {
    auto it = printers.find(fullName);
    return it == printers.end() ? nullptr : &it->second;
}

PrintEnvironment* SpoolerState::FindEnvironment(const std::string& environment) {
    auto it = environments.find(environment);
    return it == environments.end() ? nullptr : &it->second;
}

// Looks the environment up with FindEnvironment rather than operator[], so asking for an unknown
// environment does not create an empty one.
PrinterDriver* SpoolerState::FindDriver(const std::string& environment, const std::string& name) {
    PrintEnvironment* env = FindEnvironment(environment);
    if (!env) return nullptr;
    auto it = env->drivers.find(name);
    return it == env->drivers.end() ? nullptr : &it->second;
}

// Appends the job at the end of the queue and leaves printTime at 0 and printStart unset. Throws
// std::invalid_argument when the printer is not in the printers map; a printer known only in
// network does not count.
uint32_t SpoolerState::AddJob(const std::string& printerFullName, const std::string& document, uint32_t status) {
    Printer* p = FindPrinter(printerFullName);
    if (!p) throw std::invalid_argument("no printer \"" + printerFullName + "\" for a job");
    PrintJob job;
    // One counter serves all printers, so job ids handed out here do not repeat between queues.
    job.id = nextJobId++;
    job.document = document;
    job.status = status;
    // May move the vector's storage: PrintJob pointers or references taken from this queue earlier
    // must not be used afterwards.
    p->jobs.push_back(job);
    return job.id;
}

// Returns a pointer into the jobs vector, good only until a job is added to or removed from this
// queue.
PrintJob* SpoolerState::FindJob(Printer& printer, uint32_t id) {
    for (auto& job : printer.jobs)
        if (job.id == id) return &job;
    return nullptr;
}

// Files the printer under network, not printers, and writes no registry key. Adding the same full
// name again replaces the record and gives it a new serial.
Printer& SpoolerState::AddNetworkPrinter(const std::string& server, const std::string& name,
                                         const std::string& driver) {
    Printer p;
    p.server = server;
    p.name = name;
    p.driver = driver;
    p.shareName = name;
    p.attributes = 0x08;  // SHARED
    p.serial = nextSerial++;
    return network[p.FullName()] = p;
}

// Walks the map twice because the keys sort local names and "\\\\server\\name" together; two
// passes keep the kinds apart and the map order within each. The pointers refer to the stored
// records and last as long as those do.
std::vector<const Printer*> SpoolerState::Ordered() const {
    std::vector<const Printer*> out;
    for (const auto& kv : printers)
        if (!kv.second.IsConnection()) out.push_back(&kv.second);
    for (const auto& kv : printers)
        if (kv.second.IsConnection()) out.push_back(&kv.second);
    return out;
}

// --- Builders ---

Printer& AddPrinter(Machine& m, const std::string& name, const std::string& driver, const std::string& port,
                    const std::string& printProcessor, uint32_t attributes) {
    Printer p;
    p.name = name;
    p.driver = driver;
    p.port = port;
    p.printProcessor = printProcessor;
    p.attributes = attributes;
    // Taking a new serial even when a record is replaced lets a handle that remembers the old
    // serial tell the two apart.
    p.serial = m.spooler.nextSerial++;
    Printer& stored = m.spooler.printers[name] = p;
    WritePrinterKey(m, stored);
    return stored;
}

Printer& AddConnection(Machine& m, const std::string& server, const std::string& name, const std::string& driver) {
    Printer p;
    p.server = server;
    p.name = name;
    p.driver = driver;
    // A connection has no local port, so its port is the printer's name instead of the default
    // "LPT1:".
    p.port = name;
    p.serial = m.spooler.nextSerial++;
    Printer& stored = m.spooler.printers[p.FullName()] = p;
    // The per-user connection key is written for NT only; on Windows 9x the connection exists just
    // as a record.
    if (SplIsNt(m)) {
        std::string key = ConnectionKeyPath(server, name);
        m.registry.SetString(key, "Server", "\\\\" + server);
        m.registry.SetString(key, "Provider", "win32spl.dll");
    }
    return stored;
}

// Tests for the key itself, not for its values: a key that exists is left exactly as it is, even
// if its values differ from the record. That makes repeated calls harmless and lets a registry
// description override the defaults written here.
void AddMissingRegistryTraces(Machine& m) {
    for (auto& kv : m.spooler.printers) {
        Printer& p = kv.second;
        if (p.IsConnection()) {
            std::string key = ConnectionKeyPath(p.server, p.name);
            if (SplIsNt(m) && !m.registry.Exists(key)) {
                m.registry.SetString(key, "Server", "\\\\" + p.server);
                m.registry.SetString(key, "Provider", "win32spl.dll");
            }
        } else if (!m.registry.Exists(PrinterKeyPath(p.name))) {
            WritePrinterKey(m, p);
        }
    }
    for (auto& env : m.spooler.environments) {
        for (auto& d : env.second.drivers) {
            // On NT the version is part of the path, so a key for another version of the same
            // driver does not count as present.
            std::string key = DriverKeyPath(m, env.first, d.first, d.second.version);
            if (m.registry.Exists(key)) continue;
            m.registry.SetString(key, "Driver", BaseName(d.second.driverPath));
            m.registry.SetString(key, "Data File", BaseName(d.second.dataFile));
            m.registry.SetString(key, "Configuration File", BaseName(d.second.configFile));
            m.registry.SetDword(key, "Version", d.second.version);
        }
        for (auto& pp : env.second.printProcessors)
            if (!m.registry.Exists(PrintProcessorKeyPath(env.first, pp.first)))
                m.registry.SetString(PrintProcessorKeyPath(env.first, pp.first), "Driver", pp.second.dll);
    }
    for (auto& mon : m.spooler.monitors)
        if (!m.registry.Exists(MonitorKeyPath(mon.first)))
            m.registry.SetString(MonitorKeyPath(mon.first), "Driver", mon.second.dll);
}

// Does not look at the queue: waiting and printing jobs vanish with the record. An unknown name is
// ignored.
void RemovePrinter(Machine& m, const std::string& fullName) {
    Printer* p = m.spooler.FindPrinter(fullName);
    if (!p) return;
    // The key path is built from the record's own fields, so the registry must be cleaned before
    // the erase. For a local printer the tree includes the printer data subkey.
    if (p->IsConnection())
        m.registry.DeleteTree(ConnectionKeyPath(p->server, p->name));
    else
        m.registry.DeleteTree(PrinterKeyPath(p->name));
    m.spooler.printers.erase(fullName);
}

uint32_t AddPrintingJob(Machine& m, const std::string& printerFullName, const std::string& document,
                        uint32_t printTime) {
    // Must run before the job is added: jobs already over leave the queue first, and a printer
    // pending deletion may go entirely, in which case AddJob throws.
    RunPrintQueues(m);
    uint32_t id = m.spooler.AddJob(printerFullName, document, kJobPrinting);
    // AddJob has just appended the job, so back() is that job; nothing may run the queues between
    // the two lines.
    PrintJob& job = m.spooler.FindPrinter(printerFullName)->jobs.back();
    job.printTime = printTime;
    job.printStart = m.system.tickCount;
    return id;
}

namespace {

// The end tick counts as finished: start 1000 and time 500 are over at tick 1500. A print time of
// 0 never finishes. The sum is made in 64 bits, so a large print time does not wrap.
bool Finished(const PrintJob& job, uint64_t now) {
    return (job.status & kJobPrinting) && job.printTime > 0 && job.printStart &&
           *job.printStart + job.printTime <= now;
}

// One printer's queue up to now: the job at the head prints; when it is done the next
// one that can print starts where it ended.
void RunQueue(Printer& p, uint64_t now) {
    // One pass handles one job, so a long jump of the clock can finish several. With A started at
    // 1000 for 500 ticks, B waiting with 300 and now at 2000, A ends at 1500, B runs from 1500 to
    // 1800, and both are gone. With now at 1600, B is left printing with start 1500.
    for (;;) {
        auto printing = std::find_if(p.jobs.begin(), p.jobs.end(),
                                     [](const PrintJob& j) { return (j.status & kJobPrinting) != 0; });
        if (printing != p.jobs.end()) {
            // A printing job without a start is taken to begin now, so it cannot finish in this
            // same call.
            if (!printing->printStart) printing->printStart = now;
            if (!Finished(*printing, now)) return;
            // Read the end time before the erase, which invalidates the iterator.
            uint64_t ended = *printing->printStart + printing->printTime;
            p.jobs.erase(printing);
            // Checked only after the finished job has left: pausing holds back the next job, not
            // the one already printing.
            if (p.status & kPrinterPaused) return;
            // Paused and spooling jobs are passed over, and so are jobs with no print time.
            auto next = std::find_if(p.jobs.begin(), p.jobs.end(), [](const PrintJob& j) {
                return !(j.status & (kJobPaused | kJobSpooling)) && j.printTime > 0;
            });
            if (next == p.jobs.end()) return;
            next->status |= kJobPrinting;
            // Uses the end of the previous job, not now; otherwise the time between that end and
            // this call would be lost and results would depend on how often the queues are run.
            next->printStart = ended;
            continue;
        }
        // Reached when nothing is printing, for instance after a job was queued on an idle
        // printer.
        if (p.status & kPrinterPaused) return;
        // The first job ready to print starts now when it has a print time; one without
        // keeps the queue waiting.
        auto ready = std::find_if(p.jobs.begin(), p.jobs.end(),
                                  [](const PrintJob& j) { return !(j.status & (kJobPaused | kJobSpooling)); });
        if (ready == p.jobs.end() || ready->printTime == 0) return;
        ready->status |= kJobPrinting;
        // No earlier end is known for an idle queue, so printing starts at the current tick. The
        // next pass then finds this job unfinished and returns.
        ready->printStart = now;
    }
}

}  // namespace

void RunPrintQueues(Machine& m) {
    uint64_t now = m.system.tickCount;
    // Names are copied and the printers removed after the loop, because erasing a map entry inside
    // a range loop would break its iterator.
    std::vector<std::string> gone;
    for (auto& kv : m.spooler.printers) {
        RunQueue(kv.second, now);
        // Tested after RunQueue, so the printer goes in the same call in which its last job
        // finishes.
        if ((kv.second.status & kPrinterPendingDeletion) && kv.second.jobs.empty()) gone.push_back(kv.first);
    }
    for (const auto& name : gone) RemovePrinter(m, name);
}

// Fixes the start at the moment of this call. Without it RunQueue would set the start at the first
// run of the queues, which may come later on the clock and would make the job end late.
void StartPrintingJobs(Machine& m) {
    for (auto& kv : m.spooler.printers)
        for (auto& job : kv.second.jobs)
            if ((job.status & kJobPrinting) && !job.printStart) job.printStart = m.system.tickCount;
}

// Data of a connection is stored in the record, and that of a local printer straight in the
// registry with no copy in the record. GetPrinterData has to make the same choice. Throws
// std::invalid_argument for an unknown printer.
void SetPrinterData(Machine& m, const std::string& printerFullName, const std::string& valueName, uint32_t type,
                    const std::string& bytes) {
    Printer* p = m.spooler.FindPrinter(printerFullName);
    if (!p) throw std::invalid_argument("no printer \"" + printerFullName + "\" for printer data");
    if (p->IsConnection())
        p->connectionData[valueName] = PrinterDataValue{type, bytes};
    else
        m.registry.SetRaw(PrinterDataKeyPath(p->name), valueName, type, bytes);
}

void SetPrinterDataString(Machine& m, const std::string& printerFullName, const std::string& valueName,
                          const std::string& text) {
    // The stored bytes include the terminating NUL, so "A4" takes three bytes.
    SetPrinterData(m, printerFullName, valueName, kRegSz, text + '\0');
}

void SetPrinterDataDword(Machine& m, const std::string& printerFullName, const std::string& valueName,
                         uint32_t value) {
    std::string bytes(4, '\0');
    // Writes the lowest byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01 00
    // 00.
    for (int i = 0; i < 4; ++i) bytes[i] = char((value >> (8 * i)) & 0xFF);
    SetPrinterData(m, printerFullName, valueName, kRegDword, bytes);
}

// Returns false for an unknown printer or value and leaves *out untouched then. Pass null for out
// to ask only whether the value exists.
bool GetPrinterData(const Machine& m, const std::string& printerFullName, const std::string& valueName,
                    PrinterDataValue* out) {
    const Printer* p = m.spooler.FindPrinter(printerFullName);
    if (!p) return false;
    if (p->IsConnection()) {
        auto it = p->connectionData.find(valueName);
        if (it == p->connectionData.end()) return false;
        if (out) *out = it->second;
        return true;
    }
    uint32_t type = 0;
    std::string bytes;
    if (!m.registry.GetRaw(PrinterDataKeyPath(p->name), valueName, &type, &bytes)) return false;
    if (out) *out = PrinterDataValue{type, bytes};
    return true;
}

PrinterDriver& AddDriver(Machine& m, const std::string& environment, const std::string& name,
                         const std::string& driverPath, const std::string& dataFile, const std::string& configFile,
                         uint32_t version) {
    PrinterDriver d;
    d.version = version;
    d.driverPath = driverPath;
    d.dataFile = dataFile;
    d.configFile = configFile;
    // Creates the environment if it is not there yet and replaces a driver of the same name whole,
    // so help file, dependent files, monitor and default datatype return to their defaults.
    PrinterDriver& stored = m.spooler.environments[environment].drivers[name] = d;
    std::string key = DriverKeyPath(m, environment, name, version);
    // The record keeps full paths, while the registry gets file names only.
    m.registry.SetString(key, "Driver", BaseName(driverPath));
    m.registry.SetString(key, "Data File", BaseName(dataFile));
    m.registry.SetString(key, "Configuration File", BaseName(configFile));
    m.registry.SetDword(key, "Version", version);
    return stored;
}

void RemoveDriver(Machine& m, const std::string& environment, const std::string& name) {
    PrinterDriver* d = m.spooler.FindDriver(environment, name);
    if (!d) return;
    // The path needs the version held in the record, so the key is deleted before the record is
    // erased.
    m.registry.DeleteTree(DriverKeyPath(m, environment, name, d->version));
    m.spooler.environments[environment].drivers.erase(name);
}

PrintProcessor& AddPrintProcessor(Machine& m, const std::string& environment, const std::string& name,
                                  const std::string& dll, std::vector<std::string> datatypes) {
    // Creates the environment and the processor when needed; an existing processor is updated in
    // place, so references to it stay good.
    PrintProcessor& p = m.spooler.environments[environment].printProcessors[name];
    p.dll = dll;
    p.datatypes = std::move(datatypes);
    m.registry.SetString(PrintProcessorKeyPath(environment, name), "Driver", dll);
    return p;
}

void RemovePrintProcessor(Machine& m, const std::string& environment, const std::string& name) {
    PrintEnvironment* env = m.spooler.FindEnvironment(environment);
    // The lookup keeps an unknown environment from being created just to remove something from it.
    if (!env || !env->printProcessors.count(name)) return;
    m.registry.DeleteTree(PrintProcessorKeyPath(environment, name));
    env->printProcessors.erase(name);
}

// An existing monitor of that name keeps its record but gets the new DLL and a whole new port
// list; ports are not merged and are not written to the registry here.
PortMonitor& AddMonitor(Machine& m, const std::string& name, const std::string& dll,
                        std::vector<std::string> ports) {
    PortMonitor& mon = m.spooler.monitors[name];
    mon.dll = dll;
    mon.ports = std::move(ports);
    m.registry.SetString(MonitorKeyPath(name), "Driver", dll);
    return mon;
}

void RemoveMonitor(Machine& m, const std::string& name) {
    // The registry goes first: name may be the map's own key, gone after the erase.
    if (!m.spooler.monitors.count(name)) return;
    m.registry.DeleteTree(MonitorKeyPath(name));
    m.spooler.monitors.erase(name);
}

// --- Registry paths ---

std::string PrinterKeyPath(const std::string& printerName) {
    return std::string(kPrintKey) + "\\Printers\\" + printerName;
}

std::string PrinterDataKeyPath(const std::string& printerName) {
    return PrinterKeyPath(printerName) + "\\PrinterDriverData";
}

// On NT, version 3 of driver X for "Windows x64" ends in "\\Windows x64\\Drivers\\Version-3\\X".
// Pass the version from the record, or the path names another key.
std::string DriverKeyPath(const Machine& m, const std::string& environment, const std::string& name,
                          uint32_t version) {
    std::string drivers = std::string(kPrintKey) + "\\Environments\\" + environment + "\\Drivers\\";
    // Windows 9x keeps one driver per name, without version subkeys.
    if (!SplIsNt(m)) return drivers + name;
    return drivers + "Version-" + std::to_string(version) + "\\" + name;
}

std::string PrintProcessorKeyPath(const std::string& environment, const std::string& name) {
    return std::string(kPrintKey) + "\\Environments\\" + environment + "\\Print Processors\\" + name;
}

std::string MonitorKeyPath(const std::string& name) { return std::string(kPrintKey) + "\\Monitors\\" + name; }

// Takes the server without its leading backslashes; the two commas at the front stand in their
// place, as a backslash would split the key name.
std::string ConnectionKeyPath(const std::string& server, const std::string& name) {
    return "HKCU\\Printers\\Connections\\,," + server + "," + name;
}

// --- Environments and machine facts ---

std::string NativeEnvironment(const Machine& m) {
    if (!SplIsNt(m)) return "Windows 4.0";
    return m.system.is64Bit ? "Windows x64" : "Windows NT x86";
}

// Differs from the native environment only for a 32-bit program on 64-bit NT, where it gives
// "Windows NT x86" instead of "Windows x64".
std::string ClientEnvironment(const Machine& m) {
    if (SplIsNt(m) && m.system.is64Bit && m.system.wow64) return "Windows NT x86";
    return NativeEnvironment(m);
}

// An empty result means an unknown name, which callers can tell from a missing argument, since
// that gives the client's environment. "Windows IA64" is accepted too, although NativeEnvironment
// does not return it.
std::string CanonicalEnvironment(const Machine& m, const char* environment) {
    if (!environment || !*environment) return ClientEnvironment(m);
    for (const auto& e : kEnvironments)
        if (EqualsCi(environment, e.name)) return e.name;
    return "";
}

// An empty name gives an empty result here and is not replaced by the client's environment, so
// resolve it with CanonicalEnvironment first.
std::string EnvironmentDirectory(const std::string& environment) {
    for (const auto& e : kEnvironments)
        if (EqualsCi(environment, e.name)) return e.directory;
    return "";
}

// The two conditions are separate: a running service does not help while answering is false.
// Windows 9x has no spooler service to check, so there answering alone decides.
bool SpoolerAvailable(const Machine& m) {
    if (!m.spooler.answering) return false;
    return !SplIsNt(m) || m.services.IsRunning("Spooler");
}

bool SplIsNt(const Machine& m) { return m.system.IsNT(); }
// Windows 9x has no administrator accounts, so there the answer is true without asking the service
// code.
bool SplIsAdministrator(const Machine& m) { return !SplIsNt(m) || SvcIsAdministrator(m); }
std::string SplSystemDirectory(const Machine& m) { return m.system.systemDir; }
std::string SplComputerName(const Machine& m) { return m.system.computerName; }

// --- JSON ---

namespace {

// Picks the most readable form that DataFromJson can turn back into the same type and bytes, and
// falls back to hex for the rest.
nlohmann::json DataToJson(const PrinterDataValue& v) {
    // Plain text is used only when the sole NUL is the last byte. "A4\0" is saved as "A4"; a
    // string with no terminator or with a NUL inside goes to hex, because the reader adds exactly
    // one NUL.
    if (v.type == kRegSz && !v.bytes.empty() && v.bytes.back() == '\0' &&
        v.bytes.find('\0') == v.bytes.size() - 1)
        return v.bytes.substr(0, v.bytes.size() - 1);
    if (v.type == kRegDword && v.bytes.size() == 4) {
        uint32_t n = 0;
        // Goes from the last byte down: 2C 01 00 00 gives 0, 0, 1 and then 256 + 44 = 300. The
        // cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
        for (int i = 3; i >= 0; --i) n = n << 8 | (unsigned char)v.bytes[i];
        return {{"dword", n}};
    }
    return {{"type", v.type}, {"hex", ToHex(v.bytes)}};
}

PrinterDataValue DataFromJson(const nlohmann::json& j) {
    if (j.is_string()) return PrinterDataValue{kRegSz, j.get<std::string>() + '\0'};
    if (j.contains("dword")) {
        uint32_t n = j.at("dword").get<uint32_t>();
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = char((n >> (8 * i)) & 0xFF);
        return PrinterDataValue{kRegDword, bytes};
    }
    // An object without a type is read as binary. One without "hex" throws, as at() does for a
    // missing key.
    return PrinterDataValue{j.value("type", kRegBinary), FromHex(j.at("hex").get<std::string>())};
}

// Leaves out name and server, which the reader takes from the object's key, and the serial, which
// is program state. Fields left out because they hold their defaults come back right when read
// into a new Printer.
nlohmann::json PrinterToJson(const Printer& p) {
    nlohmann::json j = {{"driver", p.driver},
                        {"port", p.port},
                        {"printProcessor", p.printProcessor},
                        {"datatype", p.datatype},
                        {"attributes", p.attributes},
                        {"status", p.status}};
    if (!p.shareName.empty()) j["shareName"] = p.shareName;
    if (!p.comment.empty()) j["comment"] = p.comment;
    if (!p.location.empty()) j["location"] = p.location;
    if (!p.sepFile.empty()) j["sepFile"] = p.sepFile;
    if (!p.parameters.empty()) j["parameters"] = p.parameters;
    if (p.priority != 1) j["priority"] = p.priority;
    if (p.defaultPriority != 0) j["defaultPriority"] = p.defaultPriority;
    nlohmann::json jobs = nlohmann::json::array();
    for (const auto& job : p.jobs) {
        nlohmann::json o = {{"id", job.id},         {"document", job.document}, {"user", job.user},
                            {"datatype", job.datatype}, {"status", job.status}, {"pages", job.pages},
                            {"priority", job.priority}};
        if (!job.machine.empty()) o["machine"] = job.machine;
        if (job.printTime) o["printTime"] = job.printTime;
        // Tests the optional, not the number, so a job that began at tick 0 keeps its start.
        if (job.printStart) o["printStart"] = *job.printStart;
        jobs.push_back(o);
    }
    j["jobs"] = jobs;
    if (!p.connectionData.empty()) {
        nlohmann::json data = nlohmann::json::object();
        for (const auto& kv : p.connectionData) data[kv.first] = DataToJson(kv.second);
        j["data"] = data;
    }
    return j;
}

template <class T>
void Take(const nlohmann::json& o, const char* key, T& field) {
    // A missing key leaves the field as it was, which is what lets a partial object change just
    // the fields it names. A value of the wrong JSON type throws.
    if (o.contains(key)) field = o.at(key).get<T>();
}

void PrinterFromJson(const nlohmann::json& o, Printer& p) {
    Take(o, "driver", p.driver);
    Take(o, "port", p.port);
    Take(o, "printProcessor", p.printProcessor);
    Take(o, "datatype", p.datatype);
    Take(o, "shareName", p.shareName);
    Take(o, "comment", p.comment);
    Take(o, "location", p.location);
    Take(o, "sepFile", p.sepFile);
    Take(o, "parameters", p.parameters);
    Take(o, "attributes", p.attributes);
    Take(o, "priority", p.priority);
    Take(o, "defaultPriority", p.defaultPriority);
    Take(o, "status", p.status);
    if (o.contains("jobs")) {
        // The job list is replaced, not merged: a description with an empty list clears the queue,
        // and one without "jobs" leaves it alone.
        p.jobs.clear();
        for (const auto& jj : o.at("jobs")) {
            PrintJob job;
            Take(jj, "id", job.id);
            Take(jj, "document", job.document);
            Take(jj, "user", job.user);
            Take(jj, "machine", job.machine);
            Take(jj, "datatype", job.datatype);
            Take(jj, "status", job.status);
            Take(jj, "pages", job.pages);
            Take(jj, "priority", job.priority);
            Take(jj, "printTime", job.printTime);
            if (jj.contains("printStart")) job.printStart = jj.at("printStart").get<uint64_t>();
            p.jobs.push_back(job);
        }
    }
    if (o.contains("data")) {
        // Unlike jobs, printer data is merged by value name: null removes a value and names not
        // mentioned stay.
        for (auto it = o.at("data").begin(); it != o.at("data").end(); ++it) {
            if (it.value().is_null())
                p.connectionData.erase(it.key());
            else
                p.connectionData[it.key()] = DataFromJson(it.value());
        }
    }
}

// "\\server\name" names a connection; anything else a local printer.
void SplitFullName(const std::string& fullName, std::string* server, std::string* name) {
    if (fullName.size() > 2 && fullName[0] == '\\' && fullName[1] == '\\') {
        size_t slash = fullName.find('\\', 2);
        if (slash != std::string::npos) {
            *server = fullName.substr(2, slash - 2);
            *name = fullName.substr(slash + 1);
            return;
        }
    }
    server->clear();
    *name = fullName;
}

void PrintersFromJson(const nlohmann::json& j, std::map<std::string, Printer, CiLess>& printers, uint64_t& serials) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_null()) {
            // Removes the record only; a registry key of that printer is not touched here.
            printers.erase(it.key());
            continue;
        }
        auto found = printers.find(it.key());
        if (found == printers.end()) {
            Printer p;
            SplitFullName(it.key(), &p.server, &p.name);
            // Only a new record takes a serial; a printer that is merely changed keeps its own, so
            // handles tied to it still match. The printers and network maps draw from the same
            // counter.
            p.serial = serials++;
            found = printers.emplace(it.key(), p).first;
        }
        PrinterFromJson(it.value(), found->second);
    }
}

nlohmann::json DriverToJson(const PrinterDriver& d) {
    nlohmann::json j = {{"version", d.version},
                        {"driverPath", d.driverPath},
                        {"dataFile", d.dataFile},
                        {"configFile", d.configFile}};
    if (!d.helpFile.empty()) j["helpFile"] = d.helpFile;
    if (!d.dependentFiles.empty()) j["dependentFiles"] = d.dependentFiles;
    if (!d.monitor.empty()) j["monitor"] = d.monitor;
    if (!d.defaultDatatype.empty()) j["defaultDatatype"] = d.defaultDatatype;
    return j;
}

void DriverFromJson(const nlohmann::json& o, PrinterDriver& d) {
    Take(o, "version", d.version);
    Take(o, "driverPath", d.driverPath);
    Take(o, "dataFile", d.dataFile);
    Take(o, "configFile", d.configFile);
    Take(o, "helpFile", d.helpFile);
    Take(o, "dependentFiles", d.dependentFiles);
    Take(o, "monitor", d.monitor);
    Take(o, "defaultDatatype", d.defaultDatatype);
}

template <class Map, class Fn>
void MergeMap(const nlohmann::json& j, Map& map, Fn fromJson) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_null())
            map.erase(it.key());
        else
            fromJson(it.value(), map[it.key()]);
    }
}

}  // namespace

// The generation and serial counters are left out, as they are program state; nextJobId is saved
// so that ids go on from where they were.
void to_json(nlohmann::json& j, const SpoolerState& s) {
    j = nlohmann::json::object();
    j["answering"] = s.answering;
    nlohmann::json printers = nlohmann::json::object();
    for (const auto& kv : s.printers) printers[kv.first] = PrinterToJson(kv.second);
    j["printers"] = printers;
    nlohmann::json network = nlohmann::json::object();
    for (const auto& kv : s.network) network[kv.first] = PrinterToJson(kv.second);
    j["network"] = network;
    nlohmann::json envs = nlohmann::json::object();
    for (const auto& kv : s.environments) {
        nlohmann::json drivers = nlohmann::json::object();
        for (const auto& d : kv.second.drivers) drivers[d.first] = DriverToJson(d.second);
        nlohmann::json procs = nlohmann::json::object();
        for (const auto& p : kv.second.printProcessors)
            procs[p.first] = {{"dll", p.second.dll}, {"datatypes", p.second.datatypes}};
        envs[kv.first] = {{"drivers", drivers}, {"printProcessors", procs}};
    }
    j["environments"] = envs;
    nlohmann::json monitors = nlohmann::json::object();
    for (const auto& kv : s.monitors) monitors[kv.first] = {{"dll", kv.second.dll}, {"ports", kv.second.ports}};
    j["monitors"] = monitors;
    j["nextJobId"] = s.nextJobId;
}

// Merges into s instead of resetting it: sections that are absent stay as they are. An exception
// part way leaves the sections merged before it in place.
void from_json(const nlohmann::json& j, SpoolerState& s) {
    Take(j, "answering", s.answering);
    // May be lower than an id listed under printers; the loop at the end raises it. With nextJobId
    // 2 and a job of id 7 it becomes 8.
    Take(j, "nextJobId", s.nextJobId);
    if (j.contains("printers")) PrintersFromJson(j.at("printers"), s.printers, s.nextSerial);
    if (j.contains("network")) PrintersFromJson(j.at("network"), s.network, s.nextSerial);
    if (j.contains("environments")) {
        for (auto it = j.at("environments").begin(); it != j.at("environments").end(); ++it) {
            if (it.value().is_null()) {
                s.environments.erase(it.key());
                continue;
            }
            // Naming an environment is enough to create it, even when the object is empty.
            PrintEnvironment& env = s.environments[it.key()];
            if (it.value().contains("drivers")) MergeMap(it.value().at("drivers"), env.drivers, DriverFromJson);
            if (it.value().contains("printProcessors"))
                MergeMap(it.value().at("printProcessors"), env.printProcessors,
                         [](const nlohmann::json& o, PrintProcessor& p) {
                             Take(o, "dll", p.dll);
                             Take(o, "datatypes", p.datatypes);
                         });
        }
    }
    if (j.contains("monitors"))
        MergeMap(j.at("monitors"), s.monitors, [](const nlohmann::json& o, PortMonitor& mon) {
            Take(o, "dll", mon.dll);
            Take(o, "ports", mon.ports);
        });
    // Jobs named in a description must not collide with the ones queued later.
    for (const auto& kv : s.printers)
        for (const auto& job : kv.second.jobs)
            if (job.id >= s.nextJobId) s.nextJobId = job.id + 1;
}

// Needs m.system filled in beforehand, as the system kind and word size decide what is seeded.
// Everything in s is discarded, including the id and serial counters.
void SeedFresh(Machine& m, SpoolerState& s) {
    s = SpoolerState();
    // The spooler's own processor and port monitor; no printers and no drivers, as on
    // a fresh Wine prefix. A 64-bit NT serves 32-bit clients as well.
    std::vector<std::string> envs;
    if (!SplIsNt(m))
        envs = {"Windows 4.0"};
    else if (m.system.is64Bit)
        envs = {"Windows x64", "Windows NT x86"};
    else
        envs = {"Windows NT x86"};
    for (const auto& env : envs) {
        PrintProcessor& p = s.environments[env].printProcessors[SplIsNt(m) ? "winprint" : "WinPrint"];
        p.dll = SplIsNt(m) ? "winprint.dll" : "spoolss.dll";
        p.datatypes = SplIsNt(m) ? WinprintDatatypes() : std::vector<std::string>{"RAW", "EMF"};
    }
    // The monitor is the same for both system families except for its DLL.
    s.monitors["Local Port"] = PortMonitor{
        SplIsNt(m) ? "localspl.dll" : "spoolss.dll",
        {"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:"}};
    // The registry holds the same; writing it again keeps both in step whatever the
    // registry's own seed holds.
    for (const auto& env : s.environments)
        for (const auto& p : env.second.printProcessors)
            m.registry.SetString(PrintProcessorKeyPath(env.first, p.first), "Driver", p.second.dll);
    for (const auto& mon : s.monitors) m.registry.SetString(MonitorKeyPath(mon.first), "Driver", mon.second.dll);
    // With no printers seeded, nothing else here would create the parent key.
    m.registry.CreateKey(std::string(kPrintKey) + "\\Printers");
}

}  // namespace vsim
