/*
 * Library files are written with `WriteLibrary` into the tab folders of the library dialog inside
 * a fresh directory. `PickLibraryRow` scripts that dialog's next run, and `pal.Button5Click` runs
 * it and loads the pick. The tests check the four pickers, the segment list, `WorkScheme`, the
 * sprite's colours and the caption. They also check that long lists scroll inside their boxes, and
 * how the dialog itself handles a pick, tabs and missing folders.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>

#include "tests/kromby/palette/pal_fixture.h"

using namespace fixture;

namespace {

// `EqualQuarters(3)` gives four segments, each 64 entries wide, with three matrices apiece. Each
// picker lists its entries as "[j]   lo~hi". Loading selects entry 0 in every picker and copies
// each first matrix into its segment, so the selection ends on segment 3, the last one applied.
// The caption becomes the fixed title plus the full file path.
TEST_F(PalFormTest, LoadingALibraryFillsPickersSegmentsAndAppliesEachFirstEntry) {
    const PalLibraryList lib = EqualQuarters(3);
    const std::string path = WriteLibrary(0, "quarters.wpal", SerializePalLibrary(lib));
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();

    EXPECT_EQ(state.PalLibrary, lib);
    EXPECT_EQ(Items(*pal.Pickers[0]),
              (std::vector<std::string>{"[0]   0~63", "[1]   0~63", "[2]   0~63"}));
    EXPECT_EQ(Items(*pal.Pickers[3]),
              (std::vector<std::string>{"[0]   192~255", "[1]   192~255", "[2]   192~255"}));
    EXPECT_EQ(Items(*pal.RadioGroup1),
              (std::vector<std::string>{"0~63", "64~127", "128~191", "192~255"}));
    EXPECT_EQ(pal.RadioGroup1->ItemIndex(), 3);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pal.Pickers[size_t(k)]->ItemIndex(), 0);
        EXPECT_EQ(pal.WorkScheme[size_t(k)],
                  (DyeSegment{64 * k, 64 * k + 63, lib[size_t(k)].Matrices[0]}));
    }
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed(pal.WorkScheme));
    EXPECT_EQ(pal.windowTitle().toStdString(), "神奇调色板 - " + path);

    // Another entry is applied through the sliders to its segment; the same one again does nothing.
    const int redraws = main.Redraws;
    // Entry 1 of picker 1 selects segment 1 and carries `Matrices[1]` in through the sliders. The
    // identical click that follows moves no slider, so `Redraws` stays put.
    pal.Pickers[1]->ClickItem(1);
    EXPECT_EQ(pal.RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(pal.WorkScheme[1].Matrix, lib[1].Matrices[1]);
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed(pal.WorkScheme));
    const int afterPick = main.Redraws;
    EXPECT_GT(afterPick, redraws);
    pal.Pickers[1]->ClickItem(1);
    EXPECT_EQ(main.Redraws, afterPick);

    // Shown again, the pickers list the same entries without their index; the caption stays.
    pal.close();
    pal.show();
    // After a close and a new show, the pickers relist their entries without the "[j]" prefix and
    // select nothing (-1).
    EXPECT_EQ(Items(*pal.Pickers[0]), (std::vector<std::string>{"0~63", "0~63", "0~63"}));
    EXPECT_EQ(pal.Pickers[0]->ItemIndex(), -1);
    EXPECT_EQ(pal.windowTitle().toStdString(), "神奇调色板 - " + path);
}

// Trace: a two-entry library is loaded, then cancelled, and the stored scheme is set to two
// segments before the next show. Picker 2 now points past segment 1, so its entry 1 dyes segment
// 1, the last one, and segment 0 stays neutral.
TEST_F(PalFormTest, APickerBeyondTheSegmentListDyesItsLastSegment) {
    const PalLibraryList lib = EqualQuarters(2);
    WriteLibrary(0, "q.wpal", SerializePalLibrary(lib));
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();
    pal.Button2Click();
    state.DyeScheme = {{0, 99, kIdentityMatrix}, {100, 255, kIdentityMatrix}};
    pal.show();  // two segments again, the library's four pickers stay
    ASSERT_EQ(pal.Pickers[2]->Count(), 2);
    pal.Pickers[2]->ClickItem(1);
    EXPECT_EQ(pal.RadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(pal.WorkScheme[1].Matrix, lib[2].Matrices[1]);
    EXPECT_EQ(pal.WorkScheme[0].Matrix, kIdentityMatrix);
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed(pal.WorkScheme));
}

// Six segments have one matrix each and a seventh has none. All seven enter `WorkScheme`, segment
// 5 still gets its first matrix, and segment 6 gets the identity. The selection stops at 3, so
// only the first four segments are dyed into the palette.
TEST_F(PalFormTest, OnlyTheFirstFourLibrarySegmentsGetPickersAndAreDyedByTheLoad) {
    PalLibraryList lib;
    for (int i = 0; i < 6; ++i)
        lib.push_back(
            PalLib{40 * i, 40 * i + 39, {{200, 0, 0, 0, 200, 0, 0, 0, uint32_t(200 + i)}}});
    lib.push_back(PalLib{240, 255, {}});  // no entries: the neutral matrix
    WriteLibrary(0, "six.wpal", SerializePalLibrary(lib));
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();

    ASSERT_EQ(pal.WorkScheme.size(), 7u);
    EXPECT_EQ(pal.RadioGroup1->ItemIndex(), 3);
    EXPECT_EQ(pal.WorkScheme[5].Matrix, lib[5].Matrices[0]);
    EXPECT_EQ(pal.WorkScheme[6].Matrix, kIdentityMatrix);
    const DyeSegmentList dyed(pal.WorkScheme.begin(), pal.WorkScheme.begin() + 4);
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed(dyed));
}

TEST_F(PalFormTest, ARefusedOrCancelledLibraryChangesNothing) {
    // The name prefixes order the rows: 0 is the good file, 1 has a wrong signature, and 2 lacks
    // its last four bytes.
    const std::string good = WriteLibrary(0, "a-good.wpal", SerializePalLibrary(EqualQuarters(2)));
    Bytes truncated = SerializePalLibrary(EqualQuarters(2));
    truncated.resize(truncated.size() - 4);
    WriteLibrary(0, "b-bad-magic.wpal", Bytes{'w', 'p', 'a', 'x', 0, 0, 0, 0});
    WriteLibrary(0, "c-truncated.wpal", truncated);
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();
    const DyeSegmentList work = pal.WorkScheme;
    const WasPalette colours = state.Sprite.GetPalette();

    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        dialogs.Errors.clear();
        PickLibraryRow(row);
        // Clicking the button itself, not calling its handler, also exercises the button's
        // connection to the load.
        pal.Button5->click();
        // Both bad files give the same message and must leave the library, the scheme, the
        // two-entry pickers, the caption and the colours from the good load.
        EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"这可不是有效的调色板配置文件哦！"});
        EXPECT_EQ(state.PalLibrary, EqualQuarters(2));
        EXPECT_EQ(pal.WorkScheme, work);
        EXPECT_EQ(pal.Pickers[0]->Count(), 2);
        EXPECT_EQ(pal.windowTitle().toStdString(), "神奇调色板 - " + good);
        EXPECT_EQ(state.Sprite.GetPalette(), colours);
    }
    // A cancelled library dialog loads nothing, so the work scheme stays as it was.
    dialogs.OnExecute = [this](QDialog&) { wpal.Cancel_ButtonClick(); };
    pal.Button5Click();
    EXPECT_EQ(pal.WorkScheme, work);
}

// A library with no segments leaves the list empty; a slider move then has nothing to dye, and OK
// stores an empty scheme.
TEST_F(PalFormTest, AnEmptyLibraryLeavesNoSegmentsAndOkStoresAnEmptyScheme) {
    WriteLibrary(0, "empty.wpal", SerializePalLibrary({}));
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();
    EXPECT_EQ(pal.RadioGroup1->Count(), 0);
    const int redraws = main.Redraws;
    Drag(1, 10);  // no segment selected: nothing to dye
    EXPECT_EQ(main.Redraws, redraws);
    pal.Button1Click();
    EXPECT_TRUE(state.DyeScheme.empty());
}

// The vertical scroll bar of a list box, or nullptr.
QScrollBar* VerticalBar(QWidget& box) {
    // Takes the first vertical bar among all descendants; nullptr makes `ExpectScrollsTo` fail its
    // assertion.
    for (QScrollBar* b : box.findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) return b;
    return nullptr;
}

// Rows that do not fit `box` hide below its visible ones until the user drags the box's own
// scroll bar, which must lie inside the box and clear of `covers` (controls laid over it); at the
// bar's end `last` is inside the box and visible.
void ExpectScrollsTo(QWidget& box, QWidget& last, const std::vector<QWidget*>& covers) {
    QScrollBar* bar = VerticalBar(box);
    ASSERT_NE(bar, nullptr);
    // At the top of the range the last row must be hidden, or the later check at the bottom proves
    // nothing.
    bar->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(last.visibleRegion().isEmpty());  // else the case shows nothing
    ASSERT_TRUE(bar->isVisible()) << "rows that do not fit need a scroll bar";
    // Mapped into the parent's coordinates because `geometry()` of the box and of the covering
    // controls is measured there.
    const QRect barRect(bar->mapTo(box.parentWidget(), QPoint(0, 0)), bar->size());
    EXPECT_TRUE(box.geometry().contains(barRect));
    for (const QWidget* c : covers) EXPECT_FALSE(c->geometry().intersects(barRect));

    // Scrolled to the end, the last row must be both visible and wholly inside the box's own
    // rectangle.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(last.visibleRegion().isEmpty());
    EXPECT_TRUE(box.rect().contains(QRect(last.mapTo(&box, QPoint(0, 0)), last.size())));
}

TEST_F(PalFormTest, EveryRowOfALongLibraryCanBeScrolledIntoItsBox) {
    PalLibraryList lib;
    // Sixteen segments, each 16 entries wide, with 24 identity entries apiece, give 16 rows in the
    // segment list and 24 in every picker, more than each box shows at once.
    for (int i = 0; i < 16; ++i) {
        lib.push_back(PalLib{16 * i, 16 * i + 15, {}});
        for (int j = 0; j < 24; ++j) lib.back().Matrices.push_back(kIdentityMatrix);
    }
    WriteLibrary(0, "long.wpal", SerializePalLibrary(lib));
    pal.show();
    PickLibraryRow(0);
    pal.Button5Click();
    QApplication::processEvents();

    // Finds the radio button whose text matches the last item, falling back to the last child
    // found if none does.
    auto lastRow = [](kui::TRadioGroup& box) {
        const QList<QRadioButton*> rows = box.findChildren<QRadioButton*>();
        EXPECT_EQ(rows.size(), box.Count());
        for (QRadioButton* row : rows)
            if (row->text() == box.Item(box.Count() - 1)) return row;
        return rows.back();
    };
    {
        SCOPED_TRACE("segment list");  // 16 rows below "分段"; LoadPP and 自定义 lie over it
        ExpectScrollsTo(*pal.RadioGroup1, *lastRow(*pal.RadioGroup1), {pal.Button5, pal.Button6});
    }
    for (kui::TRadioGroup* picker : pal.Pickers) {
        SCOPED_TRACE(picker->objectName().toStdString());
        ExpectScrollsTo(*picker, *lastRow(*picker), {});
    }
}

TEST_F(PalFormTest, EveryFileOfAFullLibraryFolderCanBeScrolledIntoTheList) {
    // Thirty empty libraries named lib100 to lib129; the three-digit suffixes keep name order
    // equal to number order, so row 29 is lib129.
    for (int i = 0; i < 30; ++i)
        WriteLibrary(0, "lib" + std::to_string(100 + i) + ".wpal", SerializePalLibrary({}));
    dialogs.OnExecute = [this](QDialog&) {
        QListWidget& list = *wpal.FileListBox1;
        ASSERT_EQ(list.count(), 30);
        // The list must lie inside the dialog, and after scrolling to the end item 29 must lie
        // inside the viewport.
        EXPECT_TRUE(wpal.rect().contains(list.geometry()));
        QApplication::processEvents();
        QScrollBar* bar = list.verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(list.item(29))));
        list.setCurrentRow(29);  // the user clicks it
        wpal.Ok_ButtonClick();
    };
    EXPECT_TRUE(wpal.Execute());
    EXPECT_EQ(kd::PathFromUtf8(wpal.GetSelectedFile()).filename(), "lib129.wpal");
}

// Uses the same fixture; only the suite name differs, for the library dialog's own tests.
class WpalDialogTest : public PalFormTest {};

// Run 1: OK without a pick shows a hint, the dialog stays open and Cancel makes `Execute` false.
// Run 2: only the .wpal file is listed; switching to tab 1 shows two.wpal with no current row, yet
// OK returns the file picked on tab 0. Run 3: OK at once returns that file again.
TEST_F(WpalDialogTest, OkNeedsAPickAndAPickSurvivesTabsAndReopening) {
    const std::string first = WriteLibrary(0, "one.wpal", SerializePalLibrary(EqualQuarters(1)));
    WriteLibrary(0, "notes.txt", Bytes{1});
    WriteLibrary(1, "two.wpal", SerializePalLibrary(EqualQuarters(1)));

    dialogs.OnExecute = [this](QDialog&) {
        wpal.Ok_ButtonClick();  // nothing picked yet: a hint, the dialog stays
        EXPECT_TRUE(wpal.isVisible());
        wpal.Cancel_ButtonClick();
    };
    EXPECT_FALSE(wpal.Execute());
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"请先选择你需要的配置文件！"});

    dialogs.OnExecute = [this](QDialog&) {
        ASSERT_EQ(wpal.FileListBox1->count(), 1);  // only the library files
        wpal.FileListBox1->setCurrentRow(0);
        wpal.TabControl1->setCurrentIndex(1);
        EXPECT_EQ(wpal.FileListBox1->item(0)->text(), "two.wpal");
        EXPECT_EQ(wpal.FileListBox1->currentRow(), -1);
        wpal.Ok_ButtonClick();
    };
    EXPECT_TRUE(wpal.Execute());
    EXPECT_EQ(wpal.GetSelectedFile(), first);
    EXPECT_EQ(wpal.Label1->text(), "one.wpal");

    dialogs.OnExecute = [this](QDialog&) { wpal.Ok_ButtonClick(); };
    EXPECT_TRUE(wpal.Execute());  // reopened on the same tab: OK at once returns the same file
    EXPECT_EQ(wpal.GetSelectedFile(), first);
}

// The pick is resolved by its row, so redecorating the line's text still yields b.wpal, and
// `Label1` shows the plain file name.
TEST_F(WpalDialogTest, APickNamesTheListedFileWhateverItsLineShows) {
    WriteLibrary(0, "a.wpal", SerializePalLibrary(EqualQuarters(1)));
    const std::string second = WriteLibrary(0, "b.wpal", SerializePalLibrary(EqualQuarters(1)));
    dialogs.OnExecute = [this](QDialog&) {
        ASSERT_EQ(wpal.FileListBox1->count(), 2);
        wpal.FileListBox1->item(1)->setText("冰与火 (b)");  // a line decorated for display
        wpal.FileListBox1->setCurrentRow(1);
        wpal.Ok_ButtonClick();
    };
    EXPECT_TRUE(wpal.Execute());
    EXPECT_EQ(wpal.GetSelectedFile(), second);
    EXPECT_EQ(wpal.Label1->text(), "b.wpal");
}

// Only tab 0's folder is created here. Switching to tab 1 reports one error naming the missing
// folder, and the list keeps tab 0's single line.
TEST_F(WpalDialogTest, AMissingFolderIsReportedAndTheListKeepsItsLines) {
    WriteLibrary(0, "one.wpal", SerializePalLibrary(EqualQuarters(1)));
    dialogs.OnExecute = [this](QDialog&) {
        EXPECT_TRUE(dialogs.Errors.empty());
        wpal.TabControl1->setCurrentIndex(1);  // 大话调色板 does not exist
        EXPECT_EQ(wpal.FileListBox1->count(), 1);
        wpal.Cancel_ButtonClick();
    };
    EXPECT_FALSE(wpal.Execute());
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_NE(dialogs.Errors[0].find("大话调色板"), std::string::npos);

    dialogs.Errors.clear();
    // With no script the run confirms nothing and returns false; opening again on the missing
    // folder's tab reports the error once more.
    dialogs.OnExecute = nullptr;
    EXPECT_FALSE(wpal.Execute());  // still opens on the missing folder's tab
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

}  // namespace
