// The About box on the simulated machine: its rows (file version, build stamp, platform,
// memory figures in full) and the ways it closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "support/sim_fixtures.h"

namespace {

HINSTANCE Program() { return GetModuleHandleA(nullptr); }

std::string Text(UINT id) {
    char text[512] = "";
    LoadStringA(Program(), id, text, sizeof text);
    return text;
}

// The rows of the box while it is open, as first and second column.
std::vector<std::pair<std::string, std::string>> g_rows;
std::string g_title;
std::string g_legal;

// Opens the box, reads it, closes it with OK.
INT_PTR OpenAndRead() {
    g_rows.clear();
    vsim::Ui().Then([] {
        uintptr_t d = vsim::FindDialog("#114");
        g_title = vsim::WindowText(d);
        g_legal = vsim::WindowText(vsim::FindControl(d, IDC_ABOUT_LEGAL));
        const auto& list = vsim::Ui().listViews[vsim::FindControl(d, IDC_LIST)];
        for (size_t i = 0; i < list.items.size(); ++i) g_rows.emplace_back(list.Text(i, 0), list.Text(i, 1));
        return vsim::PressButton(d, IDOK);
    });
    CAboutDlg about;
    return about.DoModal(Program(), nullptr);
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        fixtures::UseMachine("10");
        InitCommonControls();
        vsim::Ui().user.readingTime = 0;
    }
    vsim::Machine& M() { return vsim::Current(); }
};

}  // namespace

TEST(AboutFormats, VersionKilobytesAndPlatformNames) {
    EXPECT_EQ("2.01.10.03", FormatFileVersion(0x00020001, 0x000A0003));
    EXPECT_EQ("1.00.00.00", FormatFileVersion(0x00010000, 0));
    EXPECT_EQ("65535.65535.65535.65535", FormatFileVersion(0xFFFFFFFF, 0xFFFFFFFF));
    const struct {
        uint64_t bytes;
        const char* text;
    } sizes[] = {{0, "0 kb"},
                 {1023, "0 kb"},
                 {1024, "1 kb"},
                 {17179869184ull, "16777216 kb"},
                 {4294967296ull * 1024, "4294967296 kb"},
                 {UINT64_MAX, "18014398509481983 kb"}};
    for (const auto& s : sizes) EXPECT_EQ(s.text, FormatKilobytes(s.bytes)) << s.bytes;
    const struct {
        int platform;
        const char* name;
    } platforms[] = {{1, "Win32s"}, {2, "Win9x"}, {3, "WinNT"}, {0, "Windows"}, {7, "Windows"}};
    for (const auto& p : platforms) EXPECT_STREQ(p.name, PlatformName(p.platform)) << p.platform;
}

TEST(AboutStamp, IsTheCompilersDateAndTime) {
    // "Mmm dd yyyy" and "hh:mm:ss", as the compiler writes __DATE__ and __TIME__.
    std::string date = BuildDate(), time = BuildTime();
    ASSERT_EQ(11u, date.size()) << date;
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool month = false;
    for (const char* m : kMonths) month |= date.compare(0, 3, m) == 0;
    EXPECT_TRUE(month) << date;
    EXPECT_GE(std::stoi(date.substr(7)), 2024) << "a stamp of this build, not of an old release";
    ASSERT_EQ(8u, time.size()) << time;
    EXPECT_EQ(':', time[2]);
    EXPECT_EQ(':', time[5]);
}

TEST_F(AboutBox, ShowsVersionStampPlatformAndMemoryInFull) {
    M().system.programFileVersion = "2.1.10.3";
    M().system.memory.availPhys = 17179869184ull;  // 16 GB
    EXPECT_EQ(1, OpenAndRead());
    EXPECT_EQ(Text(IDS_ABOUT_TITLE), g_title);
    EXPECT_EQ(Text(IDS_ABOUT_LEGAL), g_legal);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {Text(IDS_ABOUT_VERSION), "2.01.10.03"},
        {Text(IDS_ABOUT_BUILD), std::string(BuildDate()) + " " + BuildTime()},
        {Text(IDS_ABOUT_OS), "WinNT"},
        {"Free Physical RAM", "16777216 kb"},
        {"Free Virtual RAM", FormatKilobytes(M().system.memory.availVirtual)},
        {"Swap File Size", FormatKilobytes(M().system.memory.totalPageFile)},
    };
    EXPECT_EQ(expected, g_rows);
    // The x64 address space does not fit 32 bits of kilobytes either.
    EXPECT_GT(M().system.memory.availVirtual / 1024, uint64_t(UINT32_MAX));
}

// NT 4 and Windows 98 have no GlobalMemoryStatusEx: the figures come from the older call
// (which this 64-bit test process gets unclamped).
TEST_F(AboutBox, OlderSystemsWithoutTheNewerCallStillShowTheFigures) {
    struct Case {
        const char* version;
        const char* platform;
    } const cases[] = {{"NT4", "WinNT"}, {"98", "Win9x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        fixtures::UseMachine(c.version);
        vsim::Ui().user.readingTime = 0;
        M().system.memory.availPhys = 8ull << 30;
        OpenAndRead();
        ASSERT_EQ(6u, g_rows.size());
        EXPECT_EQ(c.platform, g_rows[2].second);
        EXPECT_EQ("8388608 kb", g_rows[3].second);
    }
}

TEST_F(AboutBox, WithoutVersionInformationTheVersionCellIsEmpty) {
    M().system.programFileVersion = "";
    OpenAndRead();
    ASSERT_EQ(6u, g_rows.size());
    EXPECT_EQ(Text(IDS_ABOUT_VERSION), g_rows[0].first);
    EXPECT_EQ("", g_rows[0].second);
}

TEST_F(AboutBox, OkEnterEscapeAndTheCloseBoxEndItWithOne) {
    const std::function<bool()> ways[] = {
        [] { return vsim::PressButton(vsim::FindDialog("#114"), IDOK); },
        [] { return vsim::PressEnter(vsim::FindDialog("#114")); },
        [] { return vsim::PressEscape(vsim::FindDialog("#114")); },
        [] { return vsim::CloseBox(vsim::FindDialog("#114")); },
    };
    for (const auto& way : ways) {
        vsim::Ui().Then(way);
        CAboutDlg about;
        EXPECT_EQ(1, about.DoModal(Program(), nullptr));
    }
}
