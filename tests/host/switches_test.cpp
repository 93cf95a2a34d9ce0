// Command-line switches and the model variant.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "core/switches.h"

namespace {

// Pins down two ways of reading the command line: a plain look at the argument text, which gives
// the model variant and the restart mode, and a switch list, which splits a whole line into names
// and values. Values queries the list with a buffer larger than its work area and keeps the
// counted bytes, so embedded zeros can be compared. A refused query comes back as "<false>" and a
// switch without values as an empty string, which keeps the two apart.
std::string Values(const CSwitchList& list, const char* name, unsigned* n = nullptr) {
    char buffer[4200];
    unsigned count = sizeof buffer;
    bool ok = list.GetSwitchValues(name, buffer, &count);
    if (n) *n = count;
    return ok ? std::string(buffer, count) : std::string("<false>");
}

}  // namespace

// The order is that of the variants, not of the text: "/A4 /A3" gives 2 because /A3 is tried
// before /A4. The match is a plain substring, so "x/A4y" still gives 3.
TEST(ModelVariant, FirstOfTheThreeInOrderWinsCaseSensitively) {
    struct Case {
        const char* arguments;
        int variant;
    } cases[] = {
        {"", 0},          {"/RL", 1},       {"/A3 /RL", 1},   {"/a3", 0},        {"-A3", 0},
        {"x/A4y", 3},     {"/A4 /A3", 2},   {"RestartSpooler /RL", 1},             {"/rl", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelVariantFromArguments(c.arguments), c.variant) << c.arguments;
}

TEST(ModelVariant, RestartModeNeedsTheWholeArgumentString) {
    EXPECT_TRUE(IsRestartSpoolerMode("RestartSpooler"));
    EXPECT_TRUE(IsRestartSpoolerMode("restartspooler"));
    EXPECT_TRUE(IsRestartSpoolerMode("RESTARTspooler"));
    EXPECT_FALSE(IsRestartSpoolerMode("RestartSpooler /RL"));
    // One leading blank is enough to miss the mode, as nothing is trimmed before the comparison.
    EXPECT_FALSE(IsRestartSpoolerMode(" RestartSpooler"));
    EXPECT_FALSE(IsRestartSpoolerMode(""));
}

TEST(SwitchList, ValuesOfRepeatedSwitchesComeInOrderAsMultiString) {
    CSwitchList list("prog.exe /PRN:one,two /prn:three");
    ASSERT_EQ(list.Switches().size(), 2u);
    unsigned n = 0;
    // The values take 4 + 4 + 6 bytes with their zeros, and the closing zero makes 15. The length
    // is given because the literal alone would end at its first zero.
    EXPECT_EQ(Values(list, "PRN", &n), std::string("one\0two\0three\0\0", 15));
    EXPECT_EQ(n, 15u);

    char buffer[15];
    // The buffer has to be larger than the data: 15 is refused for 15 bytes and 16 is accepted.
    // The refusal still reports the 15 bytes.
    unsigned count = 15;
    EXPECT_FALSE(list.GetSwitchValues("PRN", buffer, &count));
    EXPECT_EQ(count, 15u);
    count = 16;
    char bigger[16];
    EXPECT_TRUE(list.GetSwitchValues("PRN", bigger, &count));
}

TEST(SwitchList, SwitchWithoutValuesYieldsNothingButIsPresent) {
    CSwitchList list("prog.exe /NOPICK");
    char buffer[8];
    unsigned count = sizeof buffer;
    EXPECT_TRUE(list.GetSwitchValues("NOPICK", buffer, &count));
    // With no values, not even the closing zero is counted.
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(list.HasSwitch("nopick"));
    EXPECT_FALSE(list.HasSwitch("PICK"));
}

TEST(SwitchList, EmptyPiecesAreEmptyValues) {
    // A colon opens a value even when nothing follows, so "/X:" yields one empty value: its zero
    // and the closing one. Each comma opens another, which makes "/X:a," 2 + 1 + 1 = 4 bytes.
    EXPECT_EQ(Values(CSwitchList("p /X:"), "X"), std::string("\0\0", 2));
    EXPECT_EQ(Values(CSwitchList("p /X:a,"), "X"), std::string("a\0\0\0", 4));
    EXPECT_EQ(Values(CSwitchList("p /X:,b"), "x"), std::string("\0b\0\0", 4));
}

TEST(SwitchList, QuotesProtectSpacesColonsAndCommasAndStayInTheText) {
    CSwitchList list("\"C:\\Program Files\\-odd dir\\VUINST0N.exe\" /MFG:\"A,B\",c /PRN:\"x:y\" -UNGUISE");
    // The quoted program path holds blanks and a dash, and the count of 3 shows that none of it
    // became a switch.
    ASSERT_EQ(list.Switches().size(), 3u);
    // The comma inside the quotes does not split, the one behind them does: 5 characters and a
    // zero, then "c" and its zero, then the closing zero make 9.
    EXPECT_EQ(Values(list, "MFG"), std::string("\"A,B\"\0c\0\0", 9));
    EXPECT_EQ(Values(list, "PRN"), std::string("\"x:y\"\0\0", 7));
    EXPECT_TRUE(list.HasSwitch("unguise"));
    EXPECT_FALSE(list.HasSwitch("odd"));
}

TEST(SwitchList, OnlyWordsWithASlashOrDashAreSwitches) {
    CSwitchList list("prog.exe RestartSpooler  plain /A -B:1");
    ASSERT_EQ(list.Switches().size(), 2u);
    // Element 0 of a switch is its name without the slash or dash; its values follow from element
    // 1.
    EXPECT_EQ(list.Switches()[0][0], "A");
    EXPECT_EQ(list.Switches()[1][0], "B");
}

TEST(SwitchList, BadQueriesLeaveTheCountAlone) {
    CSwitchList list("p /X:1");
    // A count these queries would not yield, so finding it again shows that it was not written.
    unsigned count = 77;
    char buffer[8];
    EXPECT_FALSE(list.GetSwitchValues(nullptr, buffer, &count));
    EXPECT_FALSE(list.GetSwitchValues("", buffer, &count));
    EXPECT_EQ(count, 77u);
    EXPECT_FALSE(list.GetSwitchValues("X", buffer, nullptr));
    // Without a buffer only the size is reported.
    EXPECT_FALSE(list.GetSwitchValues("X", nullptr, &count));
    EXPECT_EQ(count, 3u);
}

TEST(SwitchList, OverLongTextsAreCutToTheirFields) {
    std::string longName(400, 'N');
    std::string longValue(300, 'v');
    CSwitchList list(("p /" + longName + ":" + longValue).c_str());
    ASSERT_EQ(list.Switches().size(), 1u);
    EXPECT_EQ(list.Switches()[0][0].size(), 259u);
    // Name and value are cut separately: the colon is still found behind the dropped part of the
    // name.
    EXPECT_EQ(list.Switches()[0][1].size(), 259u);
    // A command line beyond the 4095-character work area is read up to it.
    std::string line = "p " + std::string(4090, 'x') + " /LATE";
    EXPECT_FALSE(CSwitchList(line.c_str()).HasSwitch("LATE"));
}

TEST(SwitchList, ValuesOfALongLineAreCollectedWhole) {
    // 19 switches of 205 characters fit the work area; each value comes with its zero.
    std::string line = "p";
    // Each round adds 204 characters, so the line ends at 1 + 19 * 204 = 3877.
    for (int i = 0; i < 19; ++i) line += " /V:" + std::string(200, char('a' + i));
    CSwitchList list(line.c_str());
    unsigned n = 0;
    std::string values = Values(list, "V", &n);
    EXPECT_EQ(n, 19u * 201u + 1u);
    EXPECT_EQ(values.substr(0, 3), "aaa");
    // The last value starts after 18 values of 201 bytes each, and its letter is 'a' + 18 = 's'.
    EXPECT_EQ(values.substr(18 * 201, 200), std::string(200, 's'));
}
