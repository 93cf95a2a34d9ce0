// libFuzzer target: an arbitrary uninstall script through the INI reader, the script
// loader and the removal plan. Built by the fuzz preset; tools/fuzz.sh builds and runs it.
//
// Input: the script text. A first byte below 0x08 is taken as control instead: bits
// 0-1 the model variant, bit 2 the "UNGUISE" switch.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "platform/sim/machine.h"
#include "scripts/database.h"
#include "scripts/inifile.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckList(const CTextList& list, bool sortedUnique) {
    const char* previous = nullptr;
    for (const std::string& item : list) {
        Check(item.size() <= TEXT_MAX);
        if (sortedUnique && previous != nullptr) Check(LessNoCase(previous, item.c_str()));
        previous = item.c_str();
    }
}

void CheckProfile(const CComponentProfile& p, bool sortedUnique) {
    Check(std::strlen(p.szName) <= TEXT_MAX && std::strlen(p.szStem) <= TEXT_MAX &&
          std::strlen(p.szScriptPath) <= TEXT_MAX);
    for (int i = 0; i < LIST_COUNT; ++i) CheckList(p.List(i), sortedUnique);
}

// Every query of every section, with buffers guarded on both sides.
void QueryAll(const CIniFile& ini) {
    static const size_t kSizes[] = {0, 1, 5, 260, 4096};
    for (const IniSection& section : ini.Sections()) {
        Check(section.name.size() <= TEXT_MAX || !section.bFindable);
        for (const IniEntry& entry : section.entries) Check(entry.key.size() <= TEXT_MAX && entry.value.size() <= TEXT_MAX);
        if (!section.bFindable) continue;
        for (size_t size : kSizes) {
            static char guarded[4096 + 32];
            std::memset(guarded, 0x5A, sizeof(guarded));
            char* buffer = guarded + 16;
            int keys = ini.GetKeys(section.name.c_str(), buffer, size);
            for (size_t i = size; i < 4096 + 16; ++i) Check(buffer[i] == 0x5A);
            int entries = ini.GetEntries(section.name.c_str(), buffer, size);
            for (size_t i = size; i < 4096 + 16; ++i) Check(buffer[i] == 0x5A);
            for (size_t i = 0; i < 16; ++i) Check(guarded[i] == 0x5A);
            Check((keys == 0) == section.entries.empty() || ini.FindSection(section.name.c_str()) != &section);
            (void)entries;
        }
        for (const IniEntry& entry : section.entries) ini.GetInt(section.name.c_str(), entry.key.c_str(), 7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = false;
    if (!installed) {
        vsim::Install(vsim::Machine::Fresh());
        installed = true;
    }
    int control = 0;
    if (size > 0 && data[0] < 0x08) {
        control = data[0];
        ++data;
        --size;
    }
    g_ModelVariant = control & 3;
    const bool unguise = (control & 4) != 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    CIniFile ini;
    bool parsed = ini.LoadText(text.data(), text.size());
    Check(parsed == (size > 0));
    QueryAll(ini);

    vsim::Current().files.PutFile("C:\\windows\\system32\\spool\\drivers\\x64\\Vunz__0N.unv", text);
    vsim::Current().files.PutFile("C:\\windows\\system32\\Vunz__0N.unv", text);
    CUninstallDatabase db;
    bool first = db.LoadScript("C:\\windows\\system32\\spool\\drivers\\x64\\Vunz__0N.unv");
    bool second = db.LoadScript("C:\\windows\\system32\\Vunz__0N.unv");
    Check(first == second);
    for (size_t i = 0; i < db.profiles.size(); ++i) {
        CheckProfile(db.profiles[i], false);
        if (i > 0) Check(LessNoCase(db.profiles[i - 1].szName, db.profiles[i].szName));
    }
    Check(std::strlen(db.szOemInfMatchText) <= TEXT_MAX && std::strlen(db.szFaxProductCode) <= TEXT_MAX &&
          std::strlen(db.szScannerProductCode) <= TEXT_MAX);

    db.PrepareCandidates(unguise);
    CheckProfile(db.candidates, false);

    // One printer per profile name, every other one kept, every third an alias of the
    // one before; then the same with every printer chosen.
    int n = 0;
    for (const CComponentProfile& p : db.profiles) {
        InstalledPrinter printer;
        CopyText(printer.szPrinterName, p.szName);
        CopyText(printer.szDriverName, p.szName);
        printer.bKeep = n % 2;
        if (n % 3 == 2) CopyText(printer.szAliasOf, db.profiles[n - 1].szName);
        db.printers.push_back(printer);
        ++n;
    }
    for (int round = 0; round < 2; ++round) {
        Check(db.BuildPlan());
        CheckProfile(db.keep, true);
        CheckProfile(db.plan, true);
        for (int i = 0; i < LIST_COUNT; ++i)
            for (const std::string& item : db.plan.List(i)) Check(!db.keep.List(i).Contains(item.c_str()));
        Check(db.nKeptPrinters + db.nRemovedPrinters == static_cast<int>(db.printers.size()));
        for (InstalledPrinter& p : db.printers) p.bKeep = FALSE;
    }
    return 0;
}
