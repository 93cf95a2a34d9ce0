// vuinst-check: the uninstall-script checker on the host (see sim/checker.h).
#include <iostream>
#include <string>
#include <vector>

#include "sim/checker.h"

int main(int argc, char** argv) {
    return vuinstcheck::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
