// Costs of the script reader, the text-list operations and the removal plan, and how
// they grow with their sizes. Run: vuinst_bench [--benchmark_filter=...]
//   vuinst_bench --write-ini=PATH:SECTIONS writes the INI text the reader benchmarks
//   parse, so that other parsers (bench/ini_compare.py) can read the same file.
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "platform/sim/machine.h"
#include "scripts/database.h"
#include "scripts/inifile.h"

#ifdef VUINST_HAVE_INIH
#include <ini.h>
#endif

namespace {

const int kEntriesPerSection = 10;

// A script of `sections` component sections of kEntriesPerSection entries each, with
// comments, blanks around "=" and trailing comments; four driver entries use the
// first sections. Every line is short enough for every parser compared.
std::string GenerateIni(int sections) {
    std::string text = "; generated uninstall script\r\n[UnPrinterDrivers]\r\n";
    for (int d = 0; d < 4; ++d) text += "VELMORA Model " + std::to_string(d) + ",S" + std::to_string(d) + "\r\n";
    for (int i = 0; i < sections; ++i) {
        std::string n = std::to_string(i);
        text += "\r\n[S" + n + ".Files]\r\n; files of group " + n + "\r\n";
        for (int j = 0; j < kEntriesPerSection; ++j) {
            std::string m = std::to_string(j);
            text += "file_" + n + "_" + m + ".dll = value " + m + " ; note\r\n";
        }
    }
    return text;
}

void IniLoadText(benchmark::State& state) {
    const std::string text = GenerateIni(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CIniFile ini;
        benchmark::DoNotOptimize(ini.LoadText(text.data(), text.size()));
        benchmark::DoNotOptimize(ini.Sections().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(IniLoadText)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);

// Through the file operations of the simulated machine.
void IniLoadFile(benchmark::State& state) {
    vsim::Install(vsim::Machine::Fresh());
    const std::string text = GenerateIni(static_cast<int>(state.range(0)));
    vsim::Current().files.PutFile("C:\\bench\\big.unv", text);
    for (auto _ : state) {
        CIniFile ini;
        benchmark::DoNotOptimize(ini.LoadFile("C:\\bench\\big.unv"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(IniLoadFile)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

#ifdef VUINST_HAVE_INIH
struct InihModel {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
};

// Builds the same kind of model as CIniFile: sections in order, entries in order.
int InihStore(void* user, const char* section, const char* name, const char* value) {
    auto* model = static_cast<InihModel*>(user);
    if (model->sections.empty() || model->sections.back().first != section) model->sections.push_back({section, {}});
    model->sections.back().second.emplace_back(name, value);
    return 1;
}

int InihCount(void* user, const char*, const char*, const char*) {
    ++*static_cast<long*>(user);
    return 1;
}

void InihParseModel(benchmark::State& state) {
    const std::string text = GenerateIni(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        InihModel model;
        benchmark::DoNotOptimize(ini_parse_string(text.c_str(), InihStore, &model));
        benchmark::DoNotOptimize(model.sections.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(InihParseModel)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);

// inih's parser alone, with a handler that only counts.
void InihParseCount(benchmark::State& state) {
    const std::string text = GenerateIni(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long entries = 0;
        benchmark::DoNotOptimize(ini_parse_string(text.c_str(), InihCount, &entries));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(InihParseCount)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);
#endif

// A whole script read into a database: file, parse, starter and component sections.
void LoadLargeScript(benchmark::State& state) {
    vsim::Install(vsim::Machine::Fresh());
    g_ModelVariant = 0;
    const std::string text = GenerateIni(static_cast<int>(state.range(0)));
    vsim::Current().files.PutFile("C:\\bench\\Vunz__0N.unv", text);
    for (auto _ : state) {
        CUninstallDatabase db;
        benchmark::DoNotOptimize(db.LoadScript("C:\\bench\\Vunz__0N.unv"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LoadLargeScript)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

// Items in an order that a sort has to work for, half of them differing from others
// only in letter case.
CTextList MakeList(int n, int seed) {
    CTextList list;
    unsigned x = 2463534242u + static_cast<unsigned>(seed);
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::string item = "Item_" + std::to_string(x % static_cast<unsigned>(n * 2)) + ".dll";
        if (x & 1) item[0] = 'i';
        list.PushBack(item);
    }
    return list;
}

// 1,250 to 160,000 items, doubling, through 10,000.
void ListSizes(benchmark::internal::Benchmark* b) {
    for (int n = 1250; n <= 160000; n *= 2) b->Arg(n);
}

void TextListSort(benchmark::State& state) {
    const CTextList source = MakeList(static_cast<int>(state.range(0)), 1);
    CTextList list;
    for (auto _ : state) {
        list.Assign(source);
        list.Sort();
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TextListSort)->Apply(ListSizes)->Complexity(benchmark::oNLogN);

void TextListUnion(benchmark::State& state) {
    const CTextList a = MakeList(static_cast<int>(state.range(0)), 1);
    const CTextList b = MakeList(static_cast<int>(state.range(0)), 2);
    CTextList list;
    for (auto _ : state) {
        list.Assign(a);
        list.Union(b);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TextListUnion)->Apply(ListSizes)->Complexity(benchmark::oNLogN);

void TextListDifference(benchmark::State& state) {
    const CTextList a = MakeList(static_cast<int>(state.range(0)), 1);
    const CTextList b = MakeList(static_cast<int>(state.range(0)), 2);
    CTextList list;
    for (auto _ : state) {
        list.Assign(a);
        list.Difference(b);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TextListDifference)->Apply(ListSizes)->Complexity(benchmark::oN);

// The copy that the list benchmarks include, to subtract from their figures.
void TextListAssign(benchmark::State& state) {
    const CTextList a = MakeList(static_cast<int>(state.range(0)), 1);
    CTextList list;
    for (auto _ : state) {
        list.Assign(a);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TextListAssign)->Apply(ListSizes)->Complexity(benchmark::oN);

// A database of `profiles` driver profiles (a tenth of them manufacturers, one
// catch-all group, the Guise product) and `printers` printers, half of them kept,
// every tenth an alias of the printer before it.
void FillDatabase(CUninstallDatabase& db, int profiles, int printers) {
    for (int i = 0; i < profiles; ++i) {
        CComponentProfile p;
        std::string n = std::to_string(i);
        bool maker = i % 10 == 9;
        CopyText(p.szName, (maker ? "MAKER" + n + " Co" : "VELMORA Model " + n).c_str());
        CopyText(p.szScriptPath, ("C:\\windows\\system32\\s" + std::to_string(i % 4) + "\\Vunz__0N.unv").c_str());
        p.bManufacturer = maker;
        if (!maker) p.Drivers.PushBack(p.szName);
        for (int k = 0; k < 5; ++k) p.Files.PushBack("m" + n + "_" + std::to_string(k) + ".dll");
        p.Files.PushBack("common_" + std::to_string(i % 50) + ".dll");
        p.RegistryKeys.PushBack("HKLM,\"SOFTWARE\\VELMORA\\Model" + n + "\",\"\",1");
        p.Monitors.PushBack("Port Monitor " + std::to_string(i % 7));
        db.profiles.push_back(std::move(p));
    }
    CComponentProfile guard;
    CopyText(guard.szName, "Shared");
    guard.bCatchAll = TRUE;
    guard.Files.PushBack("common_0.dll");
    db.profiles.push_back(guard);
    CComponentProfile guise;
    CopyText(guise.szName, "Guise");
    guise.Files.PushBack("GUISE32.EXE");
    db.profiles.push_back(guise);
    db.PrepareCandidates(false);

    for (int i = 0; i < printers; ++i) {
        InstalledPrinter printer;
        CopyText(printer.szPrinterName, ("Printer " + std::to_string(i)).c_str());
        int model = (i * 2) % profiles;
        std::string driver = model % 10 == 9 ? "MAKER" + std::to_string(model) + " Laser" : "VELMORA Model " + std::to_string(model);
        CopyText(printer.szDriverName, driver.c_str());
        printer.bKeep = i % 2;
        if (i % 10 == 9) CopyText(printer.szAliasOf, ("Printer " + std::to_string(i - 1)).c_str());
        db.printers.push_back(printer);
    }
}

void BuildPlan(benchmark::State& state) {
    vsim::Install(vsim::Machine::Fresh());
    CUninstallDatabase db;
    FillDatabase(db, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(db.BuildPlan());
    state.counters["planFiles"] = static_cast<double>(db.plan.Files.Count());
    state.counters["kept"] = db.nKeptPrinters;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BuildPlan)
    ->Args({125, 62})
    ->Args({250, 125})
    ->Args({500, 250})
    ->Args({1000, 500})
    ->Args({2000, 1000})
    ->Args({4000, 2000})
    ->Complexity(benchmark::oNLogN);

// Every printer chosen: the family-wide path with its working copy.
void BuildPlanFamilyWide(benchmark::State& state) {
    vsim::Install(vsim::Machine::Fresh());
    CUninstallDatabase db;
    FillDatabase(db, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (InstalledPrinter& p : db.printers) p.bKeep = FALSE;
    for (auto _ : state) benchmark::DoNotOptimize(db.BuildPlan());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BuildPlanFamilyWide)->Args({250, 125})->Args({1000, 500})->Args({4000, 2000})->Complexity(benchmark::oNLogN);

}  // namespace

int main(int argc, char** argv) {
    const std::string option = "--write-ini=";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, option.size(), option) != 0) continue;
        std::string target = arg.substr(option.size());
        size_t colon = target.rfind(':');
        int sections = colon == std::string::npos ? 10000 : std::stoi(target.substr(colon + 1));
        std::ofstream out(target.substr(0, colon), std::ios::binary);
        out << GenerateIni(sections);
        return out.good() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
