// CIniFile: line rules, queries and multi-string packing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/sim/machine.h"
#include "scripts/inifile.h"

namespace {

// "[name]key=value;key=value;[name]..." for comparing a whole parse at once.
std::string Dump(const CIniFile& ini) {
    std::string out;
    for (const IniSection& section : ini.Sections()) {
        out += "[" + section.name + "]";
        for (const IniEntry& entry : section.entries) out += entry.key + "=" + entry.value + ";";
    }
    return out;
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. A failed load is
// recorded and the caller goes on with the object as it is.
CIniFile Parse(const std::string& text) {
    CIniFile ini;
    EXPECT_TRUE(ini.LoadText(text.data(), text.size()));
    return ini;
}

}  // namespace

// "Key = some value ; note" is cut at the semicolon, split at the first = and freed of blanks at
// both ends, which leaves "Key" and "some value". A tab is not a blank here, so it stays in the
// key or value. A line that starts with a blank is skipped, and the open section goes on
// collecting the lines after it.
TEST(ScriptsIniFile, LineRules) {
    // The two keys sit on either side of the limit: TEXT_MAX characters still fit, TEXT_FIELD is
    // one too many.
    const std::string k260(TEXT_FIELD, 'k');
    const std::string k259(TEXT_MAX, 'k');
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain", "[A]\r\nk=v\r\n", "[A]k=v;"},
        {"indented header is ignored", "[A]\nx=1\n  [B]\ny=2", "[A]x=1;y=2;"},
        {"header without bracket is ignored", "[A]\nx=1\n[B\ny=2", "[A]x=1;y=2;"},
        {"entries before the first header are dropped", "x=1\n[A]\ny=2", "[A]y=2;"},
        {"comment and blanks around =", "[A]\nKey = some value ; note", "[A]Key=some value;"},
        {"key without =", "[A]\nKey", "[A]Key=;"},
        {"tab-indented entry", "[A]\n\tk=v", "[A]\tk=v;"},
        {"indented entry is ignored", "[A]\n k=v\nj=w", "[A]j=w;"},
        {"header keeps its blanks", "[ A ]\nk=v", "[ A ]k=v;"},
        {"rest of header line ignored", "[A] ; c\nk=v\n[B]x]y\nj=w", "[A]k=v;[B]j=w;"},
        {"mixed line ends", "[A]\rk=1\nj=2\r\n\r\n\ri=3\n\r", "[A]k=1;j=2;i=3;"},
        {"comment lines", "; c\n[A]\n;k=v\nk=v", "[A]k=v;"},
        {"value keeps later =", "[A]\nk=a=b", "[A]k=a=b;"},
        {"quotes and tabs stay", "[A]\n\"k\" = \"v\"\t", "[A]\"k\"=\"v\"\t;"},
        {"empty name", "[]\nk=v", "[]k=v;"},
        {"same name twice stays two sections", "[A]\nk=1\n[a]\nk=2", "[A]k=1;[a]k=2;"},
        {"empty key", "[A]\n=v\n;\n", "[A]=v;"},
        {"259-character key fits", "[A]\n" + k259 + "=v", "[A]" + k259 + "=v;"},
        {"over-long key drops the line", "[A]\n" + k260 + "=v\nj=w", "[A]j=w;"},
        {"over-long value drops the line", "[A]\nk=" + k260 + "\nj=w", "[A]j=w;"},
        {"blanks do not count to the limit", "[A]\nk=  " + k259 + "  ", "[A]k=" + k259 + ";"},
    };
    for (const Case& c : cases) EXPECT_EQ(Dump(Parse(c.text)), c.expected) << c.name;
}

// A header without its bracket leaves the previous section open, but an over-long one closes it:
// y=2 is dropped, and collecting resumes at [B].
TEST(ScriptsIniFile, OverlongHeaderHidesItsEntries) {
    // The entries of a header too long for a field go nowhere, not into [A].
    CIniFile ini = Parse("[A]\nx=1\n[" + std::string(TEXT_FIELD, 'S') + "]\ny=2\n[B]\nz=3");
    EXPECT_EQ(ini.GetEntryCount("A"), 1);
    EXPECT_EQ(ini.GetEntryCount("B"), 1);
    // Asked for once cut to the limit and once in full, to show that the name was stored neither
    // way.
    EXPECT_EQ(ini.FindSection(std::string(TEXT_MAX, 'S').c_str()), nullptr);
    EXPECT_EQ(ini.FindSection(std::string(TEXT_FIELD, 'S').c_str()), nullptr);
}

TEST(ScriptsIniFile, FindSection) {
    CIniFile ini = Parse("[A]\nk=1\n[a]\nk=2\nj=3\n[ B ]\nk=4");
    const IniSection* first = ini.FindSection("a");
    ASSERT_NE(first, nullptr);
    // The result points at the stored section itself, not at a copy. Names compare without regard
    // to case, and the first of several equal ones wins.
    EXPECT_EQ(first, &ini.Sections()[0]);
    // The second "a" is unreachable by every query.
    EXPECT_EQ(ini.GetEntryCount("A"), 1);
    EXPECT_EQ(ini.GetInt("a", "k", -1), 1);
    EXPECT_EQ(ini.GetInt("a", "j", -1), -1);
    // Blanks inside the brackets belong to the name, so "[ B ]" answers to " b " but not to "B".
    EXPECT_EQ(ini.FindSection("B"), nullptr);
    EXPECT_NE(ini.FindSection(" b "), nullptr);
    EXPECT_EQ(ini.FindSection(""), nullptr);
    EXPECT_EQ(ini.FindSection(nullptr), nullptr);
    EXPECT_EQ(ini.GetEntryCount(nullptr), 0);
    CIniFile empty;
    EXPECT_EQ(empty.FindSection("A"), nullptr);
}

// The default comes back for a missing section or key and for an empty value, while text that does
// not start with a number gives 0. Reading stops at the first character that is no digit, so 12abc
// gives 12, and the tab before 5 already ends it with 0. Numbers out of range stop at INT_MAX or
// INT_MIN, and of repeated keys the first counts.
TEST(ScriptsIniFile, GetInt) {
    CIniFile ini = Parse(
        "[N]\nnum=12abc\nletters=abc\nempty=\nneg=-7\nplus=+3\ntab=\t5\nbig=99999999999\nsmall=-99999999999\n"
        "dup=1\ndup=2\nDUP2=4\n");
    struct Case {
        const char* section;
        const char* key;
        int expected;
    } cases[] = {
        {"N", "num", 12},     {"N", "letters", 0},     {"N", "empty", 99},       {"N", "missing", 99},
        {"X", "num", 99},     {"N", "neg", -7},        {"N", "plus", 3},         {"N", "tab", 0},
        {"N", "big", INT_MAX}, {"N", "small", INT_MIN}, {"N", "dup", 1},         {"n", "dup2", 4},
        {"N", "", 99},        {"N", nullptr, 99},      {nullptr, "num", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetInt(c.section, c.key, 99), c.expected)
            << (c.section ? c.section : "(null)") << "/" << (c.key ? c.key : "(null)");
}

// Each text ends in a NUL and one more NUL closes the list. The result leaves out that last one:
// "ab" and "c" take 3 + 2 = 5, so the buffer needs 6 bytes. If it is smaller, the result is the
// needed length negated, and only whole texts that fit together with the closing NUL are written:
// size 5 holds "ab" alone, size 3 holds nothing and stays untouched.
TEST(ScriptsIniFile, MultiStringPacking) {
    CIniFile ini = Parse("[K]\nab=1\nc\n[E]\n[V]\nk=v\nKey\nx = y z\n");
    struct Case {
        const char* section;
        bool entries;
        size_t size;
        int result;
        std::string content;  // bytes written, then untouched '#'
    } cases[] = {
        {"K", false, 6, 5, std::string("ab\0c\0\0", 6)},
        {"K", false, 5, -5, std::string("ab\0\0#", 5)},
        {"K", false, 3, -5, "###"},
        {"K", false, 0, -5, ""},
        {"K", true, 16, 7, std::string("ab=1\0c\0\0", 8)},
        {"V", true, 32, 14, std::string("k=v\0Key\0x=y z\0\0", 15)},
        {"E", false, 8, 0, "########"},
        {"missing", false, 8, 0, "########"},
        {"", false, 8, 0, "########"},
    };
    for (const Case& c : cases) {
        char buffer[40];
        std::memset(buffer, '#', sizeof(buffer));
        int result = c.entries ? ini.GetEntries(c.section, buffer, c.size) : ini.GetKeys(c.section, buffer, c.size);
        SCOPED_TRACE(std::string(c.section) + " size " + std::to_string(c.size));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(std::string(buffer, c.content.size()), c.content);
        // Never a byte past the given size.
        for (size_t i = c.size; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
    }
    // A null buffer gives 0, not the negated length that a buffer of size 0 gives.
    EXPECT_EQ(ini.GetKeys("K", nullptr, 8), 0);
}

class ScriptsIniFileLoad : public ::testing::Test {
protected:
    void SetUp() override { vsim::Install(vsim::Machine::Fresh()); }
    void Put(const std::string& path, const std::string& content) { vsim::Current().files.PutFile(path, content); }
};

TEST_F(ScriptsIniFileLoad, FileLevelRules) {
    struct Case {
        const char* name;
        std::string content;  // "<missing>" for no file
        // An empty file fails to load, but one with only line ends succeeds although it yields no
        // section.
        bool loads;
        std::string expected;
    } cases[] = {
        {"missing file", "<missing>", false, ""},
        {"empty file", "", false, ""},
        {"only line ends", "\r\n\n\r", true, ""},
        {"NUL ends the text", std::string("[A]\nk=v\0\n[B]\nx=y", 17), true, "[A]k=v;"},
        {"last line without line end", "[A]\nk=v", true, "[A]k=v;"},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("C:\\data\\") + c.name + ".ini";
        if (c.content != "<missing>") Put(path, c.content);
        CIniFile ini;
        EXPECT_EQ(ini.LoadFile(path.c_str()), c.loads) << c.name;
        EXPECT_EQ(Dump(ini), c.expected) << c.name;
    }
}

// What blocks a second load is a section already held, not an earlier successful call. The refused
// load leaves the contents as they were.
TEST_F(ScriptsIniFileLoad, LoadsOnlyOnce) {
    Put("C:\\data\\a.ini", "[A]\nk=1");
    Put("C:\\data\\b.ini", "[B]\nk=2");
    Put("C:\\data\\blank.ini", "\r\n");
    CIniFile ini;
    ASSERT_TRUE(ini.LoadFile("C:\\data\\a.ini"));
    EXPECT_FALSE(ini.LoadFile("C:\\data\\b.ini"));
    EXPECT_EQ(Dump(ini), "[A]k=1;");

    // An object without sections may be loaded again.
    CIniFile blank;
    ASSERT_TRUE(blank.LoadFile("C:\\data\\blank.ini"));
    EXPECT_TRUE(blank.LoadFile("C:\\data\\b.ini"));
    EXPECT_EQ(Dump(blank), "[B]k=2;");
    EXPECT_FALSE(blank.LoadFile(nullptr));
}

TEST(ScriptsIniFile, TextsOutliveTheSourceAndMoveWithTheObject) {
    CIniFile ini;
    {
        std::string text = "[A]\nk = v\n[B]\nx\n";
        ASSERT_TRUE(ini.LoadText(text.data(), text.size()));
        // Overwrites the characters in place before the string goes away, so that texts still
        // pointing into it would show up as # in the dump.
        text.assign(text.size(), '#');
    }
    CIniFile moved = std::move(ini);
    EXPECT_EQ(Dump(moved), "[A]k=v;[B]x=;");
    char buffer[16];
    EXPECT_EQ(moved.GetEntries("a", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "k=v");
}

TEST(ScriptsIniFile, LargeFilesKeepEverySectionAndEntry) {
    // Several megabytes, with lines far longer than a text field in between: every
    // section stays findable and holds its own entries.
    const int sections = 20000;
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text += "[S" + std::to_string(i) + "]\r\n";
        // 3 << 20 >> 4 is 196608 characters, added to every 1000th section, so about 3.9 million
        // in all. The key is over-long, so the line is dropped and the section still counts 10
        // entries.
        if (i % 1000 == 0) text += std::string(3 << 20 >> 4, 'x') + "=ignored\r\n";
        for (int j = 0; j < 10; ++j) text += "key" + std::to_string(j) + " = " + std::to_string(i) + "\r\n";
    }
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText(text.data(), text.size()));
    ASSERT_EQ(size_t(sections), ini.Sections().size());
    // Covers both ends, sections with the long line such as 0 and 1000, and their neighbours 1 and
    // 999.
    for (int i : {0, 1, 999, 1000, 12345, sections - 1}) {
        SCOPED_TRACE(i);
        std::string name = "s" + std::to_string(i);
        ASSERT_NE(nullptr, ini.FindSection(name.c_str()));
        EXPECT_EQ(10, ini.GetEntryCount(name.c_str()));
        EXPECT_EQ(i, ini.GetInt(name.c_str(), "KEY9", -1));
    }
    // One past the last name. S2000 does exist, so a lookup that compared only the beginning would
    // be noticed.
    EXPECT_EQ(nullptr, ini.FindSection("S20000"));
}
