// Painting and drawing as the removal page does it (fonts of the text statics, pictures
// into the picture statics, WM_PAINT and WM_CTLCOLORSTATIC), fonts and other GDI
// objects, icons, cursors, bitmaps and image lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/basedlg.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"

namespace {

HINSTANCE Program() { return GetModuleHandleA(nullptr); }
uintptr_t Raw(const void* h) { return reinterpret_cast<uintptr_t>(h); }

// Paints its rows the way the removal page does: row `current` with image 2 and the
// bold font, the others with image 0 and the dialog's font.
struct Rows : CBaseDlg {
    HIMAGELIST images = nullptr;
    HFONT normal = nullptr, bold = nullptr;
    int current = -1;
    int paints = 0, colours = 0;
    void Draw(int row, HDC dc) {
        bool now = row == current;
        SendDlgItemMessageA(Window(), IDC_ROW_TEXT_BUILD + row, WM_SETFONT,
                            reinterpret_cast<WPARAM>(now ? bold : normal), FALSE);
        ImageList_Draw(images, now ? 2 : 0, dc, 0, 0, ILD_NORMAL);
    }
    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        switch (uMsg) {
        case WM_INITDIALOG: {
            images = ImageList_LoadImageA(Program(), MAKEINTRESOURCEA(IDB_STEP_MARKS), 16, 10, RGB(255, 0, 255),
                                          IMAGE_BITMAP, 0);
            normal = reinterpret_cast<HFONT>(SendMessageA(hDlg, WM_GETFONT, 0, 0));
            LOGFONTA lf;
            if (GetObjectA(normal, sizeof lf, &lf) == sizeof lf) {
                lf.lfWeight = FW_BOLD;
                lf.lfQuality = PROOF_QUALITY;
                bold = CreateFontIndirectA(&lf);
            }
            return TRUE;
        }
        case WM_PAINT:
            ++paints;
            for (int row = 0; row < 9; ++row) {
                HWND picture = GetDlgItem(hDlg, IDC_ROW_PICT_BUILD + row);
                HDC dc = GetDC(picture);
                Draw(row, dc);
                ReleaseDC(picture, dc);
            }
            return FALSE;
        case WM_CTLCOLORSTATIC: {
            int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id < IDC_ROW_PICT_BUILD || id > IDC_ROW_PICT_FILE) return 0;
            ++colours;
            Draw(id - IDC_ROW_PICT_BUILD, reinterpret_cast<HDC>(wParam));
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        }
        default: return FALSE;
        }
    }
};

class UiGdi : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        vsim::Ui().user.readingTime = 0;
        WNDCLASSA dialogClass{};
        ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = "VLMUninstallWindowClass__";
        ASSERT_NE(0, RegisterClassA(&dialogClass));
    }
    // The removal page in a shown main window.
    HWND Page(Rows& rows) {
        main_ = CreateDialogParamA(Program(), "IDD_MAIN_NOBMP", nullptr, CommonDialogProc, 0);
        ShowWindow(main_, SW_SHOW);
        return CreateDialogParamA(Program(), "IDD_REMOVE", main_, CommonDialogProc, reinterpret_cast<LPARAM>(&rows));
    }
    // The last image drawn into a row's picture and the font its text was last drawn in.
    static std::pair<int, uintptr_t> Row(HWND page, int row) {
        const vsim::DrawRecord* image = vsim::Ui().LastImageIn(Raw(GetDlgItem(page, IDC_ROW_PICT_BUILD + row)));
        uintptr_t font = 0;
        for (const auto& d : vsim::Ui().DrawnInto(Raw(GetDlgItem(page, IDC_ROW_TEXT_BUILD + row))))
            if (d.kind == vsim::DrawRecord::Kind::Text) font = d.font;
        return {image ? image->image : -1, font};
    }
    static void Pause() {
        MSG msg;
        // One pause of the thread: what needs painting is painted.
        vsim::Ui().Idle(vsim::Current(), vsim::Current().system.tickCount);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HWND main_ = nullptr;
};

TEST_F(UiGdi, AShownPageIsPaintedAtTheNextPause) {
    Rows rows;
    HWND page = Page(rows);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(0, rows.paints);
    Pause();
    EXPECT_EQ(1, rows.paints);
    EXPECT_EQ(9, rows.colours);  // every picture static asked for its colours
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(0, Row(page, row).first);
        EXPECT_EQ(Raw(rows.normal), Row(page, row).second);
    }
    // Nothing more to paint.
    Pause();
    EXPECT_EQ(1, rows.paints);
    DestroyWindow(main_);
}

TEST_F(UiGdi, RedrawWithUpdateNowPaintsAtOnceWithTheCurrentRowBold) {
    Rows rows;
    HWND page = Page(rows);
    Pause();
    rows.current = 3;
    size_t drawn = vsim::Ui().drawing.size();
    ASSERT_TRUE(RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(2, rows.paints);
    EXPECT_GT(vsim::Ui().drawing.size(), drawn);
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(row == 3 ? 2 : 0, Row(page, row).first);
        EXPECT_EQ(Raw(row == 3 ? rows.bold : rows.normal), Row(page, row).second);
    }
    const vsim::LogFont* bold = vsim::Ui().FontInfo(Raw(rows.bold));
    ASSERT_NE(nullptr, bold);
    EXPECT_EQ(FW_BOLD, bold->weight);
    EXPECT_EQ(PROOF_QUALITY, bold->quality);
    EXPECT_EQ(-12, bold->height);
    // A redraw of a hidden page paints nothing.
    ShowWindow(page, SW_HIDE);
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(2, rows.paints);
    DestroyWindow(main_);
}

TEST_F(UiGdi, DeviceContextsPairWithTheirWindows) {
    Rows rows;
    HWND page = Page(rows);
    HWND picture = GetDlgItem(page, IDC_ROW_PICT_BUILD);
    HDC dc = GetDC(picture);
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(picture, WindowFromDC(dc));
    EXPECT_EQ(0, ReleaseDC(page, dc));
    EXPECT_EQ(1, ReleaseDC(picture, dc));
    EXPECT_EQ(0, ReleaseDC(picture, dc));
    EXPECT_FALSE(ImageList_Draw(rows.images, 0, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(0x4711)));
    DestroyWindow(main_);
}

TEST_F(UiGdi, FontsAndStockObjects) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "SimSun");
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(static_cast<int>(sizeof(LOGFONTA)), GetObjectA(font, 0, nullptr));
    EXPECT_EQ(60, GetObjectA(font, 0, nullptr));
    LOGFONTA back{};
    EXPECT_EQ(60, GetObjectA(font, sizeof back, &back));
    EXPECT_STREQ("SimSun", back.lfFaceName);
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(font));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(0, GetObjectA(font, sizeof back, &back));

    HGDIOBJ hollow = GetStockObject(NULL_BRUSH);
    ASSERT_NE(nullptr, hollow);
    EXPECT_EQ(hollow, GetStockObject(HOLLOW_BRUSH));
    LOGBRUSH lb{};
    EXPECT_EQ(static_cast<int>(sizeof lb), GetObjectA(hollow, sizeof lb, &lb));
    EXPECT_EQ(static_cast<UINT>(BS_NULL), lb.lbStyle);
    EXPECT_TRUE(DeleteObject(hollow));  // a stock object stays
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(hollow));
    EXPECT_EQ(nullptr, GetStockObject(9));
}

struct StripCase {
    UINT bitmap;
    int cx;
    int count;
};

class Strips : public UiGdi, public ::testing::WithParamInterface<StripCase> {};

TEST_P(Strips, ImageListsCutTheStripsWithMagentaAsMask) {
    const StripCase& c = GetParam();
    HIMAGELIST list = ImageList_LoadImageA(Program(), MAKEINTRESOURCEA(c.bitmap), c.cx, 10, RGB(255, 0, 255),
                                           IMAGE_BITMAP, 0);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(c.count, ImageList_GetImageCount(list));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(c.cx, cx);
    EXPECT_EQ(c.cx, cy);
    const auto& object = vsim::Ui().imageLists[Raw(list)];
    EXPECT_EQ(static_cast<uint32_t>(RGB(255, 0, 255)), object.maskColour);
    EXPECT_EQ("bitmap " + std::to_string(c.bitmap), object.source);
    // Every picture leaves something transparent around it.
    for (const auto& image : object.images)
        EXPECT_NE(image.end(), std::find(image.begin(), image.end(), 0xFF00FFu));
    HDC dc = GetDC(nullptr);
    EXPECT_TRUE(ImageList_Draw(list, c.count - 1, dc, 1, 2, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, c.count, dc, 1, 2, ILD_NORMAL));
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(0, ImageList_GetImageCount(list));
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, Strips,
                         ::testing::Values(StripCase{IDB_PRINTERS_SMALL, 18, 8}, StripCase{IDB_PRINTERS_LARGE, 32, 8},
                                           StripCase{IDB_STEP_MARKS, 16, 3}));

TEST_F(UiGdi, IconsCursorsAndBitmapsFromTheResources) {
    HICON icon = LoadIconA(Program(), MAKEINTRESOURCEA(IDI_PROGRAM));
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(icon, LoadIconA(Program(), MAKEINTRESOURCEA(IDI_PROGRAM)));
    EXPECT_NE(icon, LoadIconA(Program(), MAKEINTRESOURCEA(IDI_PROGRAM_ALT)));
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadIconA(Program(), MAKEINTRESOURCEA(99)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());

    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(nullptr, wait);
    EXPECT_EQ(wait, LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(nullptr, LoadCursorA(Program(), IDC_WAIT));  // the program has no cursors
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(arrow, SetCursor(wait));
    EXPECT_EQ(wait, SetCursor(arrow));

    HBITMAP strip = reinterpret_cast<HBITMAP>(LoadImageA(Program(), MAKEINTRESOURCEA(IDB_STEP_MARKS), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(nullptr, strip);
    BITMAP bm{};
    ASSERT_EQ(static_cast<int>(sizeof bm), GetObjectA(strip, sizeof bm, &bm));
    EXPECT_EQ(48, bm.bmWidth);
    EXPECT_EQ(16, bm.bmHeight);
    EXPECT_TRUE(DeleteObject(strip));
    EXPECT_EQ(nullptr, LoadImageA(Program(), MAKEINTRESOURCEA(4711), IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace
