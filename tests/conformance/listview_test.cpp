// The list-view wrapper the dialogs fill their lists with, against a real list-view
// control: what each call leaves in the control, read back with the control's own
// messages. Under Wine these need a display (tools/wine-test.sh --gui).
#include <cstring>
#include <string>


#include "core/handles.h"
#include "support/conformance.h"
#include "ui/listview.h"

namespace {

// Fills a real list-view control through the CListView wrapper and checks the outcome mostly with
// raw LVM_ messages, so an error in the wrapper's setters cannot be hidden by a matching one in
// its getters. SetUp makes a new, empty control for each test and attaches list_ to it, so list_
// and window_ name the same control. Tests write through list_, while ColumnAt, ItemAt and Cell
// read through window_. TearDown destroys the control unless a test has already done so and
// cleared window_.
class ListView : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        // Registers the list-view window class; without it, CreateWindowExA may not find
        // WC_LISTVIEWA.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        // Report view is the one that shows columns and sub-items. The window has no WS_VISIBLE,
        // so it stays hidden during the tests.
        window_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, window_);
        list_.Attach(window_);
    }
    void TearDown() override {
        // Null when creation failed or when the test destroyed the window itself.
        if (window_) DestroyWindow(window_);
        Conformance::TearDown();
    }

    struct Column {
        std::string text;
        int width, format, subItem;
    };
    // Reads one column straight from the control. Texts of up to 63 characters fit beside the
    // final zero.
    Column ColumnAt(int index) const {
        char text[64] = "";
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        EXPECT_TRUE(SendMessageA(window_, LVM_GETCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(&c)));
        // The mask keeps just the alignment bits, so other format flags cannot disturb a
        // comparison with LVCFMT_LEFT.
        return {text, c.cx, c.fmt & LVCFMT_JUSTIFYMASK, c.iSubItem};
    }
    struct Item {
        std::string text;
        int image;
        LPARAM param;
    };
    // Reads the item itself, not a sub-item: iSubItem stays 0 from the zeroed structure.
    Item ItemAt(int index) const {
        char text[64] = "";
        LVITEMA i = {};
        i.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        i.iItem = index;
        i.pszText = text;
        i.cchTextMax = sizeof text;
        EXPECT_TRUE(SendMessageA(window_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&i)));
        return {text, i.iImage, i.lParam};
    }
    // LVM_GETITEMTEXTA reports a length rather than success, so nothing is checked here; the
    // buffer starts empty, and a cell without text gives "".
    std::string Cell(int item, int subItem) const {
        char text[64] = "";
        LVITEMA i = {};
        i.iSubItem = subItem;
        i.pszText = text;
        i.cchTextMax = sizeof text;
        SendMessageA(window_, LVM_GETITEMTEXTA, WPARAM(item), reinterpret_cast<LPARAM>(&i));
        return text;
    }
    // Gives a test sub-items 0 to 2. It returns void because the ASSERT_ macros leave the function
    // with a plain return.
    void ThreeColumns() {
        ASSERT_EQ(0, list_.InsertColumn(0, "Name", 100));
        ASSERT_EQ(1, list_.InsertColumn(1, "Driver", 100));
        ASSERT_EQ(2, list_.InsertColumn(2, "Location", 100));
    }

    HWND window_ = nullptr;
    CListView list_;
};

TEST_F(ListView, ColumnsAreLeftAlignedWithTheirTextWidthAndSubItem) {
    const struct {
        int position;
        const char* text;
        int width;
        // The index InsertColumn is expected to return.
        int index;
    } cases[] = {{0, "Name", 100, 0}, {1, "Driver", 120, 1}, {2, "Dir Location", 200, 2}, {1, "Between", 80, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.index, list_.InsertColumn(c.position, c.text, c.width)) << c.text;
    const struct {
        const char* text;
        int width;
        // Inserting "Between" at 1 moves "Driver" to position 2 and "Dir Location" to 3, but they
        // keep sub-items 1 and 2. Position and sub-item therefore differ, and two columns share
        // sub-item 1.
        int subItem;
    } expected[] = {{"Name", 100, 0}, {"Between", 80, 1}, {"Driver", 120, 1}, {"Dir Location", 200, 2}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Column c = ColumnAt(i);
        EXPECT_EQ(expected[i].text, c.text);
        EXPECT_EQ(expected[i].width, c.width);
        EXPECT_EQ(LVCFMT_LEFT, c.format);
        EXPECT_EQ(expected[i].subItem, c.subItem);
    }
    EXPECT_TRUE(list_.SetColumnWidth(3, 150));
    EXPECT_EQ(150, SendMessageA(window_, LVM_GETCOLUMNWIDTH, 3, 0));
    // Removes "Between", so "Driver" moves back from position 2 to 1.
    EXPECT_TRUE(list_.DeleteColumn(1));
    EXPECT_EQ("Driver", ColumnAt(1).text);
}

TEST_F(ListView, ItemsCarryTheirTextParameterAndImage) {
    ThreeColumns();
    // Inserted out of order: each at its position, the later ones moving down.
    EXPECT_EQ(0, list_.InsertItem(0, "plain"));
    EXPECT_EQ(1, list_.InsertItem(1, "with parameter", 42));
    EXPECT_EQ(0, list_.InsertItem(0, "with image", 5, 7));
    // A position beyond the end is brought back to the item count: with three items present, 99
    // becomes 3.
    EXPECT_EQ(3, list_.InsertItem(99, "past the end", 3));
    ASSERT_EQ(4, list_.GetItemCount());
    const struct {
        const char* text;
        int image;  // -1: not given
        LPARAM param;
    } expected[] = {{"with image", 5, 7}, {"plain", -1, 0}, {"with parameter", -1, 42}, {"past the end", -1, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Item item = ItemAt(i);
        EXPECT_EQ(expected[i].text, item.text);
        EXPECT_EQ(expected[i].param, item.param);
        // Rows marked -1 were inserted without an image, so whatever the control reports for them
        // is not compared.
        if (expected[i].image >= 0) {
            EXPECT_EQ(expected[i].image, item.image);
        }
    }
    EXPECT_TRUE(list_.DeleteAllItems());
    EXPECT_EQ(0, list_.GetItemCount());
}

TEST_F(ListView, SubItemsNeedTheirColumnAndReadBackCut) {
    ThreeColumns();
    ASSERT_EQ(0, list_.InsertItem(0, "Velmora Laser", 0));
    EXPECT_TRUE(list_.SetSubItem(0, 1, "VELMORA PCL"));
    EXPECT_TRUE(list_.SetSubItem(0, 2, "Local"));
    // Columns 0 to 2 exist, so sub-item 3 is refused; the next call fails because item 0 is the
    // only item.
    EXPECT_FALSE(list_.SetSubItem(0, 3, "no column"));
    EXPECT_FALSE(list_.SetSubItem(1, 1, "no item"));

    const struct {
        int subItem;
        const char* text;
    } cases[] = {{0, "Velmora Laser"}, {1, "VELMORA PCL"}, {2, "Local"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char text[64];
        // Filling with 'x' makes the string comparison prove that the call wrote the final zero
        // itself.
        std::memset(text, 'x', sizeof text);
        // The result counts characters without the final zero, for example 13 for "Velmora Laser".
        EXPECT_EQ(int(std::strlen(c.text)), list_.GetItemText(0, c.subItem, text, sizeof text));
        EXPECT_STREQ(c.text, text);
    }
    // A text longer than the buffer: Windows cuts it and ends it, Wine fills the buffer
    // without an end. Either way nothing lands past the buffer.
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    // Offers 4 of the 8 bytes. "VELMORA PCL" becomes "VEL" and a zero on Windows or "VELM" under
    // Wine, and bytes 4 to 7 must still be 'x'.
    list_.GetItemText(0, 1, cut, 4);
    // Compared by length because the buffer may have no final zero.
    EXPECT_EQ(0, std::memcmp(cut, "VEL", 3));
    EXPECT_EQ(RunningUnderWine() ? 'M' : '\0', cut[3]);
    EXPECT_EQ(std::string(4, 'x'), std::string(cut + 4, 4));

    // A sub-item is the column's text alone: the item itself is unchanged.
    EXPECT_EQ("Velmora Laser", Cell(0, 0));
    EXPECT_EQ("VELMORA PCL", Cell(0, 1));
}

TEST_F(ListView, StatesAreSetAndReadByMask) {
    // Using the current count as the position appends, so A, B and C become items 0, 1 and 2.
    for (const char* name : {"A", "B", "C"}) list_.InsertItem(list_.GetItemCount(), name, 0);
    EXPECT_EQ(0, list_.GetSelectedCount());
    EXPECT_TRUE(list_.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list_.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list_.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED));
    const struct {
        bool selected;
        UINT focused;
    } expected[] = {{false, LVIS_FOCUSED}, {true, 0}, {true, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].selected, list_.IsItemSelected(i));
        EXPECT_EQ(expected[i].focused, list_.GetItemState(i, LVIS_FOCUSED));
        // Only the bits of the mask come back.
        EXPECT_EQ(0u, list_.GetItemState(i, LVIS_CUT));
    }
    EXPECT_EQ(2, list_.GetSelectedCount());
    // A state outside the mask is left as it is.
    EXPECT_TRUE(list_.SetItemState(1, 0, LVIS_FOCUSED));
    EXPECT_TRUE(list_.IsItemSelected(1));
    EXPECT_TRUE(list_.SetItemState(1, 0, LVIS_SELECTED));
    EXPECT_FALSE(list_.IsItemSelected(1));
    EXPECT_EQ(1, list_.GetSelectedCount());
}

TEST_F(ListView, ImageListsAreReplacedAndTheOldOneReturned) {
    CImageList small(ImageList_Create(16, 16, ILC_COLOR, 1, 1));
    CImageList other(ImageList_Create(16, 16, ILC_COLOR, 1, 1));
    ASSERT_TRUE(small);
    ASSERT_TRUE(other);
    // Shared lists stay with their owners when the control goes.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    EXPECT_EQ(nullptr, list_.SetImageList(LVSIL_SMALL, small.Get()));
    EXPECT_EQ(small.Get(), list_.SetImageList(LVSIL_SMALL, other.Get()));
    // The normal and small slots are separate: this one is still empty, so the previous list is
    // null although the small slot has been filled twice.
    EXPECT_EQ(nullptr, list_.SetImageList(LVSIL_NORMAL, small.Get()));
    EXPECT_EQ(other.Get(), reinterpret_cast<HIMAGELIST>(SendMessageA(window_, LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
    EXPECT_EQ(small.Get(), reinterpret_cast<HIMAGELIST>(SendMessageA(window_, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)));
    // Done here because TearDown runs after small and other have gone out of scope; the control
    // thus goes while its lists still exist. Clearing window_ keeps TearDown from destroying it
    // again.
    DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace
