// Reading a shortcut's target from its bytes: shell links of each layout the shell
// writes (link information with a local or a network path, an environment-variable
// block, a relative path only, an item-ID list before them), program information
// files, and damaged bytes, which give no target and are never read beyond.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shell_link.h"
#include "platform/sim/machine.h"
#include "platform/sim/shell_link.h"
#include "support/sim_fixtures.h"

namespace {

void U16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
void U32(std::string& out, uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

// A link header with the given flags.
std::string Header(uint32_t flags) {
    std::string out;
    U32(out, 0x4C);
    const unsigned char clsid[16] = {1, 0x14, 2, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), 16);
    U32(out, flags);
    out.append(0x4C - out.size(), '\0');
    return out;
}

// Link information that names a share and a path below it.
std::string NetworkInfo(const std::string& share, const std::string& suffix) {
    std::string network;
    U32(network, 0x14 + uint32_t(share.size()) + 1 + 1);
    U32(network, 0);
    U32(network, 0x14);  // net name offset
    U32(network, 0);
    U32(network, 0x20000);
    network += share + '\0' + '\0';
    std::string info;
    const uint32_t networkAt = 0x1C, suffixAt = networkAt + uint32_t(network.size());
    U32(info, suffixAt + uint32_t(suffix.size()) + 1);
    U32(info, 0x1C);
    U32(info, 0x2);
    U32(info, 0);
    U32(info, 0);
    U32(info, networkAt);
    U32(info, suffixAt);
    return info + network + suffix + '\0';
}

// A counted Unicode string.
std::string Counted(const std::string& text) {
    std::string out;
    U16(out, uint32_t(text.size()));
    for (unsigned char c : text) U16(out, c);
    return out;
}

std::string EnvironmentBlock(const std::string& target) {
    std::string block;
    U32(block, 0x314);
    U32(block, 0xA0000001);
    std::string ansi = target;
    ansi.resize(260, '\0');
    return block + ansi + std::string(520, '\0');
}

TEST(ShellLink, TheTargetOfEachLayout) {
    const std::string idList = std::string("\x04\x00\x00\x00", 4) + std::string("\x00\x00", 2);  // one empty item
    struct Case {
        const char* layout;
        std::string bytes;
        const char* target;
    };
    const Case cases[] = {
        {"local path and arguments", vsim::MakeShellLink("C:\\Vel\\velmon.exe", "/tray"), "C:\\Vel\\velmon.exe"},
        {"network share", Header(0x2) + NetworkInfo("\\\\SERVER\\TOOLS", "Vel\\velmon.exe") + std::string(4, '\0'),
         "\\\\SERVER\\TOOLS\\Vel\\velmon.exe"},
        {"environment block", Header(0x200 | 0x80) + EnvironmentBlock("%ProgramFiles%\\Vel\\velmon.exe") + std::string(4, '\0'),
         "%ProgramFiles%\\Vel\\velmon.exe"},
        {"item-ID list, name and relative path",
         Header(0x1 | 0x4 | 0x8 | 0x80) + std::string("\x06\x00", 2) + idList + Counted("Vel Monitor") +
             Counted("..\\..\\Vel\\velmon.exe") + std::string(4, '\0'),
         "..\\..\\Vel\\velmon.exe"},
        {"ANSI strings", Header(0x8 | 0x20) + std::string("\x0A\x00", 2) + "velmon.exe" + std::string("\x02\x00", 2) +
                             "/s" + std::string(4, '\0'),
         "velmon.exe"},
        {"only an item-ID list", Header(0x1) + std::string("\x06\x00", 2) + idList + std::string(4, '\0'), ""},
        {"not a link", std::string("[InternetShortcut]\r\nURL=file:///C:/Vel/velmon.exe\r\n"), ""},
        {"a relative path outside ASCII", Header(0x8 | 0x80) + std::string("\x01\x00\x2C\x4E", 4), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.target, ShellLinkTarget(c.bytes)) << c.layout;
}

TEST(ShellLink, DamagedBytesGiveNoTargetAndAreNotReadBeyond) {
    // Every cut of a whole link, and offsets and sizes that point past its end.
    const std::string link = vsim::MakeShellLink("C:\\Vel\\velmon.exe", "/tray");
    for (size_t n = 0; n < link.size(); ++n) {
        const std::string cut = ShellLinkTarget(link.substr(0, n));
        EXPECT_TRUE(cut.empty() || cut == "C:\\Vel\\velmon.exe") << n;
    }
    std::string huge = link;
    huge[0x4C] = '\xFF';  // the link information claims more than the file holds
    huge[0x4D] = '\xFF';
    EXPECT_EQ("", ShellLinkTarget(huge));
    std::string wild = link;
    wild[0x4C + 16] = '\xF0';  // the local path's offset points past the end
    EXPECT_EQ("", ShellLinkTarget(wild));
}

TEST(ShellLink, ProgramInformationFiles) {
    std::string pif(0x171, '\0');
    pif.replace(0x24, 17, "C:\\DOS\\VELMON.EXE");
    EXPECT_EQ("C:\\DOS\\VELMON.EXE", PifProgram(pif));
    std::string full(0x171, 'A');
    EXPECT_EQ(std::string(63, 'A'), PifProgram(full)) << "a field without its zero ends with the field";
    EXPECT_EQ("", PifProgram(pif.substr(0, 0x24 + 62)));
}

TEST(ShellLink, ReadShortcutTargetReadsTheFileByItsKind) {
    fixtures::UseMachine("XP");
    vsim::FileSystemState& files = vsim::Current().files;
    std::string pif(0x171, '\0');
    pif.replace(0x24, 10, "VELMON.EXE");
    files.PutFile("C:\\S\\a.lnk", vsim::MakeShellLink("C:\\Vel\\velmon.exe"));
    files.PutFile("C:\\S\\b.PIF", pif);
    files.PutFile("C:\\S\\c.lnk", pif);  // a PIF's bytes under another extension
    files.PutFile("C:\\S\\d.lnk", std::string(70 * 1024, '\0') + vsim::MakeShellLink("C:\\Vel\\velmon.exe"));
    EXPECT_EQ("C:\\Vel\\velmon.exe", ReadShortcutTarget("C:\\S\\a.lnk"));
    EXPECT_EQ("VELMON.EXE", ReadShortcutTarget("C:\\S\\b.PIF"));
    EXPECT_EQ("", ReadShortcutTarget("C:\\S\\c.lnk"));
    EXPECT_EQ("", ReadShortcutTarget("C:\\S\\d.lnk")) << "larger than a shortcut";
    EXPECT_EQ("", ReadShortcutTarget("C:\\S\\missing.lnk"));
    EXPECT_EQ("", ReadShortcutTarget("C:\\S"));
}

}  // namespace
