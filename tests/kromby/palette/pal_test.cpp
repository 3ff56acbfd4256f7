/*
 * Each test shows the palette window on the fixture's small sprite, drives its sliders, edits,
 * segment list and buttons, and compares the sprite's colours with `Dyed`. `CountingMainView`
 * counts redraws and re-enables. The tests fix which actions write the stored scheme, which
 * restore the colours saved at show, and how typed numbers are parsed and clamped.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "tests/kromby/palette/pal_fixture.h"

using namespace fixture;

namespace {

// First and ninth weights off the neutral 256, so showing this segment must move exactly three
// sliders.
const DyeMatrix kWarm{300, 0, 0, 0, 256, 0, 0, 0, 200};

TEST_F(PalFormTest, ShowCopiesTheSchemeAndPutsSegmentZeroOnTheSliders) {
    state.DyeScheme = {{0, 99, kWarm}, {100, 255, kIdentityMatrix}};
    const WasPalette before = state.Sprite.GetPalette();
    pal.show();

    // With no library loaded the caption ends in "默认"; the window remembers the file name and the
    // colours to put back on close.
    EXPECT_EQ(pal.windowTitle().toStdString(), "神奇调色板 - 默认");
    EXPECT_EQ(pal.LastFileName(), "hero.was");
    EXPECT_TRUE(pal.RestoreOnClose());
    EXPECT_EQ(pal.SavedPalette(), before);
    EXPECT_EQ(pal.WorkScheme, state.DyeScheme);
    EXPECT_EQ(Items(*pal.RadioGroup1), (std::vector<std::string>{"0~99", "100~255"}));
    EXPECT_EQ(pal.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(Sliders(), (std::array<int, 9>{300, 0, 0, 0, 256, 0, 0, 0, 200}));
    EXPECT_EQ(EditTexts(),
              (std::vector<std::string>{"300", "0", "0", "0", "256", "0", "0", "0", "200"}));
    // The sliders started at 0: the three that moved re-dyed segment 0, once each.
    EXPECT_EQ(main.Redraws, 3);
    // Only segment 0 is dyed, because only its sliders moved during the show.
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed({{0, 99, kWarm}}));
}

// An empty stored scheme is shown as the default segment while the stored scheme stays empty,
// until Apply writes it.
TEST_F(PalFormTest, AnEmptySchemeShowsTheNeutralSegmentButStaysEmpty) {
    state.DyeScheme.clear();
    pal.show();
    EXPECT_EQ(Items(*pal.RadioGroup1), std::vector<std::string>{"0~255"});
    EXPECT_EQ(pal.WorkScheme, DefaultScheme());
    EXPECT_TRUE(state.DyeScheme.empty());
    pal.Button3Click();  // Apply stores it
    EXPECT_EQ(state.DyeScheme, DefaultScheme());
}

TEST_F(PalFormTest, EachSliderMoveRedyesTheSelectedSegmentOnly) {
    state.DyeScheme = {{0, 99, kIdentityMatrix}, {100, 255, kIdentityMatrix}};
    pal.show();
    const int redraws = main.Redraws;
    // Selecting a segment with the same matrix moves no slider, so nothing is re-dyed and the
    // colours are still the file's.
    pal.RadioGroup1->ClickItem(1);  // same matrix: no slider moves, nothing re-dyed
    EXPECT_EQ(main.Redraws, redraws);
    EXPECT_EQ(state.Sprite.GetPalette(), state.Sprite.FilePalette());

    // Slider 2 sets weight 1 to 100 and slider 9 sets weight 8 to 512, one redraw each, giving
    // `m`, which is applied to segment 1 only.
    Drag(2, 100);
    Drag(9, 512);
    EXPECT_EQ(main.Redraws, redraws + 2);
    const DyeMatrix m{256, 100, 0, 0, 256, 0, 0, 0, 512};
    EXPECT_EQ(pal.WorkScheme[1].Matrix, m);
    EXPECT_EQ(pal.WorkScheme[0].Matrix, kIdentityMatrix);
    EXPECT_EQ(pal.Edits[1]->text(), "100");
    EXPECT_EQ(state.Sprite.GetPalette(), Dyed({{100, 255, m}}));
    EXPECT_EQ(state.DyeScheme[1].Matrix, kIdentityMatrix);  // only OK or Apply write the scheme
}

TEST_F(PalFormTest, OkApplyCancelAndTheCloseBoxDecideWhichColoursStay) {
    const DyeMatrix first{256, 0, 0, 0, 400, 0, 0, 0, 256}, second{256, 0, 0, 0, 400, 0, 0, 0, 100};
    const WasPalette original = state.Sprite.GetPalette();
    const WasPalette dyedFirst = Dyed({{0, 255, first}}), dyedSecond = Dyed({{0, 255, second}});
    struct Row {
        const char* Name;
        std::function<void()> Finish;
        WasPalette Colours;
        DyeSegmentList Scheme;
    };
    // Drag(5, 400) produces `first` and Drag(9, 100) produces `second`. Cancel and the close box
    // restore the original colours. OK keeps and stores `second`. Apply stores `second`, so the
    // later cancel rolls back only to what was applied. Every ending re-enables the palette
    // command once.
    const std::vector<Row> rows{
        {"cancel", [&] { pal.Button2Click(); }, original, DefaultScheme()},
        {"close box", [&] { pal.close(); }, original, DefaultScheme()},
        {"ok", [&] { pal.Button1Click(); }, dyedSecond, {{0, 255, second}}},
        {"apply then cancel",
         [&] {
             pal.Button3Click();
             Drag(9, 256);
             pal.Button2Click();
         },
         dyedSecond,
         {{0, 255, second}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row starts from the file palette and the default scheme so earlier rows cannot leak
        // into it.
        state.Sprite.ResetPalette();
        state.DyeScheme = DefaultScheme();
        const int enables = main.Enables;
        pal.show();
        Drag(5, 400);
        EXPECT_EQ(state.Sprite.GetPalette(), dyedFirst);
        Drag(9, 100);
        row.Finish();
        EXPECT_FALSE(pal.isVisible());
        EXPECT_EQ(state.Sprite.GetPalette(), row.Colours);
        EXPECT_EQ(state.DyeScheme, row.Scheme);
        EXPECT_EQ(main.Enables, enables + 1);
    }
}

TEST_F(PalFormTest, AnotherSpriteOpenedMeanwhileGetsItsFilePaletteWhateverCloses) {
    // When another sprite is loaded mid-session, both OK and Cancel leave it with its file
    // palette. OK still stores the last dragged weight, 40; Cancel keeps 256.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        state.DyeScheme = DefaultScheme();
        state.Sprite.LoadFromMemory(SmallSprite(), "hero.was");
        pal.show();
        Drag(1, 20);
        state.Sprite.LoadFromMemory(SmallSprite(), "other.was");
        Drag(1, 40);  // the live preview goes on dyeing the new sprite
        ok ? pal.Button1Click() : pal.Button2Click();
        EXPECT_EQ(state.Sprite.GetPalette(), state.Sprite.FilePalette());
        EXPECT_EQ(state.DyeScheme[0].Matrix[0], ok ? 40u : 256u);
    }
    // The sprite closed while the window was open: still reset, still re-enabled.
    pal.show();
    state.Sprite.Close();
    const int enables = main.Enables;
    pal.close();
    EXPECT_EQ(main.Enables, enables + 1);
}

TEST_F(PalFormTest, TypedValuesAreConvertedClampedAndOnlyEnterActs) {
    pal.show();
    struct Row {
        const char* Typed;
        int Slider;
        const char* EditAfter;
        const char* Error;
    };
    // 600 clamps to 512 on both the slider and the edit. 700 then moves nothing, so the typed text
    // stays. -5 clamps to 0. Leading spaces, a plus and "$1F" give hex 1F = 31, and "0x100" gives
    // 256. Text with trailing junk, a trailing space or nothing leaves the slider at 256 and shows
    // one error.
    const std::vector<Row> rows{
        {"600", 512, "512", ""},
        {"700", 512, "700", ""},  // the slider does not move: the typed text stays
        {"-5", 0, "0", ""},
        {"  +$1F", 31, "31", ""},
        {"0x100", 256, "256", ""},
        {"12a", 256, "12a", "'12a' is not a valid integer value"},
        {"12 ", 256, "12 ", "'12 ' is not a valid integer value"},
        {"", 256, "", "'' is not a valid integer value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Typed);
        dialogs.Errors.clear();
        pal.Edits[0]->setText(row.Typed);
        // A non-Enter key is sent first to show that only `returnPressed` applies the text.
        pal.Edit1KeyPress('a');  // any other key does nothing
        emit pal.Edits[0]->returnPressed();
        EXPECT_EQ(pal.TrackBars[0]->value(), row.Slider);
        EXPECT_EQ(pal.Edits[0]->text().toStdString(), row.EditAfter);
        EXPECT_EQ(pal.WorkScheme[0].Matrix[0], uint32_t(row.Slider));
        EXPECT_EQ(dialogs.Errors,
                  *row.Error ? std::vector<std::string>{row.Error} : std::vector<std::string>{});
    }
}

// Traced: 600 is clamped to 512 on slider 1, and since that slider moved from 256 it writes 512
// back. Weight 2, 0x80000000, leaves slider 3 at 0 where it already stood, so the stored value
// survives and its edit shows it in decimal.
TEST_F(PalFormTest, StoredWeightsOutsideTheSliderRangeAreShownAsStoredUntilASliderMoves) {
    state.DyeScheme = {{0, 127, kIdentityMatrix},
                       {128, 255, {600, 0, 0x80000000u, 0, 256, 0, 0, 0, 256}}};
    pal.show();
    pal.RadioGroup1->ClickItem(1);
    EXPECT_EQ(Sliders()[0], 512);
    EXPECT_EQ(Sliders()[2], 0);
    // Slider 1 moved (256 -> 512) and stored its position; slider 3 stayed at 0 and did not.
    EXPECT_EQ(pal.WorkScheme[1].Matrix[0], 512u);
    EXPECT_EQ(pal.WorkScheme[1].Matrix[2], 0x80000000u);
    EXPECT_EQ(pal.Edits[0]->text(), "512");
    EXPECT_EQ(pal.Edits[2]->text(), "2147483648");
}

// The first slider move already fails on the -1 range. That one error ends the show's selection,
// so the other sliders, the pickers and any redraw are never reached.
TEST_F(PalFormTest, AnErrorInsideASelectionEndsTheWholeSelection) {
    // Files refuse such a range; the window must still survive one reaching it.
    state.DyeScheme = {{-1, 10, {300, 0, 0, 0, 300, 0, 0, 0, 300}}};
    state.PalLibrary = EqualQuarters(1);
    pal.show();
    EXPECT_TRUE(pal.isVisible());
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"只有0~255号调色板是可用的!"});
    EXPECT_EQ(Sliders(),
              (std::array<int, 9>{300, 0, 0, 0, 0, 0, 0, 0, 0}));  // the rest never moved
    EXPECT_EQ(pal.WorkScheme[0].Matrix[0], 300u);
    EXPECT_EQ(pal.Pickers[0]->Count(), 0);  // the steps after the selection were skipped
    EXPECT_EQ(state.Sprite.GetPalette(), state.Sprite.FilePalette());
    EXPECT_EQ(main.Redraws, 0);
}

// The toggle changes the width by exactly the difference between the two constants, and narrow
// mode outlasts a close and a new show.
TEST_F(PalFormTest, NarrowAndWideToggleAndSurviveAClose) {
    pal.show();
    const int wide = pal.width();
    pal.Button4->click();
    EXPECT_EQ(pal.Button4->text(), ">>");
    EXPECT_EQ(wide - pal.width(), TPalForm::kWideWidth - TPalForm::kNarrowWidth);
    pal.close();
    pal.show();
    EXPECT_EQ(pal.Button4->text(), ">>");
    pal.Button4Click();
    EXPECT_EQ(pal.Button4->text(), "<<");
    EXPECT_EQ(pal.width(), wide);
}

// The toggle follows `Wide()`, so any caption, translated or belonging to the other state, still
// switches to the opposite width and resets the caption to match.
TEST_F(PalFormTest, NarrowAndWideFollowTheWindowsStateWhateverTheCaptionReads) {
    pal.show();
    const int wide = pal.width();
    // A translated caption reads neither "<<" nor ">>"; the button still offers the other width.
    pal.Button4->setText("Narrower");
    pal.Button4Click();
    EXPECT_FALSE(pal.Wide());
    EXPECT_EQ(wide - pal.width(), TPalForm::kWideWidth - TPalForm::kNarrowWidth);
    EXPECT_EQ(pal.Button4->text(), ">>");
    pal.Button4->setText("<<");  // the caption of the other state: it must not decide either
    pal.Button4Click();
    EXPECT_TRUE(pal.Wide());
    EXPECT_EQ(pal.width(), wide);
    EXPECT_EQ(pal.Button4->text(), "<<");
}

}  // namespace
