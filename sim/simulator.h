// vuinst-sim: the whole program on a described machine, from the command line.
//
// A machine description is the simulated machine's JSON (vsim::Machine::FromJson) with
// three additions that a hand-written description needs:
//   "printerData": {"PRINTER": {"VALUE": "text" | number}}  printer data of local printers
//   "scripts":     {"C:\\PATH\\Vunz__0N.unv": "FILE" | {"text": "..."}}  uninstall scripts,
//                  a FILE relative to the description's folder
//   "defaultPrinter": "PRINTER"
// A user description answers what the program asks:
//   {"select": "all" | ["PRINTER", ...],       the printers chosen on the selection page
//    "messageBoxes": [{"id": 200 | "text": "...", "answer": "IDNO" | "No"}, ...],
//    "defaultAnswer": "IDOK"}                   for a box no answer names (else its default)
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vuinstsim {

// Bad input: the file, the line (1-based; 0 when no line applies) and what is wrong.
class InputError : public std::runtime_error {
public:
    InputError(const std::string& file, int line, const std::string& message);
    const std::string file;
    const int line;
    const std::string message;
};

// The line of a byte offset in a text (1-based).
int LineOf(const std::string& text, size_t offset);
// The line of the first occurrence of a JSON string "value" in a text, or 0.
int LineOfString(const std::string& text, const std::string& value);

struct UserDescription {
    // No "select": the terminal asks (or, without one, the run is refused).
    bool hasSelection = false;
    bool selectAll = false;
    std::vector<std::string> printers;
    std::vector<vsim::MessageBoxAnswer> answers;
    int32_t defaultAnswer = 0;
    bool hasDefaultAnswer = false;
};

// Parses a user description; file names it in errors.
UserDescription ParseUser(const std::string& text, const std::string& file);
// Parses a machine description; scripts named by file are read relative to baseDir.
std::unique_ptr<vsim::Machine> ParseMachine(const std::string& text, const std::string& file,
                                            const std::string& baseDir);
// Reads a file whole; InputError when it cannot be read.
std::string ReadFile(const std::string& path, const std::string& mentionedIn = "", int line = 0);

// The demo machine and its user, compiled in.
const std::string& DemoMachineText();
const std::string& DemoUserText();

// The names of a machine's printers (local and connections), as the program sees them.
std::vector<std::string> PrinterNames(const vsim::Machine& m);

struct Options {
    std::string machineFile;  // empty: the demo machine
    std::string userFile;     // empty: the terminal asks
    bool demoUser = false;    // --demo-user: the compiled-in user of the demo machine
    std::string outFile;
    bool plan = false;
    bool json = false;
    bool noDiff = false;
    std::string arguments;  // the program's command line after its path
};

// Parses vuinst-sim's own command line; InputError (file "command line") when bad.
Options ParseOptions(const std::vector<std::string>& args);
extern const char kUsage[];

// Runs vuinst-sim: 0 or the program's exit code after a run, 2 for bad input. interactive
// tells whether `in` is a person at a terminal.
int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
         bool interactive);

}  // namespace vuinstsim
