// Text functions and CTextList.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"

namespace {

std::vector<std::string> Items(const CTextList& list) { return {list.begin(), list.end()}; }

CTextList ListOf(std::initializer_list<const char*> items) {
    CTextList list;
    for (const char* item : items) list.PushBack(item);
    return list;
}

}  // namespace

TEST(ScriptsText, SplitAtCutsAtTheFirstCharacter) {
    struct Case {
        const char* text;
        char ch;
        const char* rest;  // null: not found
        const char* head;  // text afterwards
    } cases[] = {
        {"a,b,c", ',', "b,c", "a"},
        {",x", ',', "x", ""},
        {"x,", ',', "", "x"},
        {"abc", ',', nullptr, "abc"},
        {"", ',', nullptr, ""},
        {"key=v=w", '=', "v=w", "key"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        char* rest = SplitAt(buffer, c.ch);
        SCOPED_TRACE(c.text);
        if (c.rest == nullptr) {
            EXPECT_EQ(rest, nullptr);
        } else {
            ASSERT_NE(rest, nullptr);
            EXPECT_STREQ(rest, c.rest);
        }
        EXPECT_STREQ(buffer, c.head);
    }
    EXPECT_EQ(SplitAt(nullptr, ','), nullptr);
}

TEST(ScriptsText, SplitAtNulStepsThroughAMultiString) {
    char multi[] = "ab\0c\0\0d\0";
    char* second = SplitAt(multi, '\0');
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "c");
    // The empty item ends the multi-string: "d" is never reached.
    EXPECT_EQ(SplitAt(second, '\0'), nullptr);
    char empty[] = "\0x";
    EXPECT_EQ(SplitAt(empty, '\0'), nullptr);
    EXPECT_EQ(SplitAt(nullptr, '\0'), nullptr);
}

TEST(ScriptsText, StripAndTrim) {
    struct Case {
        const char* text;
        char ch;
        const char* expected;
    } cases[] = {
        {"\"VELMORA\"", '"', "VELMORA"},
        {"\"\"\"a\"", '"', "a"},
        {"\"\"\"", '"', ""},
        {"a\"b", '"', "a\"b"},
        {"", '"', ""},
        {"  a b  ", ' ', "a b"},
        {"\t a \t", ' ', "\t a \t"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        if (c.ch == ' ')
            TrimSpaces(buffer);
        else
            StripChar(buffer, c.ch);
        EXPECT_STREQ(buffer, c.expected) << "from [" << c.text << "]";
    }
}

TEST(ScriptsText, CopyAndClearStayInsideTheField) {
    char field[TEXT_FIELD + 8];
    std::memset(field, 'x', sizeof(field));
    std::string longText(400, 'a');
    CopyText(field, longText.c_str());
    EXPECT_EQ(std::strlen(field), size_t(TEXT_MAX));
    for (size_t i = TEXT_FIELD; i < sizeof(field); ++i) EXPECT_EQ(field[i], 'x') << "byte " << i;

    CopyText(field, "abc", 3);
    EXPECT_STREQ(field, "ab");
    CopyText(field, nullptr);
    EXPECT_STREQ(field, "");
    std::strcpy(field, "old");
    CopyText(field, "");
    EXPECT_STREQ(field, "");

    std::memset(field, 'x', sizeof(field));
    ClearText(field);
    for (size_t i = 0; i < TEXT_FIELD; ++i) ASSERT_EQ(field[i], '\0') << "byte " << i;
    EXPECT_EQ(field[TEXT_FIELD], 'x');
}

TEST(ScriptsText, CaseBlindComparisons) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool less;
    } cases[] = {
        {"abc", "ABC", true, false},
        {"a", "b", false, true},
        {"B", "a", false, false},
        {"ab", "abc", false, true},
        {"abc", "ab", false, false},
        // Folded 'z' (0x7A) sorts after '_' (0x5F), unlike a case-sensitive compare.
        {"Z", "_", false, false},
        {"_", "Z", false, true},
        // Bytes compare unsigned; only A-Z fold.
        {"\x80", "a", false, false},
        {"\xC4", "\xE4", false, true},
        {"", "", true, false},
        {"", "a", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(LessNoCase(c.a, c.b), c.less);
    }
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_TRUE(IsEmptyText(nullptr));
    EXPECT_FALSE(IsEmptyText(" "));
}

TEST(ScriptsTextList, HoldsCopiesAndIteratesBothWays) {
    char source[16] = "first";
    CTextList list;
    EXPECT_TRUE(list.PushBack(source));
    std::strcpy(source, "changed");
    list.PushBack("second");
    list.PushBack("");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"first", "second", ""}));
    EXPECT_EQ(std::vector<std::string>(list.rbegin(), list.rend()), (std::vector<std::string>{"", "second", "first"}));
    EXPECT_EQ(list.Count(), 3u);

    CTextList copy = ListOf({"stale"});
    copy.Assign(list);
    EXPECT_EQ(Items(copy), Items(list));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(copy.Count(), 3u);
}

TEST(ScriptsTextList, RefusesTextsLongerThanAField) {
    CTextList list;
    EXPECT_TRUE(list.PushBack(std::string(TEXT_MAX, 'a')));
    EXPECT_FALSE(list.PushBack(std::string(TEXT_FIELD, 'b')));
    EXPECT_FALSE(list.PushBack(static_cast<const char*>(nullptr)));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(std::strlen(list[0]), size_t(TEXT_MAX));
}

TEST(ScriptsTextList, SetOperations) {
    struct Case {
        const char* name;
        std::vector<const char*> list;
        std::vector<const char*> other;
        char op;  // S sort, U unique, + union, - difference
        std::vector<std::string> expected;
    } cases[] = {
        {"sort is stable and case-blind", {"b", "B", "a", "A", "b", "_", "Z"}, {}, 'S', {"_", "a", "A", "b", "B", "b", "Z"}},
        {"unique drops consecutive repeats only", {"a", "A", "b", "a"}, {}, 'U', {"a", "b", "a"}},
        {"union keeps this list's spelling", {"b", "A"}, {"a", "c", "C"}, '+', {"A", "b", "c"}},
        {"union with an empty list sorts", {"b", "a", "B"}, {}, '+', {"a", "b"}},
        {"difference ignores case, keeps order", {"x", "Y", "z", "y"}, {"y"}, '-', {"x", "z"}},
        {"difference with an empty list", {"b", "a", "b"}, {}, '-', {"b", "a", "b"}},
        {"difference of an empty list", {}, {"a"}, '-', {}},
        {"difference by whole item", {"lark_ui.dll", "lark_ui.dll.bak"}, {"LARK_UI.DLL"}, '-', {"lark_ui.dll.bak"}},
    };
    for (const Case& c : cases) {
        CTextList list, other;
        for (const char* item : c.list) list.PushBack(item);
        for (const char* item : c.other) other.PushBack(item);
        switch (c.op) {
        case 'S': list.Sort(); break;
        case 'U': list.Unique(); break;
        case '+': list.Union(other); break;
        case '-': list.Difference(other); break;
        }
        EXPECT_EQ(Items(list), c.expected) << c.name;
    }
}

TEST(ScriptsTextList, ContainsIgnoresCase) {
    CTextList list = ListOf({"GUISE32.EXE", "a"});
    EXPECT_TRUE(list.Contains("guise32.exe"));
    EXPECT_FALSE(list.Contains("guise32"));
}

TEST(ScriptsText, PrefixTestIgnoresAsciiCaseOnly) {
    struct Case {
        const char* text;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"Velmora Laser 5", "velmora", true},
        {"Velmora Laser 5", "VELMORA LASER 5", true},
        {"Velmora", "Velmora Laser", false},  // the prefix is longer than the text
        {"Velmora", "", true},
        {"", "V", false},
        {nullptr, "", true},
        {"x", nullptr, true},
        {"\xC4rger", "\xE4rger", false},  // bytes above 0x7F compare as they are
        {"[abc", "{ABC", false},           // '[' and '{' are not letters of one case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.prefix ? c.prefix : "(null)"));
        EXPECT_EQ(c.expected, StartsWithNoCase(c.text, c.prefix));
    }
}

TEST(ScriptsText, FirstWordEndsAtTheFirstBlank) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Velmora Laser 5", "Velmora"}, {"Velmora", "Velmora"},  {" Velmora", ""},
        {"Velmora\tLaser", "Velmora\tLaser"}, {"", ""},          {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(c.expected, FirstWord(c.text));
    }
}
