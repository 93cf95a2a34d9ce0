#include "scripts/check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/class_key.h"
#include "core/dirresolver.h"
#include "core/globals.h"
#include "core/handles.h"
#include "core/json_text.h"
#include "core/models.h"
#include "core/text.h"
#include "platform/win.h"
#include "scripts/database.h"
#include "scripts/inifile.h"
#include "scripts/loader.h"
#include "scripts/registry_item.h"

namespace {

// The rules, by id. The texts are the checker's own (a report for the script's author),
// so they stay beside the rules rather than among the program's dialog texts.
const std::vector<CheckRule> kRules = {
    {"line-too-long", "A line the reader drops for its length",
     "A key, value or section name longer than 259 characters: the reader ignores the line, or no query finds the "
     "section.",
     "Shorten the name or split the item."},
    {"header-unclosed", "A section header without \"]\"",
     "A line that begins with \"[\" but holds no \"]\" is ignored; the entries after it stay with the section before.",
     "Close the header with \"]\"."},
    {"outside-section", "Text before the first section",
     "Entry lines before the first header belong to no section and are dropped.", "Move the lines into a section."},
    {"indented-line", "An indented line",
     "A line that begins with a blank is ignored, header or entry alike.", "Remove the blanks at the line's start."},
    {"key-without-value", "A setting without \"=\"",
     "A key of an option section without \"=\" has no value, so the setting keeps its default.",
     "Write KEY=VALUE."},
    {"duplicate-section", "A section named twice",
     "Only the first section of a name (ignoring case) is read; the later one is never seen.",
     "Merge the sections into the first one."},
    {"duplicate-key", "A key named twice in a section",
     "Within a section the first entry of a key (ignoring case) counts; the later one is dropped or ignored.",
     "Keep one entry of the key."},
    {"entry-dropped", "An entry beyond the reader's buffer",
     "A starter section is read into 260 bytes and a component section into 4096; the entries that do not fit are "
     "dropped.",
     "Spread the entries over more starter sections or scripts, or shorten them."},
    {"script-rejected", "A script the program does not read",
     "A script without an entry in UnPrinterMfgs, the driver section of the run's model, Unz_CatchAll or Unx_Ignore "
     "is rejected whole.",
     "Add a starter entry."},
    {"section-unused", "A section no entry names",
     "A component section whose stem no starter entry names, or a section the program never reads.",
     "Name the stem in a starter entry, fix the section name, or remove the section."},
    {"section-missing", "An entry whose stem names no section",
     "A starter entry whose stem has no component section at all, so its profile removes nothing.",
     "Write the stem exactly as the sections spell it (no blank after the comma)."},
    {"driver-no-model", "A family driver listed under no model",
     "A printer of the family whose driver no driver section lists and no manufacturer entry stands for: its "
     "components are never removed.",
     "List the driver in the driver section of its model or add a manufacturer entry."},
    {"registry-ignored", "A registry item the program ignores",
     "A RegistryKeys item with fewer than three fields, a root other than HKLM, HKCR, HKCU or HKU, or more than 255 "
     "characters is never acted on.",
     "Write ROOT,\"Sub Key\",\"Value Name\"[,1]."},
    {"registry-empty-subkey", "A registry item without a subkey",
     "An item whose Sub Key is empty names the hive itself; the program refuses it.", "Name the key to delete."},
    {"registry-windows-key", "A registry key of Windows",
     "The key is a hive's top key or one of Windows' own (classes, Microsoft, policies, the system's keys): the "
     "program refuses to delete it.",
     "Name the product's own key below it."},
    {"windows-component", "A component of Windows",
     "A file, service, port monitor or print processor that Windows ships: the program refuses to remove it.",
     "Remove the item."},
    {"system-folder", "A drive root or system folder",
     "A Files item that names a drive root or a folder of the system instead of a file.", "Name the file."},
    {"file-directory-ignored", "A Files item's directory is ignored",
     "Files are removed by name and extension from the directories the program searches; the directory part of the "
     "item is ignored.",
     "Write the file name alone."},
    {"ini-never-matches", "A DeleteIni item that can never match",
     "A DeleteIni item needs a file, a section and an entry; an entry text that begins with a blank, \";\" or \"[\", "
     "or an item of more than 255 characters, matches no entry line.",
     "Write FILE,SECTION,ENTRY."},
    {"ini-matches-longer", "A DeleteIni text that also begins longer entries",
     "The entry text also begins other, longer entries (\"Office Laser 5\" against \"Office Laser 50\"): the program "
     "deletes only the entry named whole, and an entry text ending in a separator matches any entry it begins.",
     "Write the entry's whole name."},
    {"startup-name-only", "A start-up item matched by name alone",
     "A DeleteLoadRun item without a File Name: the program deletes a Run value only when its command starts the "
     "item's program, so it passes this item over.",
     "Write \"Display\",\"program.exe\"."},
    {"hook-incomplete", "A hook without library or export",
     "A Hooks item needs a library file and an export; without both it is passed over.", "Write FILE,EXPORT."},
    {"hook-missing", "A hook whose library or export does not exist",
     "On the given machine the hook's library is in neither the printer-driver directory nor the program's, or it "
     "has no such export.",
     "Fix the file or export name (exports compare case-sensitively)."},
    {"uniqueid-passed-over", "A printer's class key the program passes over",
     "On the given machine a printer of the family has a \"UniqueID\" that names no key the program deletes with "
     "the printer: not a text of a key name directly under HKEY_CLASSES_ROOT, a class of Windows, a key another "
     "printer names, or a key with subkeys of subkeys.",
     "Have the driver's installer write the printer's own flat class key name."},
    {"shared-item", "An item two profiles share",
     "The same item in two drivers' profiles stays protected while a printer of either stays.",
     "Move the item to the manufacturer's profile, or accept that it stays until both go."},
    {"contains-other", "A tree item that contains another profile's items",
     "Deleting this key or program group takes along what another profile names, which stays protected for that "
     "profile's printers; the program keeps the key while they stay.",
     "Name the profile's own subkeys or shortcuts instead of the common parent."},
};

const char kManufacturers[] = "UnPrinterMfgs";
const char kCatchAll[] = "Unz_CatchAll";
const char kIgnore[] = "Unx_Ignore";
const char* const kOptionSections[] = {"CommandlineParam", "UnScannerDriver", "UnFaxDriver"};

const int kComponentLists[] = {
    LIST_DELETE_INI, LIST_DELETE_LOAD_RUN, LIST_UNSELF_REGISTER, LIST_PRINT_PROCESSORS, LIST_MONITORS,
    LIST_SERVICES,   LIST_HOOKS,           LIST_FILES,           LIST_SHORTCUTS,        LIST_REGISTRY_KEYS,
};

// A starter section: its name, whether its lines are used whole ("=" included) and the
// kind of profile it makes.
struct Starter {
    std::string name;
    bool whole;
    ProfileKind kind;
};

std::vector<Starter> Starters() {
    std::vector<Starter> out = {{kManufacturers, true, PROFILE_MANUFACTURER}};
    std::set<std::string> seen;
    for (int variant = 0; variant <= 3; ++variant) {
        std::string name = ModelOfVariant(variant).pszDriverSection;
        if (seen.insert(FoldCase(name.c_str())).second) out.push_back({name, false, PROFILE_DRIVER});
    }
    out.push_back({kCatchAll, false, PROFILE_CATCH_ALL});
    out.push_back({kIgnore, false, PROFILE_IGNORE});
    return out;
}

bool IsOptionSection(const char* name) {
    for (const char* s : kOptionSections)
        if (EqualsNoCase(name, s)) return true;
    return false;
}

// The lines of one script as the reader met them.
class LineRecorder : public IIniObserver {
public:
    struct Entry {
        int line;
        bool hasEquals;
    };
    std::vector<int> sectionLines;
    std::vector<std::vector<Entry>> entries;
    std::vector<std::pair<int, IniDropped>> dropped;

    void OnSection(size_t index, int line) override {
        Reach(index);
        sectionLines[index] = line;
    }
    void OnEntry(size_t index, int line, bool hasEquals) override {
        Reach(index);
        entries[index].push_back({line, hasEquals});
    }
    // Room for the section of that index.
    void Reach(size_t index) {
        if (sectionLines.size() <= index) sectionLines.resize(index + 1, 0);
        if (entries.size() <= index) entries.resize(index + 1);
    }
    void OnDropped(int line, IniDropped why) override { dropped.emplace_back(line, why); }
};

// An item of a component section, as the loader makes it, with its line.
struct LineItem {
    std::string text;
    int line;
};

// The item text GetEntries makes of an entry.
std::string ItemText(const IniEntry& entry) {
    std::string text = entry.key.str();
    if (!entry.value.empty()) text += "=" + entry.value.str();
    return text;
}

// How many entries of a section the loader's buffer holds.
size_t EntriesThatFit(const CIniFile& ini, const char* section, size_t bufferSize, bool withValues) {
    std::vector<char> buffer(bufferSize, '\0');
    int n = withValues ? ini.GetEntries(section, buffer.data(), buffer.size())
                       : ini.GetKeys(section, buffer.data(), buffer.size());
    if (n == 0) return 0;
    size_t count = 0;
    for (char* item = buffer.data(); item != nullptr; item = SplitAt(item, '\0')) {
        if (IsEmptyText(item)) break;
        ++count;
    }
    return count;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The fields of an item cut at its commas, as written.
std::vector<std::string> Fields(const std::string& item) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = item.find(',', start);
        out.push_back(item.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string Unquoted(const std::string& text) {
    char field[TEXT_FIELD];
    CopyText(field, text.c_str());
    StripChar(field, '"');
    return field;
}

// The directory of a resolved well-known directory, with a trailing backslash.
std::string DirectoryOf(int code) {
    CFileSpec spec;
    spec.Resolve(code);
    if (!spec.szDrive[0] && !spec.szDir[0]) return "";
    std::string dir = spec.MakeDirPath();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One script under check.
struct ScriptState {
    const CheckScript* script = nullptr;
    CIniFile ini;
    LineRecorder lines;
    // Items with their lines, by folded section name.
    std::map<std::string, std::vector<LineItem>> items;
};

class Checker {
public:
    explicit Checker(const CheckInput& input) : m_input(input) {}
    CheckReport Run();

private:
    void Add(const ScriptState& s, int line, const char* rule, const std::string& message) {
        m_report.findings.push_back({s.script->name, line > 0 ? line : 1, rule, message});
    }
    void CheckLines(ScriptState& s);
    void CheckStarters(ScriptState& s);
    void CheckItems(ScriptState& s, const FamilyPartNames& family);
    void CheckItem(ScriptState& s, int which, const LineItem& item, const FamilyPartNames& family);
    void CheckIniPrefixes(ScriptState& s);
    void CheckAcrossProfiles(const CUninstallDatabase& db);
    void CheckDrivers(const CUninstallDatabase& db);
    void CheckUniqueIds();
    // The script and line of the starter entry that stands for a driver: its own
    // entry, else its manufacturer's; the first script's first line without one.
    std::pair<const ScriptState*, int> EntryOf(const std::string& driver) const;
    void MakePlans(CUninstallDatabase& db);
    // The items of a profile's list with their lines; null when its section is not there.
    const std::vector<LineItem>* ItemsOf(const CComponentProfile& profile, int which, const ScriptState** owner) const;

    const CheckInput& m_input;
    CheckReport m_report;
    std::vector<std::unique_ptr<ScriptState>> m_scripts;
    // The stems the starter entries name, folded, per script.
    std::map<const ScriptState*, std::set<std::string>> m_stems;
    // Starter entries by folded name: their script and line, the first of a name; and
    // the manufacturer entries by their folded first word.
    std::map<std::string, std::pair<const ScriptState*, int>> m_entries;
    std::map<std::string, std::pair<const ScriptState*, int>> m_makers;
    SystemFolders m_folders;
    FamilyPartNames m_family;
};

void Checker::CheckLines(ScriptState& s) {
    for (const auto& drop : s.lines.dropped) {
        switch (drop.second) {
        case IniDropped::TooLong:
            Add(s, drop.first, "line-too-long", "a key or value longer than 259 characters: the line is ignored");
            break;
        case IniDropped::HeaderTooLong:
            Add(s, drop.first, "line-too-long",
                "a section name longer than 259 characters: no query finds it, and its entries are dropped");
            break;
        case IniDropped::NoClosingBracket:
            Add(s, drop.first, "header-unclosed",
                "a header without \"]\" is ignored; the lines after it stay in the section before");
            break;
        case IniDropped::Indented:
            Add(s, drop.first, "indented-line", "a line that begins with a blank is ignored");
            break;
        case IniDropped::OutsideSection:
            Add(s, drop.first, "outside-section", "text before the first section is dropped");
            break;
        case IniDropped::AfterNul:
            break;
        }
    }

    const std::vector<IniSection>& sections = s.ini.Sections();
    for (size_t i = 0; i < sections.size(); ++i) {
        const IniSection& section = sections[i];
        if (!section.bFindable) continue;
        const int line = s.lines.sectionLines[i];
        const IniSection* first = s.ini.FindSection(section.name.c_str());
        if (first != &section) {
            const int firstLine = s.lines.sectionLines[size_t(first - sections.data())];
            Add(s, line, "duplicate-section",
                "section [" + section.name.str() + "] is also at line " + std::to_string(firstLine) +
                    "; only that first one is read");
            continue;
        }
        const bool option = IsOptionSection(section.name.c_str());
        bool starter = false;
        for (const Starter& st : Starters())
            if (EqualsNoCase(section.name.c_str(), st.name.c_str())) starter = true;
        // What makes two entries the same: an option's key, a starter entry's name, a
        // component item's whole text.
        std::map<std::string, int> seen;
        for (size_t k = 0; k < section.entries.size(); ++k) {
            const IniEntry& entry = section.entries[k];
            const LineRecorder::Entry& at = s.lines.entries[i][k];
            if (option && !at.hasEquals)
                Add(s, at.line, "key-without-value",
                    "setting " + Quoted(entry.key.str()) + " has no \"=\": it keeps its default");
            std::string same;
            if (option)
                same = entry.key.str();
            else if (starter)
                same = Unquoted(Fields(EqualsNoCase(section.name.c_str(), kManufacturers) ? ItemText(entry)
                                                                                           : entry.key.str())[0]);
            else
                same = ItemText(entry);
            auto hit = seen.emplace(FoldCase(same.c_str()), at.line);
            if (!hit.second)
                Add(s, at.line, "duplicate-key",
                    Quoted(same) + " is also at line " + std::to_string(hit.first->second) + " of [" +
                        section.name.str() + "]; the first one counts");
        }
    }
}

void Checker::CheckStarters(ScriptState& s) {
    const std::vector<IniSection>& sections = s.ini.Sections();
    std::set<std::string>& stems = m_stems[&s];
    for (const Starter& st : Starters()) {
        const IniSection* section = s.ini.FindSection(st.name.c_str());
        if (section == nullptr) continue;
        const size_t index = size_t(section - sections.data());
        const size_t fit = EntriesThatFit(s.ini, st.name.c_str(), STARTER_BUFFER, st.whole);
        for (size_t k = 0; k < section->entries.size(); ++k) {
            const int line = s.lines.entries[index][k].line;
            if (k >= fit) {
                Add(s, line, "entry-dropped",
                    "entry " + Quoted(section->entries[k].key.str()) + " does not fit the 259 bytes of [" + st.name +
                        "] and is dropped");
                continue;
            }
            const std::string text = st.whole ? ItemText(section->entries[k]) : section->entries[k].key.str();
            CComponentProfile profile;
            // Only the name and stem are wanted: an empty file gives no lists.
            CIniFile none;
            BuildProfile(profile, text.c_str(), none, "", st.kind);
            stems.insert(FoldCase(profile.szStem));
            m_entries.emplace(FoldCase(profile.szName), std::make_pair(&s, line));
            if (st.kind == PROFILE_MANUFACTURER)
                m_makers[FoldCase(FirstWord(profile.szName).c_str())] = std::make_pair(&s, line);
            bool any = false;
            for (int which : kComponentLists)
                if (s.ini.FindSection((std::string(profile.szStem) + "." + CComponentProfile::ListName(which)).c_str()))
                    any = true;
            if (!any) {
                std::string why = profile.szStem[0] == '\0'
                                      ? "entry " + Quoted(profile.szName) + " has no stem, so it names no section"
                                      : "entry " + Quoted(profile.szName) + " names the stem " + Quoted(profile.szStem) +
                                            ", but no section [" + profile.szStem + ".Files] or the like exists";
                if (profile.szStem[0] == ' ') why += " (a blank after the comma is part of the stem)";
                Add(s, line, "section-missing", why);
            }
        }
    }

    // Sections nothing reads.
    for (size_t i = 0; i < sections.size(); ++i) {
        const IniSection& section = sections[i];
        if (!section.bFindable || s.ini.FindSection(section.name.c_str()) != &section) continue;
        const char* name = section.name.c_str();
        bool known = IsOptionSection(name);
        for (const Starter& st : Starters())
            if (EqualsNoCase(name, st.name.c_str())) known = true;
        if (known) continue;
        const char* dot = std::strrchr(name, '.');
        int list = -1;
        if (dot)
            for (int which : kComponentLists)
                if (EqualsNoCase(dot + 1, CComponentProfile::ListName(which))) list = which;
        const int line = s.lines.sectionLines[i];
        if (list < 0) {
            Add(s, line, "section-unused", "section [" + section.name.str() + "] is not one the program reads");
            continue;
        }
        const std::string stem(name, size_t(dot - name));
        if (stems.count(FoldCase(stem.c_str())) == 0) {
            Add(s, line, "section-unused",
                "no starter entry names the stem " + Quoted(stem) + ", so [" + section.name.str() + "] is never read");
            continue;
        }
        // A used component section: its items and the ones that do not fit.
        const size_t fit = EntriesThatFit(s.ini, name, COMPONENT_BUFFER, true);
        std::vector<LineItem>& items = s.items[FoldCase(name)];
        // Items equal ignoring case are one item (the first), told as duplicate keys.
        std::set<std::string> seen;
        for (size_t k = 0; k < section.entries.size(); ++k) {
            const int entryLine = s.lines.entries[i][k].line;
            const std::string text = ItemText(section.entries[k]);
            if (k >= fit) {
                Add(s, entryLine, "entry-dropped",
                    "item " + Quoted(text) + " does not fit the 4095 bytes of [" + section.name.str() +
                        "] and is dropped");
                continue;
            }
            if (seen.insert(FoldCase(text.c_str())).second) items.push_back({text, entryLine});
        }
    }
}

void Checker::CheckItem(ScriptState& s, int which, const LineItem& item, const FamilyPartNames& family) {
    const std::string& text = item.text;
    const int line = item.line;
    switch (which) {
    case LIST_REGISTRY_KEYS: {
        RegistryItem parsed;
        if (ParseRegistryItem(text.c_str(), parsed)) {
            if (parsed.valueName.empty() &&
                IsWindowsRegistryKey(parsed.rootName.c_str(), parsed.subKey.c_str(), family))
                Add(s, line, "registry-windows-key",
                    parsed.rootName + "\\" + parsed.subKey + " is a key of Windows: the program refuses to delete it");
            return;
        }
        const std::vector<std::string> fields = Fields(text);
        if (text.size() > kRegistryItemMax)
            Add(s, line, "registry-ignored", "an item of more than 255 characters is passed over");
        else if (fields.size() < 3)
            Add(s, line, "registry-ignored", "fewer than three fields (Base Key,Sub Key,Value Name): ignored");
        else if (RootByName(Unquoted(fields[0]).c_str()) == nullptr)
            Add(s, line, "registry-ignored",
                "root " + Quoted(Unquoted(fields[0])) + " is not HKLM, HKCR, HKCU or HKU: ignored");
        else
            Add(s, line, "registry-empty-subkey", "the Sub Key is empty: the item names the hive itself");
        return;
    }
    case LIST_FILES: {
        const std::string path = text.substr(0, text.find('='));
        const std::string name = CComponentProfile::ItemKey(LIST_FILES, text.c_str());
        // A drive root or a folder ("C:\", "C:\Windows\System32"): no extension, and a
        // folder of the system as a path.
        const bool folder = name.find('.') == std::string::npos &&
                            path.find_first_of("\\/:") != std::string::npos && IsSystemFolder(path.c_str(), m_folders);
        if (name.empty() || folder) {
            Add(s, line, "system-folder", Quoted(path) + " names a drive root or a system folder, not a file");
            return;
        }
        if (IsWindowsFile(name.c_str()))
            Add(s, line, "windows-component", Quoted(name) + " is a file of Windows: the program refuses it");
        if (path.find_last_of("\\/:") != std::string::npos)
            Add(s, line, "file-directory-ignored",
                "the directory of " + Quoted(path) + " is ignored: every " + Quoted(name) +
                    " in the directories searched goes");
        return;
    }
    case LIST_SERVICES:
        if (IsWindowsService(text.c_str()))
            Add(s, line, "windows-component", "service " + Quoted(text) + " is Windows' own: the program refuses it");
        return;
    case LIST_MONITORS:
        if (IsWindowsPortMonitor(text.c_str()))
            Add(s, line, "windows-component",
                "port monitor " + Quoted(text) + " ships with Windows: the program refuses it");
        return;
    case LIST_PRINT_PROCESSORS:
        if (IsWindowsPrintProcessor(text.c_str()))
            Add(s, line, "windows-component",
                "print processor " + Quoted(text) + " ships with Windows: the program refuses it");
        return;
    case LIST_DELETE_INI: {
        const std::vector<std::string> fields = Fields(text);
        if (text.size() > 255) {
            Add(s, line, "ini-never-matches", "an item of more than 255 characters is passed over");
            return;
        }
        if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) {
            Add(s, line, "ini-never-matches", "a DeleteIni item needs a file, a section and an entry");
            return;
        }
        const std::string& entry = fields[2];
        if (entry[0] == ' ' || entry[0] == '\t' || entry[0] == ';' || entry[0] == '[') {
            Add(s, line, "ini-never-matches",
                "entry text " + Quoted(entry) + " begins with a blank, \";\" or \"[\" and matches no entry line");
            return;
        }
        const char last = entry.back();
        if (last == '=' || last == ',' || last == ' ' || last == '\t')
            Add(s, line, "ini-matches-longer",
                "entry text " + Quoted(entry) + " ends in a separator, so it matches every entry it begins");
        return;
    }
    case LIST_DELETE_LOAD_RUN: {
        const std::vector<std::string> fields = Fields(text);
        if (fields.size() < 2 || Unquoted(fields[1]).empty() || fields[0].empty())
            Add(s, line, "startup-name-only",
                "start-up item " + Quoted(text) +
                    " names no program: the program deletes a Run value only when its command starts it");
        return;
    }
    case LIST_HOOKS: {
        const std::vector<std::string> fields = Fields(text);
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
            Add(s, line, "hook-incomplete", "hook " + Quoted(text) + " needs a library and an export");
            return;
        }
        if (!m_input.bMachine) return;
        CFileSpec named;
        named.SetPath(fields[0].c_str());
        const std::string file = std::string(named.szFName) + named.szExt;
        const std::string driverDir = DirectoryOf(DIR_PRINTER_DRIVERS), programDir = DirectoryOf(DIR_MODULE);
        std::string library;
        if (!driverDir.empty() && FileExists(driverDir + file))
            library = driverDir + file;
        else if (!programDir.empty() && FileExists(programDir + file))
            library = programDir + file;
        if (library.empty()) {
            Add(s, line, "hook-missing",
                "hook library " + Quoted(file) + " is in neither " + driverDir + " nor " + programDir);
            return;
        }
        CModule module(LoadLibraryA(library.c_str()));
        if (!module)
            Add(s, line, "hook-missing", "hook library " + library + " does not load");
        else if (GetProcAddress(module.Get(), fields[1].c_str()) == nullptr)
            Add(s, line, "hook-missing", "hook library " + library + " has no export " + Quoted(fields[1]));
        return;
    }
    default:
        return;
    }
}

void Checker::CheckItems(ScriptState& s, const FamilyPartNames& family) {
    for (const auto& section : s.items) {
        const char* dot = std::strrchr(section.first.c_str(), '.');
        int list = -1;
        for (int which : kComponentLists)
            if (dot && EqualsNoCase(dot + 1, CComponentProfile::ListName(which))) list = which;
        for (const LineItem& item : section.second) CheckItem(s, list, item, family);
    }
    CheckIniPrefixes(s);
}

// "Office Laser 5" begins "Office Laser 50": among the script's own DeleteIni items of one
// file and section.
void Checker::CheckIniPrefixes(ScriptState& s) {
    struct Ini {
        std::string file, section, entry;
        int line;
    };
    std::vector<Ini> all;
    for (const auto& section : s.items) {
        const char* dot = std::strrchr(section.first.c_str(), '.');
        if (!dot || !EqualsNoCase(dot + 1, "DeleteIni")) continue;
        for (const LineItem& item : section.second) {
            std::vector<std::string> f = Fields(item.text);
            if (f.size() >= 3 && !f[2].empty()) all.push_back({f[0], f[1], f[2], item.line});
        }
    }
    for (const Ini& a : all)
        for (const Ini& b : all) {
            if (b.entry.size() <= a.entry.size() || !EqualsNoCase(a.file.c_str(), b.file.c_str()) ||
                !EqualsNoCase(a.section.c_str(), b.section.c_str()) ||
                !StartsWithNoCase(b.entry.c_str(), a.entry.c_str()))
                continue;
            Add(s, a.line, "ini-matches-longer",
                "entry text " + Quoted(a.entry) + " also begins " + Quoted(b.entry) + " (line " +
                    std::to_string(b.line) + "); the program deletes only the entry named whole");
        }
}

const std::vector<LineItem>* Checker::ItemsOf(const CComponentProfile& profile, int which,
                                              const ScriptState** owner) const {
    for (const auto& s : m_scripts) {
        if (!EqualsNoCase(s->script->path.c_str(), profile.szScriptPath)) continue;
        auto hit = s->items.find(FoldCase((std::string(profile.szStem) + "." + CComponentProfile::ListName(which)).c_str()));
        if (hit == s->items.end()) return nullptr;
        *owner = s.get();
        return &hit->second;
    }
    return nullptr;
}

void Checker::CheckAcrossProfiles(const CUninstallDatabase& db) {
    // Shared items: by what an item names, the first profile that named it.
    struct First {
        const CComponentProfile* profile;
        const std::vector<LineItem>* section;
        std::string file;
        int line;
    };
    for (int which : kComponentLists) {
        std::map<std::string, First> first;
        for (const CComponentProfile& profile : db.profiles) {
            if (profile.bIgnore || profile.bCatchAll) continue;
            const ScriptState* owner = nullptr;
            const std::vector<LineItem>* items = ItemsOf(profile, which, &owner);
            if (items == nullptr) continue;
            for (const LineItem& item : *items) {
                const std::string key = CComponentProfile::ItemKey(which, item.text.c_str());
                auto hit = first.emplace(key, First{&profile, items, owner->script->name, item.line});
                // Two entries with one stem share their sections whole, by intent.
                if (hit.second || hit.first->second.section == items) continue;
                Add(*owner, item.line, "shared-item",
                    Quoted(item.text) + " is also named for " + Quoted(hit.first->second.profile->szName) + " (" +
                        hit.first->second.file + ":" + std::to_string(hit.first->second.line) +
                        "): it stays while a printer of either stays");
            }
        }
    }

    // Containment: a key deleted whole, or a program group, that holds another
    // profile's items.
    for (const CComponentProfile& profile : db.profiles) {
        const ScriptState* owner = nullptr;
        if (const std::vector<LineItem>* items = ItemsOf(profile, LIST_REGISTRY_KEYS, &owner)) {
            for (const LineItem& item : *items) {
                RegistryItem parsed;
                if (!ParseRegistryItem(item.text.c_str(), parsed) || !parsed.valueName.empty()) continue;
                // A key of Windows is refused before anything inside it counts.
                if (IsWindowsRegistryKey(parsed.rootName.c_str(), parsed.subKey.c_str(), m_family)) continue;
                const std::string key = CComponentProfile::ItemKey(LIST_REGISTRY_KEYS, item.text.c_str());
                for (const CComponentProfile& other : db.profiles) {
                    if (&other == &profile) continue;
                    // The same item is shared, not contained.
                    CTextList inside;
                    for (const std::string& o : other.RegistryKeys)
                        if (CComponentProfile::ItemKey(LIST_REGISTRY_KEYS, o.c_str()) != key) inside.PushBack(o);
                    if (const std::string* held = KeptItemWithin(inside, parsed.root, parsed.subKey))
                        Add(*owner, item.line, "contains-other",
                            parsed.rootName + "\\" + parsed.subKey + " contains " + Quoted(*held) + " of " +
                                Quoted(other.szName) + ": the key stays while a printer of that profile stays");
                }
            }
        }
        owner = nullptr;
        if (const std::vector<LineItem>* items = ItemsOf(profile, LIST_SHORTCUTS, &owner)) {
            for (const LineItem& item : *items) {
                std::vector<std::string> f = Fields(item.text);
                if (f.size() >= 2 && !f[1].empty()) continue;
                const std::string group = Unquoted(f[0]);
                for (const CComponentProfile& other : db.profiles) {
                    if (&other == &profile) continue;
                    for (const std::string& o : other.Shortcuts) {
                        std::vector<std::string> g = Fields(o);
                        if (g.size() < 2 || g[1].empty() || !EqualsNoCase(Unquoted(g[0]).c_str(), group.c_str()))
                            continue;
                        Add(*owner, item.line, "contains-other",
                            "program group " + Quoted(group) + " holds " + Quoted(o) + " of " + Quoted(other.szName));
                        break;
                    }
                }
            }
        }
    }
}

void Checker::CheckDrivers(const CUninstallDatabase& db) {
    if (!m_input.bMachine || m_scripts.empty()) return;
    // Every driver section of every model, over all scripts.
    CTextList listed;
    for (const auto& s : m_scripts)
        for (const Starter& st : Starters()) {
            if (st.kind != PROFILE_DRIVER) continue;
            const IniSection* section = s->ini.FindSection(st.name.c_str());
            if (section == nullptr) continue;
            for (const IniEntry& entry : section->entries) listed.PushBack(Unquoted(Fields(entry.key.str())[0]));
        }
    CTextList reported;
    for (const InstalledPrinter& printer : m_input.printers) {
        if (printer.bForeign || !printer.bFamilyDriver || reported.Contains(printer.szDriverName)) continue;
        CComponentProfile maker;
        if (listed.Contains(printer.szDriverName) || db.FindManufacturerProfile(printer.szDriverName, maker)) continue;
        reported.PushBack(printer.szDriverName);
        Add(*m_scripts.front(), 1, "driver-no-model",
            "driver " + Quoted(printer.szDriverName) + " of printer " + Quoted(printer.szPrinterName) +
                " is in no driver section and no manufacturer entry stands for it");
    }
}

std::pair<const ScriptState*, int> Checker::EntryOf(const std::string& driver) const {
    auto named = m_entries.find(FoldCase(driver.c_str()));
    if (named != m_entries.end()) return named->second;
    auto maker = m_makers.find(FoldCase(FirstWord(driver.c_str()).c_str()));
    if (maker != m_makers.end()) return maker->second;
    return {m_scripts.front().get(), 1};
}

void Checker::CheckUniqueIds() {
    if (!m_input.bMachine || m_scripts.empty()) return;
    COSVersion os;
    std::vector<std::pair<const InstalledPrinter*, std::string>> named;
    for (const InstalledPrinter& printer : m_input.printers) {
        if (printer.bForeign) continue;
        CPrinterHandle handle;
        if (!OpenPrinterA(const_cast<LPSTR>(printer.szPrinterName), handle.Receive(), nullptr) || !handle) continue;
        DWORD type = 0, size = 0;
        BYTE probe[1];
        const DWORD present = GetPrinterDataA(handle.Get(), const_cast<LPSTR>(kUniqueIdValue), &type, probe, 0, &size);
        if (present != ERROR_SUCCESS && present != ERROR_MORE_DATA) continue;
        const std::string name = ReadClassKeyName(os, handle.Get(), printer.szPrinterName);
        const auto at = EntryOf(printer.szDriverName);
        const std::string who = "printer " + Quoted(printer.szPrinterName);
        if (name.empty())
            Add(*at.first, at.second, "uniqueid-passed-over",
                who + ": its \"UniqueID\" is not the name of a key directly under HKCR, so its class key stays");
        else if (IsWindowsRegistryKey("HKCR", name.c_str(), FamilyPartNames()))
            Add(*at.first, at.second, "uniqueid-passed-over",
                who + ": its \"UniqueID\" names HKCR\\" + name + ", a class of Windows, which stays");
        else if (HasDeepSubkey(name))
            Add(*at.first, at.second, "uniqueid-passed-over",
                who + ": its class key HKCR\\" + name + " has subkeys of subkeys, so it stays");
        else
            named.emplace_back(&printer, name);
    }
    for (size_t i = 0; i < named.size(); ++i)
        for (size_t k = 0; k < named.size(); ++k) {
            if (k == i || !EqualsNoCase(named[i].second.c_str(), named[k].second.c_str())) continue;
            const auto at = EntryOf(named[i].first->szDriverName);
            Add(*at.first, at.second, "uniqueid-passed-over",
                "printer " + Quoted(named[i].first->szPrinterName) + ": its class key HKCR\\" + named[i].second +
                    " is named by printer " + Quoted(named[k].first->szPrinterName) + " too, so it stays");
            break;
        }
}

void Checker::MakePlans(CUninstallDatabase& db) {
    db.PrepareCandidates(false);
    if (m_input.bMachine) {
        db.printers = m_input.printers;
    } else {
        // An empty machine with the scripts' drivers installed: one printer each.
        for (const CComponentProfile& profile : db.profiles) {
            if (profile.bIgnore || profile.bCatchAll || profile.Drivers.IsEmpty()) continue;
            InstalledPrinter printer;
            CopyText(printer.szPrinterName, profile.szName);
            CopyText(printer.szDriverName, profile.szName);
            printer.bFamilyDriver = TRUE;
            db.printers.push_back(printer);
        }
    }
    std::vector<size_t> family;
    CTextList drivers;
    for (size_t i = 0; i < db.printers.size(); ++i) {
        if (db.printers[i].bForeign || db.printers[i].bRemoved) continue;
        family.push_back(i);
        drivers.PushBack(db.printers[i].szDriverName);
    }
    drivers.Sort();
    drivers.Unique();
    const int listed = int(family.size());
    m_report.plans.push_back(
        {"all printers go (" + std::to_string(listed) + ")", db.ActionsFor(RemovalRequest(family, listed, 0))});
    if (drivers.Count() < 2) return;
    for (const std::string& driver : drivers) {
        std::vector<size_t> chosen;
        for (size_t i : family)
            if (EqualsNoCase(db.printers[i].szDriverName, driver.c_str())) chosen.push_back(i);
        m_report.plans.push_back({"only " + Quoted(driver) + " goes", db.ActionsFor(RemovalRequest(chosen, listed, 0))});
    }
}

CheckReport Checker::Run() {
    m_folders = m_input.folders;
    if (m_folders.windows.empty()) m_folders.windows = "C:\\Windows";
    if (m_folders.programFiles[0].empty()) m_folders.programFiles[0] = "C:\\Program Files";
    if (m_folders.programFiles[1].empty()) m_folders.programFiles[1] = "C:\\Program Files (x86)";
    if (m_folders.commonFiles[0].empty()) m_folders.commonFiles[0] = "C:\\Program Files\\Common Files";
    if (m_folders.commonFiles[1].empty()) m_folders.commonFiles[1] = "C:\\Program Files (x86)\\Common Files";
    if (m_folders.profiles.empty()) m_folders.profiles = "C:\\Users";

    CUninstallDatabase db;
    for (const CheckScript& script : m_input.scripts) {
        const std::string why = ScriptUnreadable(script.path.c_str());
        if (!why.empty()) {
            m_report.unreadable.push_back(script.name + ": " + why);
            continue;
        }
        auto state = std::make_unique<ScriptState>();
        state->script = &script;
        if (!state->ini.LoadFile(script.path.c_str(), &state->lines)) {
            m_report.unreadable.push_back(script.name + ": cannot be read");
            continue;
        }
        // The observer saw every section; a file without entries still has its lines.
        state->lines.sectionLines.resize(state->ini.Sections().size(), 0);
        state->lines.entries.resize(state->ini.Sections().size());
        CheckLines(*state);
        CheckStarters(*state);
        if (!db.LoadScript(script.path.c_str()))
            Add(*state, 1, "script-rejected",
                std::string("no starter entry for this run (") + kManufacturers + ", " +
                    ModelOfVariant(g_ModelVariant).pszDriverSection + ", " + kCatchAll + " or " + kIgnore +
                    "): the program does not read the script");
        m_scripts.push_back(std::move(state));
    }
    if (!m_report.unreadable.empty()) return m_report;

    // The family's own parts, whose keys below the control sets a script may name.
    CTextList drivers, printers;
    for (const CComponentProfile& p : db.profiles) drivers.Append(p.Drivers);
    for (const InstalledPrinter& p : m_input.printers) {
        if (p.bForeign) continue;
        printers.PushBack(p.szPrinterName);
        drivers.PushBack(p.szDriverName);
    }
    CComponentProfile all;
    for (const CComponentProfile& p : db.profiles) all.UnionProfile(p);
    FamilyPartNames family;
    family.drivers = &drivers;
    family.monitors = &all.Monitors;
    family.printProcessors = &all.PrintProcessors;
    family.printers = &printers;
    family.services = &all.Services;
    m_family = family;
    for (auto& s : m_scripts) CheckItems(*s, family);
    CheckAcrossProfiles(db);
    CheckDrivers(db);
    CheckUniqueIds();
    MakePlans(db);

    // By file in the order given, then line, then rule.
    std::map<std::string, size_t> order;
    for (size_t i = 0; i < m_input.scripts.size(); ++i) order.emplace(m_input.scripts[i].name, i);
    std::stable_sort(m_report.findings.begin(), m_report.findings.end(),
                     [&](const CheckFinding& a, const CheckFinding& b) {
                         if (a.file != b.file) return order[a.file] < order[b.file];
                         if (a.line != b.line) return a.line < b.line;
                         return a.rule < b.rule;
                     });
    return m_report;
}

// JSON text of a script's text (in the ANSI code page).
std::string Json(const std::string& text) { return JsonQuoted(AnsiToUtf8(text)); }

// The URI of a script's name: a relative reference for a relative name, a "file" URI
// for an absolute one ("/x/y", "C:\\x"). Backslashes become slashes, and everything but
// unreserved characters and "/" (and a drive's ":") is percent-encoded.
std::string UriOf(const std::string& name) {
    std::string out;
    size_t keepColon = std::string::npos;
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        out = "file://";
    } else if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        out = "file:///";
        keepColon = 1;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\\') c = '/';
        if (std::isalnum(c) || std::strchr("-._~/", c) || (c == ':' && i == keepColon)) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The lists of a plan that hold something, in the profile's order.
std::vector<int> FilledLists(const CComponentProfile& p) {
    std::vector<int> out;
    for (int i = 0; i < LIST_COUNT; ++i)
        if (!p.List(i).IsEmpty()) out.push_back(i);
    return out;
}

std::string JsonPlans(const CheckReport& report) {
    std::string out = "[";
    for (size_t i = 0; i < report.plans.size(); ++i) {
        const CheckPlan& plan = report.plans[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"title\": " + Json(plan.title) + ", \"lists\": {";
        bool firstList = true;
        for (int which : FilledLists(plan.actions)) {
            out += firstList ? "" : ", ";
            firstList = false;
            out += Json(CComponentProfile::ListName(which)) + ": [";
            bool firstItem = true;
            for (const std::string& item : plan.actions.List(which)) {
                out += firstItem ? "" : ", ";
                firstItem = false;
                out += Json(item);
            }
            out += "]";
        }
        out += "}}";
    }
    return out + (report.plans.empty() ? "]" : "\n  ]");
}

}  // namespace

const std::vector<CheckRule>& CheckRules() { return kRules; }

std::string ScriptUnreadable(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return "no such file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory";
    CFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return "cannot be read";
    DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE) return "cannot be read";
    if (size == 0) return "is empty";
    std::string text(size, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), &text[0], size, &read, nullptr) || read == 0) return "cannot be read";
    if (std::memchr(text.data(), '\0', read) != nullptr) return "is a binary file";
    return "";
}

CheckReport CheckScripts(const CheckInput& input) { return Checker(input).Run(); }

int CheckExitCode(const CheckReport& report) {
    if (!report.unreadable.empty()) return 2;
    return report.findings.empty() ? 0 : 1;
}

std::string FormatCheckText(const CheckReport& report) {
    std::ostringstream out;
    for (const std::string& why : report.unreadable) out << "error: " << why << "\n";
    for (const CheckFinding& f : report.findings)
        out << f.file << ":" << f.line << ": warning: " << f.message << " [" << f.rule << "]\n";
    if (report.unreadable.empty()) {
        out << report.findings.size() << (report.findings.size() == 1 ? " finding" : " findings") << "\n";
        for (const CheckPlan& plan : report.plans) {
            out << "\nplan: " << plan.title << "\n";
            const std::vector<int> lists = FilledLists(plan.actions);
            if (lists.empty()) out << "  nothing\n";
            for (int which : lists) {
                out << "  " << CComponentProfile::ListName(which) << ":";
                for (const std::string& item : plan.actions.List(which)) out << " " << item << ";";
                out << "\n";
            }
        }
    }
    return out.str();
}

std::string FormatCheckJson(const CheckReport& report) {
    std::string out = "{\n  \"unreadable\": [";
    for (size_t i = 0; i < report.unreadable.size(); ++i) out += (i ? ", " : "") + Json(report.unreadable[i]);
    out += "],\n  \"findings\": [";
    for (size_t i = 0; i < report.findings.size(); ++i) {
        const CheckFinding& f = report.findings[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"file\": " + Json(f.file) + ", \"line\": " + std::to_string(f.line) + ", \"rule\": " + Json(f.rule) +
               ", \"message\": " + Json(f.message) + "}";
    }
    out += report.findings.empty() ? "]" : "\n  ]";
    out += ",\n  \"plans\": " + JsonPlans(report) + "\n}\n";
    return out;
}

std::string FormatCheckSarif(const CheckReport& report) {
    const std::vector<CheckRule>& rules = CheckRules();
    std::string out = "{\n  \"$schema\": \"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json\",\n  \"version\": \"2.1.0\",\n";
    out += "  \"runs\": [{\n    \"tool\": {\"driver\": {\"name\": \"vuinst-check\", \"version\": \"" +
           std::to_string(VUINST_VERSION_MAJOR) + "." + std::to_string(VUINST_VERSION_MINOR) + "." +
           std::to_string(VUINST_VERSION_PATCH) + "\", \"rules\": [";
    for (size_t i = 0; i < rules.size(); ++i) {
        const CheckRule& r = rules[i];
        out += i ? ",\n      " : "\n      ";
        out += "{\"id\": " + Json(r.id) + ", \"shortDescription\": {\"text\": " + Json(r.shortText) +
               "}, \"fullDescription\": {\"text\": " + Json(r.fullText) + "}, \"help\": {\"text\": " + Json(r.help) +
               "}, \"defaultConfiguration\": {\"level\": \"warning\"}}";
    }
    out += "]}},\n    \"invocations\": [{\"executionSuccessful\": " +
           std::string(report.unreadable.empty() ? "true" : "false");
    if (!report.unreadable.empty()) {
        out += ", \"toolExecutionNotifications\": [";
        for (size_t i = 0; i < report.unreadable.size(); ++i)
            out += (i ? ", " : "") + std::string("{\"level\": \"error\", \"message\": {\"text\": ") +
                   Json(report.unreadable[i]) + "}}";
        out += "]";
    }
    out += "}],\n    \"results\": [";
    for (size_t i = 0; i < report.findings.size(); ++i) {
        const CheckFinding& f = report.findings[i];
        size_t index = 0;
        while (index < rules.size() && f.rule != rules[index].id) ++index;
        out += i ? ",\n      " : "\n      ";
        out += "{\"ruleId\": " + Json(f.rule) + ", \"ruleIndex\": " + std::to_string(index) +
               ", \"level\": \"warning\", \"message\": {\"text\": " + Json(f.message) +
               "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + Json(UriOf(f.file)) +
               "}, \"region\": {\"startLine\": " + std::to_string(f.line) + "}}}]}";
    }
    out += report.findings.empty() ? "]" : "\n    ]";
    out += ",\n    \"properties\": {\"plans\": " + JsonPlans(report) + "}\n  }]\n}\n";
    return out;
}
