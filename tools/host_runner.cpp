// Runs the program on the host against a simulated machine:
//   vuinst-host [--machine FILE] [--save FILE] [--diff] [--] [ARGUMENTS...]
// loads the machine (a fresh one without --machine), runs the entry point with the
// arguments, then saves the machine afterwards and/or prints what the run changed.
#include <cstring>
#include <iostream>
#include <string>

#include "platform/sim/machine.h"
#include "platform/win.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

int main(int argc, char** argv) {
    std::string machineFile, saveFile, arguments;
    bool diff = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--machine" && i + 1 < argc) machineFile = argv[++i];
        else if (a == "--save" && i + 1 < argc) saveFile = argv[++i];
        else if (a == "--diff") diff = true;
        else if (a == "--") { ++i; break; }
        else break;
    }
    for (; i < argc; ++i) {
        if (!arguments.empty()) arguments += ' ';
        arguments += argv[i];
    }
    try {
        vsim::Install(machineFile.empty() ? vsim::Machine::Fresh() : vsim::Machine::Load(machineFile));
    } catch (const std::exception& e) {
        std::cerr << "vuinst-host: " << e.what() << "\n";
        return 2;
    }
    vsim::Machine& m = vsim::Current();
    m.system.commandLine = "\"" + m.system.modulePath + "\"" + (arguments.empty() ? "" : " " + arguments);
    // What the run changed, not what starting it took.
    auto before = vsim::Current().ToJson();
    std::string args = arguments;
    int rc = WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, args.data(), 1);
    if (diff)
        for (const auto& line : vsim::Diff(*vsim::Machine::FromJson(before), vsim::Current())) std::cout << line << "\n";
    if (!saveFile.empty()) vsim::Current().Save(saveFile);
    return rc;
}
