// The program's resources as the host build reads them from the resource scripts:
// every text, template, menu and picture the dialogs rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/host_resources.h"
#include "resources/resource.h"

namespace {

// Documented Windows style values (the host Win32 headers are not needed here).
constexpr std::uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000;
constexpr std::uint32_t kWsCaption = 0x00C00000, kWsBorder = 0x00800000, kWsSysMenu = 0x00080000;
constexpr std::uint32_t kWsGroup = 0x00020000, kWsTabStop = 0x00010000;
constexpr std::uint32_t kWsMinimizeBox = 0x00020000, kWsMaximizeBox = 0x00010000;
constexpr std::uint32_t kDsSetFont = 0x40, kDsModalFrame = 0x80;
constexpr std::uint32_t kSsIcon = 0x3, kSsBlackFrame = 0x7, kSsWhiteFrame = 0x9;
constexpr std::uint32_t kSsEtchedHorz = 0x10, kSsEtchedFrame = 0x12, kSsTypeMask = 0x1F;
constexpr std::uint32_t kBsPushButton = 0x0, kBsDefPushButton = 0x1, kBsAutoCheckBox = 0x3;
constexpr std::uint32_t kBsAutoRadioButton = 0x9, kBsTypeMask = 0xF, kBsPushLike = 0x1000;
constexpr std::uint32_t kLvsReport = 0x1, kLvsTypeMask = 0x3, kLvsSingleSel = 0x4;
constexpr std::uint32_t kLvsAutoArrange = 0x100, kLvsNoColumnHeader = 0x4000, kLvsNoSortHeader = 0x8000;
constexpr std::uint32_t kMagenta = 0xFF00FF;

const char* const kMain = "IDD_MAIN_NOBMP";
const char* const kSelect = "IDD_SELECT";
const char* const kRemove = "IDD_REMOVE";

const char* AsName(unsigned number) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(number)); }

// A template by name or number, as the program names it.
const vres::Dialog* Template(const char* name) { return vres::FindDialog(name); }

}  // namespace

// --- string table ---------------------------------------------------------

TEST(ResourceStrings, EveryTextByteForByte) {
    struct Case {
        unsigned id;
        const char* text;
    } cases[] = {
    {51, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {99, "@somefile.ini@sectionname@keyname"},
    {100, "!!! Do not translate any values below 100 (from here up) !!!"},
    {151, "您没有管理员权限，无法继续卸载。请咨询您的系统管理员。"},
    {152, "假脱机程序不稳定！\n请重新启动，然后再运行卸载程序。"},
    {153, "正在构建卸载数据库。\n这可能需要一些时间"},
    {156, "关于本应用程序(&A)..."},
    {158, "警告：卸载程序找不到卸载脚本（*.unv）\n卸载程序将继续，但请注意，如果没有卸载脚本，将无法完全卸载打印机及其相关的驱动程序文件。"},
    {159, "警告：已删除默认打印机。\n您的计算机上没有安装任何打印机。"},
    {160, "已删除默认打印机。\n新的默认打印机是 %s"},
    {161, "打印机卸载"},
    {162, "卸载(&U)"},
    {163, "取消"},
    {164, "正在加载卸载程序..."},
    {165, "AboutBox"},
    {166, "VELMORA Print Driver UnInstall Tool"},
    {168, "关闭(&C)"},
    {169, "正在构建卸载配置文件"},
    {170, "删除附加软件"},
    {171, "删除打印机"},
    {172, "删除驱动程序"},
    {173, "删除监视器"},
    {174, "删除打印处理器"},
    {175, "删除服务"},
    {176, "删除注册表条目／INI／程序组"},
    {177, "删除文件"},
    {178, "选择要卸载的打印机(&S):"},
    {179, "警告！\n请在卸载打印机之前，退出所有应用程序。如果应用程序尝试使用已卸载的打印机，则可能会产生意外的结果。"},
    {180, "Name"},
    {181, "Driver"},
    {182, "Location"},
    {183, "本地"},
    {184, "默认值"},
    {185, "Printvane"},
    {186, "打印机别名"},
    {187, "是"},
    {188, "否"},
    {189, "（不适用）"},
    {195, "版本"},
    {196, "构建戳记"},
    {197, "OS 平台"},
    {198, "（正在加载）"},
    {199, "打印机卸载已完成！"},
    {200, "打印机卸载即将完成。\n请重新启动以完成卸载过程。\n\n是否要立即重新启动？"},
    {201, "卸载程序不能重新启动此系统，请手动重启 windows 以完成卸载。"},
    {202, "是否要停止卸载？"},
    {206, "打印假脱机程序子系统无响应。\n请重新启动卸载程序。\n如果此问题仍存在，请重新启动 windows，然后再运行卸载程序。"},
    {214, "无法卸载扫描仪驱动程序！请使用控制面板中的“添加/删除程序”来卸载该驱动程序。"},
    {215, "错误！"},
    {226, "没有与卸载条件相符的打印机。\n未删除任何内容。"},
    {227, "命令行开关 /%s 的值为空。\n空值与所有打印机驱动程序相符，与 /NOPICK 一起使用时会卸载所有打印机，因此未删除任何内容。\n请在 /%s: 之后写明驱动程序名称或名称的开头。"},
    {228, "%s（%s）"},
    {229, "%s：%s"},
    {230, "打印机卸载未完成。\n以下项目仍保留在此计算机上："},
    {231, "%s：%s 项"},
    {232, "    ……另有 %s 项"},
    {233, "仍在使用中"},
    {234, "后台打印程序拒绝删除，错误 %s"},
    {235, "正在打印文档，文档完成后才会删除"},
    {236, "无法删除，错误 %s"},
    {271, "名称含有当前代码页无法表示的字符，本程序无法删除"},
    {270, "以下打印机的名称含有当前代码页无法表示的字符，本程序无法删除它们，它们将保留：\n%s"},
    {237, "无法重新启动打印假脱机程序（错误 %s）。\n在“服务”中启动“Print Spooler”服务，或以管理员身份运行：net start spooler"},
    {238, "卸载脚本中的以下项目属于 Windows，已保留："},
    {240, "打印机"},
    {241, "打印作业"},
    {242, "驱动程序"},
    {243, "OEM INF 文件"},
    {244, "监视器"},
    {245, "打印处理器"},
    {246, "服务"},
    {247, "卸载挂钩"},
    {248, "注册表项"},
    {249, "注册表值"},
    {250, "INI 条目"},
    {251, "启动项"},
    {252, "快捷方式"},
    {253, "程序组"},
    {254, "文件"},
    {255, "打印假脱机程序"},
    };
    std::set<unsigned> listed;
    for (const auto& c : cases) {
        listed.insert(c.id);
        const vres::String* s = vres::FindString(c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_EQ(s->View(), std::string(c.text)) << c.id;
        EXPECT_EQ(std::strlen(s->text), s->size) << c.id;
        EXPECT_EQ(s->language, vres::kLanguage) << c.id;
    }
    // The legal notice is the project's own wording: two lines of text.
    const vres::String* legal = vres::FindString(IDS_ABOUT_LEGAL);
    ASSERT_NE(legal, nullptr);
    const std::string notice(legal->View());
    const auto lineBreak = notice.find('\n');
    ASSERT_NE(lineBreak, std::string::npos);
    EXPECT_GT(lineBreak, 0u);
    EXPECT_LT(lineBreak + 1, notice.size());
    EXPECT_EQ(notice.find('\n', lineBreak + 1), std::string::npos);
    listed.insert(IDS_ABOUT_LEGAL);
    // Nothing else is in the table.
    const vres::Catalogue& all = vres::All();
    EXPECT_EQ(all.stringCount, listed.size());
    for (std::size_t i = 0; i < all.stringCount; ++i) EXPECT_EQ(listed.count(all.strings[i].id), 1u) << all.strings[i].id;
}

TEST(ResourceStrings, MissingIdsFindNothing) {
    for (unsigned id : {0u, 50u, 101u, 150u, 154u, 155u, 157u, 190u, 203u, 213u, 216u, 0xFFFFu}) {
        EXPECT_EQ(vres::FindString(id), nullptr) << id;
    }
}

// Placeholders in the templates name the string the dialog puts there.
TEST(ResourceStrings, PlaceholderNamesAreTheirStringIds) {
    struct Case {
        unsigned value;
        unsigned id;
    } cases[] = {
        {IDS_CAPTION, 161},        {IDS_BTN_UNINSTALL, 162},   {IDS_BTN_EXIT, 163},       {IDS_LOADING_TITLE, 164},
        {IDS_ABOUT_LEGAL, 167},    {IDS_BTN_CLOSE, 168},       {IDS_LOADING_MSG, 153},    {IDS_SELECT_MSG, 178},
        {IDS_SELECT_WARNING, 179}, {IDS_REMOVE_BUILD, 169},    {IDS_REMOVE_GUISE, 170},   {IDS_REMOVE_PRINTER, 171},
        {IDS_REMOVE_DRIVER, 172},  {IDS_REMOVE_MONITOR, 173},  {IDS_REMOVE_PRN_PROC, 174}, {IDS_REMOVE_SERVICES, 175},
        {IDS_REMOVE_REG, 176},     {IDS_REMOVE_FILE, 177},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.id);
    // Every placeholder of every template is one of those names, and its string exists.
    const std::set<std::string> known = {
        "<IDS_CAPTION>",        "<IDS_BTN_UNINSTALL>",  "<IDS_BTN_EXIT>",        "<IDS_LOADING_TITLE>",
        "<IDS_ABOUT_LEGAL>",    "<IDS_LOADING_MSG>",    "<IDS_SELECT_MSG>",      "<IDS_SELECT_WARNING>",
        "<IDS_REMOVE_BUILD>",   "<IDS_REMOVE_GUISE>",   "<IDS_REMOVE_PRINTER>",  "<IDS_REMOVE_DRIVER>",
        "<IDS_REMOVE_MONITOR>", "<IDS_REMOVE_PRN_PROC>", "<IDS_REMOVE_SERVICES>", "<IDS_REMOVE_REG>",
        "<IDS_REMOVE_FILE>"};
    const vres::Catalogue& all = vres::All();
    int placeholders = 0;
    for (std::size_t d = 0; d < all.dialogCount; ++d) {
        const vres::Dialog& dialog = all.dialogs[d];
        std::vector<const char*> texts = {dialog.caption};
        for (std::size_t c = 0; c < dialog.controlCount; ++c) texts.push_back(dialog.controls[c].text.text);
        for (const char* text : texts) {
            if (text[0] != '<') continue;
            ++placeholders;
            EXPECT_EQ(known.count(text), 1u) << text;
        }
    }
    EXPECT_EQ(placeholders, 17);
}

// --- dialog templates ---------------------------------------------------------

TEST(ResourceDialogs, SizesCaptionsStylesAndFont) {
    struct Case {
        const char* name;
        short cx, cy;
        const char* caption;
        std::uint32_t with, without;
        std::size_t controls;
    } cases[] = {
        {kMain, 254, 186, "<IDS_CAPTION>", kWsPopup | kWsCaption | kWsSysMenu | kWsMinimizeBox | kDsModalFrame,
         kWsChild | kWsMaximizeBox | kWsVisible, 4},
        {kSelect, 210, 140, "", kWsChild, kWsPopup | kWsCaption | kWsVisible, 3},
        {kRemove, 240, 140, "", kWsChild | kWsVisible, kWsPopup | kWsCaption, 18},
        {AsName(114), 210, 118, "AboutBox", kWsPopup | kWsCaption | kWsSysMenu, kWsChild, 6},
        {AsName(115), 205, 64, "<IDS_LOADING_TITLE>", kWsPopup | kWsCaption, kWsChild | kWsSysMenu, 4},
        {AsName(116), 337, 172, "Extra Info - QA DEBUGING TOOL !!!", kWsPopup | kWsCaption | kWsSysMenu, kWsChild, 16},
    };
    for (const auto& c : cases) {
        const vres::Dialog* d = Template(c.name);
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(d->name.IsNumber() ? std::to_string(d->name.number) : std::string(d->name.text));
        EXPECT_EQ(d->cx, c.cx);
        EXPECT_EQ(d->cy, c.cy);
        EXPECT_STREQ(d->caption, c.caption);
        EXPECT_EQ(d->style & c.with, c.with);
        EXPECT_EQ(d->style & c.without, 0u);
        EXPECT_EQ(d->style & kDsSetFont, kDsSetFont);
        EXPECT_EQ(d->fontSize, 9);
        EXPECT_STREQ(d->fontFace, "宋体");
        EXPECT_EQ(d->controlCount, c.controls);
        EXPECT_EQ(d->language, vres::kLanguage);
    }
    // The main window is of the class the program registers, so a second start finds it.
    EXPECT_STRCASEEQ(Template(kMain)->className, "VLMUninstallWindowClass__");
    EXPECT_EQ(vres::All().dialogCount, 6u);
}

TEST(ResourceDialogs, EveryControlWithClassTextAndPlace) {
    struct Case {
        const char* dialog;
        int id;
        const char* cls;
        const char* text;  // nullptr: an icon control showing icon 1
        short x, y, cx, cy;
    } cases[] = {
        {kMain, 1080, "Button", "<IDS_BTN_UNINSTALL>", 93, 165, 73, 14},
        {kMain, 1052, "Button", "<IDS_BTN_EXIT>", 173, 165, 73, 14},
        {kMain, 1005, "Static", "", 7, 155, 240, 1},
        {kMain, 1003, "Static", "", 7, 7, 240, 140},
        {kSelect, 1084, "Static", "<IDS_SELECT_MSG>", 7, 0, 196, 9},
        {kSelect, 1020, "SysListView32", "List1", 7, 10, 196, 88},
        {kSelect, 1085, "Static", "<IDS_SELECT_WARNING>", 7, 100, 196, 40},
        {AsName(114), 1, "Button", "OK", 153, 97, 50, 14},
        {AsName(114), 1115, "Static", "<IDS_ABOUT_LEGAL>", 37, 23, 166, 17},
        {AsName(114), 1020, "SysListView32", "", 37, 41, 166, 43},
        {AsName(115), 1082, "Static", nullptr, 7, 7, 0, 0},
        {AsName(115), 1083, "Static", "<IDS_LOADING_MSG>", 39, 7, 160, 24},
        {AsName(115), 1023, "msctls_progress32", "", 7, 33, 158, 12},
        {AsName(115), 1086, "Static", "", 0, 44, 171, 8},
        {AsName(116), 1, "Button", "Close", 7, 151, 50, 14},
        {AsName(116), 1108, "SysListView32", "", 7, 20, 228, 120},
        {AsName(116), 1017, "Button", "View this profile's UNZ settings only", 66, 150, 133, 15},
        {AsName(116), 1109, "Button", "Directories", 247, 154, 83, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const vres::Dialog* d = Template(c.dialog);
        ASSERT_NE(d, nullptr);
        const vres::DialogControl* control = d->FindControl(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->className, c.cls);
        if (c.text == nullptr) {
            EXPECT_EQ(control->text.number, unsigned(IDI_PROGRAM));
            EXPECT_EQ(control->style & kSsTypeMask, kSsIcon);
        } else {
            EXPECT_FALSE(control->text.IsNumber());
            EXPECT_STREQ(control->text.text, c.text);
        }
        EXPECT_EQ(control->x, c.x);
        EXPECT_EQ(control->y, c.y);
        EXPECT_EQ(control->cx, c.cx);
        EXPECT_EQ(control->cy, c.cy);
        EXPECT_EQ(control->style & kWsChild, kWsChild);
    }
}

TEST(ResourceDialogs, RemovalPageRowsOfTextAndPicture) {
    const char* texts[] = {"<IDS_REMOVE_BUILD>",    "<IDS_REMOVE_GUISE>",    "<IDS_REMOVE_PRINTER>",
                           "<IDS_REMOVE_DRIVER>",   "<IDS_REMOVE_MONITOR>",  "<IDS_REMOVE_PRN_PROC>",
                           "<IDS_REMOVE_SERVICES>", "<IDS_REMOVE_REG>",      "<IDS_REMOVE_FILE>"};
    const vres::Dialog* d = Template(kRemove);
    ASSERT_NE(d, nullptr);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const vres::DialogControl* text = d->FindControl(1087 + k);
        const vres::DialogControl* picture = d->FindControl(1096 + k);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_STREQ(text->className, "Static");
        EXPECT_STREQ(text->text.text, texts[k]);
        EXPECT_EQ(text->x, 24);
        EXPECT_EQ(text->cx, 209);
        EXPECT_EQ(text->y, 6 + 15 * k);
        EXPECT_STREQ(picture->className, "Static");
        EXPECT_EQ(picture->x, 7);
        EXPECT_EQ(picture->y, 5 + 15 * k);
        EXPECT_EQ(picture->cx, 15);
        EXPECT_EQ(picture->cy, 13);
        // Beside its text: the picture's rows overlap the text's rows.
        EXPECT_LT(picture->y, text->y + text->cy);
        EXPECT_LT(text->y, picture->y + picture->cy);
    }
}

TEST(ResourceDialogs, ExtraInfoCategoriesAreOneRadioGroupOfPushButtons) {
    const char* names[] = {"[*.DeleteIni]", "[*.DeleteLoadRun]", "Drivers",  "Files",     "Hooks",
                           "Monitors",      "Registry",          "PrintProcessors", "Services", "Shortcuts",
                           "[*.UnSelfRegister]"};
    const vres::Dialog* d = Template(AsName(116));
    ASSERT_NE(d, nullptr);
    for (int k = 0; k <= 11; ++k) {
        const int id = k < 11 ? 1097 + k : 1109;
        SCOPED_TRACE(id);
        const vres::DialogControl* c = d->FindControl(id);
        ASSERT_NE(c, nullptr);
        if (k < 11) {
            EXPECT_STREQ(c->text.text, names[k]);
            EXPECT_EQ(c->y, 20 + 11 * k);
        }
        EXPECT_EQ(c->x, 247);
        EXPECT_EQ(c->cx, 83);
        EXPECT_EQ(c->cy, 11);
        EXPECT_EQ(c->style & kBsTypeMask, kBsAutoRadioButton);
        EXPECT_EQ(c->style & kBsPushLike, kBsPushLike);
        // Only the first starts a group; the rest belong to it.
        EXPECT_EQ((c->style & kWsGroup) != 0, k == 0);
    }
    // The twelve radios come last, so nothing after them splits the group.
    EXPECT_EQ(d->controls[d->controlCount - 1].id, 1109);
    EXPECT_EQ(d->controls[d->controlCount - 12].id, 1097);
}

TEST(ResourceDialogs, ControlStylesTheDialogsRelyOn) {
    struct Case {
        const char* dialog;
        int id;
        std::uint32_t typeMask, type;  // the control kind
        std::uint32_t with, without;
    } cases[] = {
        {kMain, 1080, kBsTypeMask, kBsDefPushButton, kWsVisible | kWsTabStop, 0},
        {kMain, 1052, kBsTypeMask, kBsPushButton, kWsVisible | kWsTabStop, 0},
        {kMain, 1005, kSsTypeMask, kSsEtchedHorz, kWsVisible, 0},
        {kSelect, 1020, kLvsTypeMask, kLvsReport, kLvsAutoArrange | kLvsNoSortHeader | kWsBorder | kWsTabStop,
         kLvsSingleSel},
        {AsName(114), 1, kBsTypeMask, kBsDefPushButton, kWsVisible, 0},
        {AsName(114), 1020, kLvsTypeMask, kLvsReport, kLvsNoColumnHeader, 0},
        {AsName(115), 1083, 0, 0, kWsVisible, 0},
        {AsName(115), 1086, 0, 0, 0, kWsVisible},
        {AsName(116), 1, kBsTypeMask, kBsDefPushButton, kWsVisible, 0},
        {AsName(116), 1108, kLvsTypeMask, kLvsReport, kLvsNoSortHeader | kWsBorder, 0},
        {AsName(116), 1017, kBsTypeMask, kBsAutoCheckBox, kWsVisible | kWsTabStop, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const vres::DialogControl* control = Template(c.dialog)->FindControl(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->style & c.typeMask, c.type);
        EXPECT_EQ(control->style & c.with, c.with);
        EXPECT_EQ(control->style & c.without, 0u);
    }
    // The page area is a frame; the loading dialog has no buttons at all.
    const std::uint32_t frame = Template(kMain)->FindControl(1003)->style & kSsTypeMask;
    EXPECT_TRUE((frame >= kSsBlackFrame && frame <= kSsWhiteFrame) || frame == kSsEtchedFrame) << frame;
    const vres::Dialog* loading = Template(AsName(115));
    for (std::size_t i = 0; i < loading->controlCount; ++i) EXPECT_STRCASENE(loading->controls[i].className, "Button");
}

TEST(ResourceDialogs, AboutBoxProductLineIconAndSeparator) {
    const vres::Dialog* d = Template(AsName(114));
    ASSERT_NE(d, nullptr);
    struct Unnamed {
        short x, y, cx, cy;
        bool found;
    } product{37, 7, 166, 8, false}, line{38, 90, 165, 1, false}, icon{7, 7, 0, 0, false};
    for (std::size_t i = 0; i < d->controlCount; ++i) {
        const vres::DialogControl& c = d->controls[i];
        if (c.id != IDC_STATIC) continue;
        Unnamed* u = nullptr;
        if (c.text.IsNumber()) {
            EXPECT_EQ(c.text.number, unsigned(IDI_PROGRAM));
            EXPECT_EQ(c.style & kSsTypeMask, kSsIcon);
            u = &icon;
        } else if (std::strcmp(c.text.text, "VELMORA Print Driver UnInstall Tool") == 0) {
            u = &product;
        } else if ((c.style & kSsTypeMask) == kSsEtchedHorz) {
            u = &line;
        }
        ASSERT_NE(u, nullptr) << "unexpected unnamed control " << i;
        EXPECT_EQ(c.x, u->x);
        EXPECT_EQ(c.y, u->y);
        EXPECT_EQ(c.cx, u->cx);
        EXPECT_EQ(c.cy, u->cy);
        u->found = true;
    }
    EXPECT_TRUE(product.found && line.found && icon.found);
}

TEST(ResourceDialogs, LookupByNameNumberAndAtom) {
    const vres::Dialog* select = vres::FindDialog("IDD_SELECT");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(vres::FindDialog("idd_Select"), select);
    EXPECT_FALSE(select->name.IsNumber());

    const vres::Dialog* about = vres::FindDialog(114u);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(vres::FindDialog("#114"), about);
    EXPECT_EQ(vres::FindDialog(AsName(114)), about);

    for (const char* missing : {"IDD_NOPE", "114", "#", "#11a", "#0", "#70000", "", "IDD_SELECTX"}) {
        EXPECT_EQ(vres::FindDialog(missing), nullptr) << missing;
    }
    EXPECT_EQ(vres::FindDialog(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(vres::FindDialog(117u), nullptr);  // a menu and a bitmap, not a dialog
    EXPECT_EQ(about->FindControl(4242), nullptr);
}

// --- menu ----------------------------------------------------------------------

TEST(ResourceMenu, ContextMenuItemsInOrder) {
    const vres::Menu* menu = vres::FindMenu(IDM_PRINTER_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(vres::FindMenu("#117"), menu);
    EXPECT_EQ(vres::FindMenu(116u), nullptr);
    ASSERT_EQ(menu->itemCount, 1u);
    const vres::MenuItem& popup = menu->items[0];
    ASSERT_TRUE(popup.IsPopup());
    struct Case {
        unsigned id;  // 0: separator
        const char* text;
        std::uint32_t flags;
    } cases[] = {
        {40009, "Remove Printer(s)", vres::kMenuGrayed},
        {0, "", vres::kMenuSeparator},
        {40004, "Large Icons", 0},
        {40005, "Small Icons", 0},
        {40006, "List", 0},
        {40007, "Details", 0},
        {0, "", vres::kMenuSeparator},
        {40010, "Select All", 0},
        {0, "", vres::kMenuSeparator},
        {40012, "Other Details...", 0},
    };
    ASSERT_EQ(popup.itemCount, std::size(cases));
    for (std::size_t i = 0; i < popup.itemCount; ++i) {
        SCOPED_TRACE(i);
        const vres::MenuItem& item = popup.items[i];
        EXPECT_EQ(item.id, cases[i].id);
        EXPECT_STREQ(item.text, cases[i].text);
        EXPECT_EQ(item.flags, cases[i].flags);
        EXPECT_EQ(item.IsSeparator(), cases[i].id == 0);
        EXPECT_FALSE(item.IsPopup());
    }
    EXPECT_EQ(unsigned(IDM_REMOVE_PRINTERS), 40009u);
    EXPECT_EQ(unsigned(IDM_OTHER_DETAILS), 40012u);
}

// --- pictures ------------------------------------------------------------------

namespace {

struct Cell {
    int count = 0;        // drawn (not magenta) pixels
    long r = 0, g = 0, b = 0;
};

Cell Measure(const vres::Image& image, int x0, int size) {
    Cell cell;
    for (int y = 0; y < size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            const std::uint32_t p = image.At(x, y);
            if (p == kMagenta) continue;
            ++cell.count;
            cell.r += (p >> 16) & 0xFF;
            cell.g += (p >> 8) & 0xFF;
            cell.b += p & 0xFF;
        }
    }
    return cell;
}

// Whether cells a and b of a strip differ only inside the box [x0, x1) x [y0, y1).
bool DifferOnlyWithin(const vres::Image& image, int size, int a, int b, int x0, int y0, int x1, int y1) {
    bool differ = false;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (image.At(a * size + x, y) == image.At(b * size + x, y)) continue;
            differ = true;
            if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        }
    }
    return differ;
}

}  // namespace

TEST(ResourcePictures, StripsSizesTransparencyAndDistinctImages) {
    struct Case {
        unsigned id;
        int size, count;
    } cases[] = {
        {IDB_PRINTERS_LARGE, 32, 8},
        {IDB_PRINTERS_SMALL, 18, 8},  // the selection page loads it with image width 18
        {IDB_STEP_MARKS, 16, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const vres::Bitmap* bitmap = vres::FindBitmap(c.id);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(std::memcmp(bitmap->file, "BM", 2), 0);
        EXPECT_EQ(bitmap->Dib()[14], 24);  // biBitCount: 24-bit colour
        vres::Image image;
        ASSERT_TRUE(vres::DecodeBitmap(*bitmap, &image));
        EXPECT_EQ(image.width, c.size * c.count);
        EXPECT_EQ(image.height, c.size);
        std::set<std::vector<std::uint32_t>> distinct;
        for (int i = 0; i < c.count; ++i) {
            const int x0 = i * c.size, x1 = x0 + c.size - 1, y1 = c.size - 1;
            EXPECT_EQ(image.At(x0, 0), kMagenta) << i;
            EXPECT_EQ(image.At(x1, 0), kMagenta) << i;
            EXPECT_EQ(image.At(x0, y1), kMagenta) << i;
            EXPECT_EQ(image.At(x1, y1), kMagenta) << i;
            EXPECT_GT(Measure(image, x0, c.size).count, c.size * c.size / 8) << i;
            std::vector<std::uint32_t> pixels;
            for (int y = 0; y < c.size; ++y)
                for (int x = x0; x <= x1; ++x) pixels.push_back(image.At(x, y));
            distinct.insert(pixels);
        }
        EXPECT_EQ(distinct.size(), std::size_t(c.count));
    }
}

TEST(ResourcePictures, PrinterMarksWhereTheImageIndexSaysSo) {
    for (unsigned id : {unsigned(IDB_PRINTERS_LARGE), unsigned(IDB_PRINTERS_SMALL)}) {
        vres::Image image;
        ASSERT_TRUE(vres::DecodeBitmap(*vres::FindBitmap(id), &image));
        const int s = image.height;
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::to_string(id) + " image " + std::to_string(i));
            // 2: a network cable under the printer (the bottom quarter).
            if ((i & 2) == 0) {
                EXPECT_TRUE(DifferOnlyWithin(image, s, i, i | 2, 0, s * 3 / 4, s, s));
            }
            // 4: the alias badge in the lower right corner.
            if ((i & 4) == 0) {
                EXPECT_TRUE(DifferOnlyWithin(image, s, i, i | 4, s / 2, s / 2, s, s));
            }
            // 1: the default check mark, a badge that leaves the lower right alone.
            if ((i & 1) == 0) {
                EXPECT_TRUE(DifferOnlyWithin(image, s, i, i | 1, 0, 0, s / 2, s / 2));
            }
        }
    }
}

TEST(ResourcePictures, StepMarksGreyGreenRed) {
    vres::Image image;
    ASSERT_TRUE(vres::DecodeBitmap(*vres::FindBitmap(IDB_STEP_MARKS), &image));
    const Cell grey = Measure(image, 0, 16), green = Measure(image, 16, 16), red = Measure(image, 32, 16);
    auto channel = [](const Cell& c, long sum) { return sum / c.count; };
    ASSERT_GT(grey.count, 0);
    ASSERT_GT(green.count, 0);
    ASSERT_GT(red.count, 0);
    EXPECT_LT(std::abs(channel(grey, grey.r) - channel(grey, grey.g)), 16);
    EXPECT_LT(std::abs(channel(grey, grey.g) - channel(grey, grey.b)), 16);
    EXPECT_GT(channel(green, green.g), channel(green, green.r) + 60);
    EXPECT_GT(channel(green, green.g), channel(green, green.b) + 60);
    EXPECT_GT(channel(red, red.r), channel(red, red.g) + 60);
    EXPECT_GT(channel(red, red.r), channel(red, red.b) + 60);
}

TEST(ResourcePictures, DecoderRejectsWhatItCannotRead) {
    const vres::Bitmap* bitmap = vres::FindBitmap(IDB_STEP_MARKS);
    std::vector<unsigned char> dib(bitmap->Dib(), bitmap->Dib() + bitmap->DibSize());
    vres::Image image;
    EXPECT_FALSE(vres::DecodeBitmap(dib.data(), dib.size() - 1, &image));  // truncated
    EXPECT_FALSE(vres::DecodeBitmap(dib.data(), 39, &image));
    auto changed = dib;
    changed[16] = 1;  // run-length compressed
    EXPECT_FALSE(vres::DecodeBitmap(changed.data(), changed.size(), &image));
    changed = dib;
    changed[14] = 16;  // 16 bits per pixel
    EXPECT_FALSE(vres::DecodeBitmap(changed.data(), changed.size(), &image));
    // Top-down (negative height) reads the same rows the other way round.
    changed = dib;
    const std::int32_t negative = -16;
    std::memcpy(&changed[8], &negative, 4);
    ASSERT_TRUE(vres::DecodeBitmap(changed.data(), changed.size(), &image));
    vres::Image normal;
    ASSERT_TRUE(vres::DecodeBitmap(*bitmap, &normal));
    for (int y = 0; y < 16; ++y) EXPECT_EQ(image.At(20, y), normal.At(20, 15 - y)) << y;
}

TEST(ResourcePictures, ProgramIcons) {
    const vres::Icon* one = vres::FindIcon(IDI_PROGRAM);
    const vres::Icon* two = vres::FindIcon(IDI_PROGRAM_ALT);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    for (const vres::Icon* icon : {one, two}) {
        EXPECT_EQ(icon->width, 32);
        EXPECT_EQ(icon->height, 32);
        const unsigned char header[] = {0, 0, 1, 0};  // reserved, type 1 (icon)
        EXPECT_EQ(std::memcmp(icon->file, header, 4), 0);
    }
    EXPECT_FALSE(one->fileSize == two->fileSize && std::memcmp(one->file, two->file, one->fileSize) == 0);
    EXPECT_EQ(vres::FindIcon(3u), nullptr);
}
