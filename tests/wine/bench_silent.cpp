// Benchmark of the silent removal under Wine: in one prefix, the program's own
// spooler-restart mode (a process that starts, stops and starts the spooler and ends:
// the floor of any removal) against a silent removal of the family a scenario
// installs, each timed from the start of the process to its end.
//
//   bench_silent.exe PROGRAM.exe INSTALLER.exe SCENARIO.ini [ROUNDS]
//
// Prints one line per run and the medians with their ratio (silent / floor).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_windows.h"

namespace {

double Seconds(const std::string& command, int* code) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    *code = e2e::RunAndWait(command, 600000);
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage: bench_silent PROGRAM.exe INSTALLER.exe SCENARIO.ini [ROUNDS]\n");
        return 2;
    }
    const std::string installer = argv[2], scenario = argv[3];
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    std::string error;
    const std::string program = e2e::PlaceProgram(argv[1], &error);
    if (program.empty()) {
        std::printf("bench_silent: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> floor, silent;
    for (int round = 0; round < rounds; ++round) {
        int code = 0;
        floor.push_back(Seconds("\"" + program + "\" RestartSpooler", &code));
        std::printf("RestartSpooler  %.3f s (exit %d)\n", floor.back(), code);
        if (e2e::RunAndWait("\"" + installer + "\" install \"" + scenario + "\"", 600000) != 0) {
            std::printf("bench_silent: the installer failed\n");
            return 1;
        }
        silent.push_back(Seconds("\"" + program + "\" /S /MFG:VELMORA /NOPICK /LOG:C:\\e2e\\bench.log", &code));
        std::printf("silent removal  %.3f s (exit %d)\n", silent.back(), code);
        if (code != 0) return 1;
    }
    std::printf("median: RestartSpooler %.3f s, silent removal %.3f s, ratio %.2f\n", Median(floor), Median(silent),
                Median(silent) / Median(floor));
    return 0;
}
