// vuinst-sim: runs the uninstall program on a described machine (see sim/simulator.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "sim/simulator.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << vuinstsim::kUsage;
            return 0;
        }
    return vuinstsim::Main(args, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
}
