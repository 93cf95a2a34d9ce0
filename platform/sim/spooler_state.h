// The print spooler: printers and connections, printer data, jobs, drivers per environment, monitors, print processors, directories, and whether the spooler answers.
//
// The spooler keeps its own records here; the registry holds the traces the real
// spooler leaves there, kept in step by the builders below and by the spooler calls:
// - HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<name> for every local
//   printer, with its printer data in the subkey PrinterDriverData (GetPrinterDataA
//   and SetPrinterDataA read and write there);
// - ...\Print\Environments\<environment>\Drivers\Version-<n>\<driver> (on Windows 9x
//   ...\Environments\Windows 4.0\Drivers\<driver>), ...\Print Processors\<name> and
//   ...\Print\Monitors\<name>;
// - HKCU\Printers\Connections\,,<server>,<printer> for a connection on Windows NT.
// Machine files describe those keys in the registry section; the spooler section
// holds only the spooler's records. The printer data of a connection is the server's
// and is kept with the connection.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace vsim {

struct Machine;

struct PrintJob {
    uint32_t id = 0;
    std::string document = "Document";
    std::string user = "user";
    std::string machine;
    std::string datatype = "RAW";
    uint32_t status = 0;  // JOB_STATUS_* bits
    uint32_t pages = 1;
    uint32_t priority = 1;
    // How long the job prints on the virtual clock once it prints (JOB_STATUS_PRINTING);
    // 0: it does not finish by itself (the device never takes the last page), and a
    // waiting job of 0 never starts. A job that is printing leaves the queue when its
    // time is over, cancelled or not; until then it cannot be purged.
    uint32_t printTime = 0;
    // Tick count at which it began to print; none until it prints (a machine file's
    // printing job without one began when the machine was loaded).
    std::optional<uint64_t> printStart;
    // Bytes written through WritePrinter (program state, not saved).
    uint64_t size = 0;
};

// A typed value of printer data.
struct PrinterDataValue {
    uint32_t type = 1;
    std::string bytes;
};

struct Printer {
    // Empty for a local printer; for a connection the server's name without the
    // leading backslashes ("PRINTSRV").
    std::string server;
    // The printer's name (on its server, for a connection).
    std::string name;
    std::string driver;
    std::string port = "LPT1:";
    std::string printProcessor = "winprint";
    std::string datatype = "RAW";
    std::string shareName;
    std::string comment;
    std::string location;
    std::string sepFile;
    std::string parameters;
    // PRINTER_ATTRIBUTE_* bits besides LOCAL and NETWORK, which follow from the kind
    // of printer, and DEFAULT, which follows from the default-printer setting.
    uint32_t attributes = 0;
    uint32_t priority = 1;
    uint32_t defaultPriority = 0;
    // PRINTER_STATUS_* bits. PENDING_DELETION: DeletePrinter found jobs to process; the
    // printer takes no new job and goes with its last job.
    uint32_t status = 0;
    std::vector<PrintJob> jobs;
    // Printer data of a connection, by value name.
    std::map<std::string, PrinterDataValue, CiLess> connectionData;
    // Identity of this record for open handles (program state, not saved).
    uint64_t serial = 0;

    bool IsConnection() const { return !server.empty(); }
    // The name the spooler reports: "name", or "\\server\name" for a connection.
    std::string FullName() const;
};

struct PrinterDriver {
    uint32_t version = 3;
    std::string driverPath;
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::vector<std::string> dependentFiles;
    std::string monitor;
    std::string defaultDatatype;
};

struct PrintProcessor {
    std::string dll;
    // The data types the processor takes; SetPrinterA refuses others (1804). Empty:
    // any data type.
    std::vector<std::string> datatypes;
};

struct PrintEnvironment {
    std::map<std::string, PrinterDriver, CiLess> drivers;
    std::map<std::string, PrintProcessor, CiLess> printProcessors;
};

struct PortMonitor {
    std::string dll;
    std::vector<std::string> ports;
};

struct SpoolerState {
    // False: the spooler process hangs and every call fails with 1722 although the
    // service runs. Restarting the service does not change it.
    bool answering = true;
    // Local printers and connections by the name the spooler reports.
    std::map<std::string, Printer, CiLess> printers;
    // Printers that other servers share, by "\\server\name": what AddPrinterConnectionA
    // can connect to.
    std::map<std::string, Printer, CiLess> network;
    std::map<std::string, PrintEnvironment, CiLess> environments;
    std::map<std::string, PortMonitor, CiLess> monitors;
    uint32_t nextJobId = 2;

    // Program state, not saved: handles opened before the spooler service last
    // started are stale.
    uint64_t generation = 1;
    uint64_t nextSerial = 1;

    // --- Builders and queries for tests and other areas. ---

    Printer* FindPrinter(const std::string& fullName);
    const Printer* FindPrinter(const std::string& fullName) const;
    PrintEnvironment* FindEnvironment(const std::string& environment);
    PrinterDriver* FindDriver(const std::string& environment, const std::string& name);
    // Queues a job and returns its id.
    uint32_t AddJob(const std::string& printerFullName, const std::string& document = "Document",
                    uint32_t status = 0);
    PrintJob* FindJob(Printer& printer, uint32_t id);
    // A printer on another server that AddPrinterConnectionA can reach.
    Printer& AddNetworkPrinter(const std::string& server, const std::string& name, const std::string& driver);
    void SetAnswering(bool on) { answering = on; }
    // The local printers first, then the connections, each in name order: the order
    // EnumPrintersA reports them in.
    std::vector<const Printer*> Ordered() const;
};

// Writes the registry traces of every printer, driver, print processor and monitor that
// has none yet: a machine file describes the spooler's objects, and the keys that go
// with them need not be spelled out beside them.
void AddMissingRegistryTraces(Machine& m);

// Builders that keep the registry traces in step.
Printer& AddPrinter(Machine& m, const std::string& name, const std::string& driver,
                    const std::string& port = "LPT1:", const std::string& printProcessor = "winprint",
                    uint32_t attributes = 0);
Printer& AddConnection(Machine& m, const std::string& server, const std::string& name, const std::string& driver);
void RemovePrinter(Machine& m, const std::string& fullName);
// Queues a job that is printing now and takes printTime ms of the virtual clock.
uint32_t AddPrintingJob(Machine& m, const std::string& printerFullName, const std::string& document,
                        uint32_t printTime);
// Brings the queues up to the virtual clock: printing jobs whose time is over leave the
// queue, the next waiting job with a print time starts on a printer that is not paused,
// and a printer pending deletion goes once its queue is empty. Every spooler call runs
// it first.
void RunPrintQueues(Machine& m);
// Printing jobs of a loaded machine file that name no start began now.
void StartPrintingJobs(Machine& m);
void SetPrinterData(Machine& m, const std::string& printerFullName, const std::string& valueName, uint32_t type,
                    const std::string& bytes);
void SetPrinterDataString(Machine& m, const std::string& printerFullName, const std::string& valueName,
                          const std::string& text);
void SetPrinterDataDword(Machine& m, const std::string& printerFullName, const std::string& valueName,
                         uint32_t value);
bool GetPrinterData(const Machine& m, const std::string& printerFullName, const std::string& valueName,
                    PrinterDataValue* out);
// A driver with its files as GetPrinterDriverA reports them (full paths).
PrinterDriver& AddDriver(Machine& m, const std::string& environment, const std::string& name,
                         const std::string& driverPath, const std::string& dataFile = "",
                         const std::string& configFile = "", uint32_t version = 3);
void RemoveDriver(Machine& m, const std::string& environment, const std::string& name);
PrintProcessor& AddPrintProcessor(Machine& m, const std::string& environment, const std::string& name,
                                  const std::string& dll, std::vector<std::string> datatypes = {});
void RemovePrintProcessor(Machine& m, const std::string& environment, const std::string& name);
PortMonitor& AddMonitor(Machine& m, const std::string& name, const std::string& dll,
                        std::vector<std::string> ports = {});
void RemoveMonitor(Machine& m, const std::string& name);

// Registry paths of the spooler's traces.
std::string PrinterKeyPath(const std::string& printerName);
std::string PrinterDataKeyPath(const std::string& printerName);
std::string DriverKeyPath(const Machine& m, const std::string& environment, const std::string& name,
                          uint32_t version);
std::string PrintProcessorKeyPath(const std::string& environment, const std::string& name);
std::string MonitorKeyPath(const std::string& name);
std::string ConnectionKeyPath(const std::string& server, const std::string& name);

// Environments: the machine's own one (its printers use the drivers and processors
// of that one), the calling program's (what a missing environment argument means: a
// 32-bit program on 64-bit Windows is a "Windows NT x86" client), and the canonical
// spelling of a known name ("" for an unknown one; null or "" stand for the client's).
std::string NativeEnvironment(const Machine& m);
std::string ClientEnvironment(const Machine& m);
std::string CanonicalEnvironment(const Machine& m, const char* environment);
// The directory name of an environment under spool\drivers and spool\prtprocs ("x64").
std::string EnvironmentDirectory(const std::string& environment);

// Whether the spooler answers: on Windows NT its service must run as well.
bool SpoolerAvailable(const Machine& m);

// Machine facts the spooler depends on, read from the system area.
bool SplIsNt(const Machine& m);
bool SplIsAdministrator(const Machine& m);
std::string SplSystemDirectory(const Machine& m);
std::string SplComputerName(const Machine& m);

void to_json(nlohmann::json& j, const SpoolerState& s);
// Merges into the present state: a printer, driver, processor or monitor given as
// null is removed, a partial object changes only the fields it names.
void from_json(const nlohmann::json& j, SpoolerState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, SpoolerState& s);

}  // namespace vsim
