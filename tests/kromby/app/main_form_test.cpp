/*
 * Drives the application's main window through a fixture that builds the whole app with scripted
 * dialogs, a temporary folder and optional command-line arguments. Each test writes sprite files
 * made in memory by AnimatedSprite into the folder. It then triggers menu and toolbar actions, or
 * calls their click handlers directly. Results are checked in four places: the shared document
 * state in app->State, the three status panel texts, pixels of the rendered view surface, and what
 * the scripted dialogs recorded (errors, infos, questions, filters, executed dialogs and opened
 * addresses). Start must run before Main, because Main dereferences the app.
 */
#include "kromby/app/main_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <filesystem>

#include "kd/file_io.h"
#include "kromby/app/about.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/view_render.h"
#include "kromby/palette/input.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/wdialog.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/kromby/ui/gui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace fixture;

namespace {

// Passed as both hot spot coordinates to Frame::Encode, so the preview-centring arithmetic in the
// view test depends on it.
constexpr int kKey = 2;  // every fixture frame is 4 x 4 with its hot spot at (2, 2)

// `directions` x `frames` frames, each a solid square of palette index 10 + its frame index.
Bytes AnimatedSprite(int directions, int frames) {
    // Frames are pushed direction by direction, so with 2 directions of 3 frames, direction 0 uses
    // indices 10 to 12 and direction 1 uses 13 to 15; the timer test relies on that order.
    Sprite s;
    s.Header.Directions = uint16_t(directions);
    s.Header.FramesPerDirection = uint16_t(frames);
    s.Palette = DistinctPalette();
    for (int i = 0; i < directions * frames; ++i) {
        // Sixteen pixels fill the whole 4 x 4 frame, so any pixel inside it shows the frame's
        // single palette index.
        const std::vector<WasPixel> px(16, Px(32, 10 + i));
        s.Frames.push_back(Frame::Encode(kKey, kKey, 4, 4, px));
    }
    return s.Build();
}

// How the view shows palette entry `e` (5 and 6-bit channels widened without low bits).
Bgr Shown(uint16_t e) {
    // The low 5 bits become blue, the next 6 green and the top 5 red, each shifted up with zero
    // low bits; for example 0xFFFF shows as blue 248, green 252, red 248, not pure white.
    return Bgr{uint8_t((e & 31) * 8), uint8_t(((e >> 5) & 63) * 4), uint8_t((e >> 11) * 8)};
}

Bgr PixelAt(const QImage& image, int x, int y) {
    // Reads three bytes per pixel, so the surface is taken to be a packed 24-bit image whose bytes
    // run blue, green, red.
    const uchar* p = image.constScanLine(y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
}

// Holds everything an app instance needs; the member order decides construction and destruction
// order.
class MainFormTest : public QtTest {
  protected:
    // Reassigning the pointer destroys any earlier app first, which lets a test loop over several
    // fresh starts with different arguments.
    void Start(std::vector<std::string> arguments = {}) {
        app = std::make_unique<KrombyApp>(dialogs, dir.Path(), std::move(arguments));
    }
    TMainForm& Main() { return *app->MainForm; }
    // Returns the full path inside the temporary folder so callers can queue it as a dialog answer
    // or check the file later.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir / name;
        kd::WriteWholeFile(kd::PathFromUtf8(path), bytes);
        return path;
    }
    Bytes Read(const std::string& path) { return kd::ReadWholeFile(kd::PathFromUtf8(path)); }
    // Queues the path as the open dialog's only answer and calls the menu handler directly,
    // bypassing the action.
    std::string OpenNew(const std::string& name, const Bytes& bytes) {
        const std::string path = Write(name, bytes);
        dialogs.OpenAnswers = {path};
        Main().O1Click();
        return path;
    }
    std::vector<std::string> PanelTexts() {
        std::vector<std::string> v;
        // Panel 0 shows the file name, panel 1 the sprite count and panel 2 the frame count, as
        // the expectations below show.
        for (int i = 0; i < 3; ++i) v.push_back(Main().Panels[size_t(i)]->text().toStdString());
        return v;
    }
    // True only when every action in LoadedStateControls matches the wanted state; an empty list
    // counts as a match.
    bool ControlsEnabled(bool enabled) {
        for (QAction* a : Main().LoadedStateControls())
            if (a->isEnabled() != enabled) return false;
        return true;
    }

    // Declared first so it is built before the app and destroyed after it.
    const OwnSettings settings;  // the window remembers its view between runs
    TempDir dir;
    ScriptedDialogs dialogs;
    // Declared last so the app is destroyed before the dialogs it was given and the folder its
    // files live in.
    std::unique_ptr<KrombyApp> app;
};

TEST_F(MainFormTest, StartsEmptyWithTheDesignedMenusAndToolbar) {
    Start();
    TMainForm& m = Main();
    EXPECT_EQ(m.windowTitle().toStdString(), "Kromby 2.0 正式版");
    struct Row {
        QAction* Action;
        const char* Text;
        const char* Shortcut;
        bool Enabled, Icon;
    };
    // The Enabled column shows that saving, exporting, scheme files, closing and the palette
    // commands stay off until a sprite is loaded.
    const std::vector<Row> rows{
        {m.O1, "打开(&O)", "Ctrl+O", true, true},
        {m.S1, "保存(&S)", "Ctrl+S", false, true},
        {m.N2, "另存为(&A)...", "", false, true},
        {m.GA1, "导出提示开", "", true, false},
        {m.N1111, "导出TGA组 ...", "", false, false},
        {m.ExportAs1, "导出为 ...", "", false, false},
        {m.N4, "导入配色方案", "", false, false},
        {m.N5, "保存配色方案", "", false, false},
        {m.N7, "关闭文件", "", false, false},
        {m.X1, "退出程序(&X)", "", true, false},
        {m.N1, "深色背景(&D)", "", true, false},
        {m.P1, "神奇调色板(&P)", "", false, true},
        {m.T1, "使用教程(&T)", "", true, true},
        {m.Blog1, "Tovik的Blog(&E)", "", true, true},
        {m.Kromby201, "关于 Kromby2.0 正式版(&A) ...", "", true, true},
        {m.ToolButton2, "打开", "", true, true},
        {m.ToolButton3, "另存为", "", false, true},
        {m.ToolButton9, "梦幻调色板", "", false, true},
        {m.ToolButton13, "关于", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(row.Action->text().toStdString(), row.Text);
        EXPECT_EQ(row.Action->shortcut().toString().toStdString(), row.Shortcut);
        EXPECT_EQ(row.Action->isEnabled(), row.Enabled);
        // A null icon means the action has no image, so the Icon column is compared against the
        // negation.
        EXPECT_EQ(!row.Action->icon().isNull(), row.Icon);
    }
    EXPECT_EQ(m.ToolButton9->toolTip().toStdString(), "梦幻调色板");
    EXPECT_TRUE(m.GA1->isChecked());
    EXPECT_FALSE(m.N1->isChecked());
    EXPECT_EQ(PanelTexts(), (std::vector<std::string>{"", "", ""}));
    // The playback timer already runs at 100 ms with nothing loaded; only a failed load or closing
    // the file stops it.
    EXPECT_TRUE(m.Timer1->isActive());
    EXPECT_EQ(m.Timer1->interval(), 100);
    EXPECT_EQ(m.ViewSurface().size(), QSize(640, 480));
}

TEST_F(MainFormTest, FiveWindowsWithTheirCaptionsSizesPositionsAndFrames) {
    Start();
    // The remaining client height below the menu bar must be 475; the MainForm row then reuses the
    // window's own height rather than repeating that sum.
    ASSERT_EQ(app->MainForm->height() - app->MainForm->menuBar()->sizeHint().height(), 475);
    struct Row {
        QWidget* Window;
        const char* Name;
        const char* Caption;
        QSize Client;
        QPoint Position;
        bool OnTop, Fixed;
    };
    const std::vector<Row> rows{
        {app->MainForm, "MainForm", "Kromby 2.0 正式版", QSize(758, app->MainForm->height()),
         QPoint(203, 124), false, false},
        {app->PalForm, "PalForm", "神奇调色板", QSize(919, 241), QPoint(73, 344), true, true},
        {app->InputForm, "InputForm", "自定义分段", QSize(274, 215), QPoint(472, 324), true, true},
        {app->AboutForm, "AboutForm", "关于 Kromby2.0 正式版", QSize(401, 129), QPoint(332, 359),
         false, true},
        {app->WpalDialog, "WpalDialog", "神奇调色板", QSize(424, 282), QPoint(369, 370), false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Window->objectName().toStdString(), row.Name);
        EXPECT_EQ(row.Window->windowTitle().toStdString(), row.Caption);
        EXPECT_EQ(row.Window->size(), row.Client);
        EXPECT_EQ(row.Window->pos(), row.Position);
        EXPECT_EQ(row.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), row.OnTop);
        // A window counts as fixed when its minimum and maximum sizes are equal, which means it
        // cannot be resized.
        EXPECT_EQ(row.Window->minimumSize() == row.Window->maximumSize(), row.Fixed);
        EXPECT_FALSE(row.Window->isVisible());  // nothing shows before the main window does
    }
}

TEST_F(MainFormTest, EveryEntryPointOpensOnlyTheFirstFileAndEnablesTheLoadedControls) {
    struct Row {
        const char* Name;
        std::function<void(TMainForm&, const std::string&, const std::string&)> Open;
        std::vector<std::string> Arguments;
    };
    // Both files exist, so any entry point that handed over both would show the second file's
    // counts and fail the panel check.
    const std::string hero = Write("hero.was", AnimatedSprite(2, 3));
    const std::string other = Write("other.was", AnimatedSprite(1, 1));
    const std::vector<Row> rows{
        {"menu",
         [&](TMainForm& m, auto& a, auto&) {
             dialogs.OpenAnswers = {a};
             m.O1->trigger();
         },
         {}},
        {"toolbar",
         [&](TMainForm& m, auto& a, auto&) {
             dialogs.OpenAnswers = {a};
             m.ToolButton2->trigger();
         },
         {}},
        {"drop",
         [&](TMainForm& m, auto& a, auto& b) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                           QUrl::fromLocalFile(QString::fromStdString(b))});
             // A drop reaches the widget that accepted the drag's entry.
             QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                                   Qt::NoModifier);
             QApplication::sendEvent(&m, &enter);
             // An ASSERT inside the lambda only returns from the lambda, so a refused drag ends
             // this row's open while the row's checks still run and report.
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                             Qt::NoModifier);
             QApplication::sendEvent(&m, &drop);
         },
         {}},
        {"command line", [&](TMainForm& m, auto&, auto&) { m.show(); }, {hero, other}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Start(row.Arguments);
        // A non-default scheme is set before opening, to prove that a successful open resets it to
        // DefaultScheme.
        app->State.DyeScheme = {{5, 6, kIdentityMatrix}};
        row.Open(Main(), hero, other);
        EXPECT_TRUE(dialogs.Errors.empty());
        EXPECT_EQ(app->State.Sprite.FileName(), hero);
        EXPECT_TRUE(ControlsEnabled(true));
        EXPECT_EQ(PanelTexts(), (std::vector<std::string>{hero, "精灵数: 2", "帧数: 3"}));
        EXPECT_EQ(app->State.DyeScheme, DefaultScheme());
        // No timer tick has happened since the open, so no frame has been chosen yet.
        EXPECT_EQ(Main().CurrentFrame(), -1);
        EXPECT_TRUE(Main().Timer1->isActive());
        // Closed before the next Start replaces the app.
        Main().close();
    }
}

TEST_F(MainFormTest, AFailedOpenShowsTheErrorAndTheWindowFollowsTheDocument) {
    Start();
    const std::string hero = OpenNew("hero.was", AnimatedSprite(2, 3));
    // One tick moves the current frame to 0; the failed open below must keep that frame.
    Main().Timer1Timer();
    const DyeSegmentList scheme{{0, 9, kIdentityMatrix}};
    app->State.DyeScheme = scheme;

    // Unreadable: the old sprite keeps playing with its scheme and frame.
    dialogs.OpenAnswers = {dir / "missing.was"};
    Main().O1->trigger();
    // The error text has to name the file that could not be read.
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_NE(dialogs.Errors[0].find("missing.was"), std::string::npos);
    EXPECT_EQ(app->State.Sprite.FileName(), hero);
    EXPECT_EQ(PanelTexts(), (std::vector<std::string>{hero, "精灵数: 2", "帧数: 3"}));
    EXPECT_EQ(app->State.DyeScheme, scheme);
    EXPECT_EQ(Main().CurrentFrame(), 0);
    EXPECT_TRUE(Main().Timer1->isActive());
    EXPECT_TRUE(ControlsEnabled(true));

    // Cancelled: nothing at all.
    Main().O1->trigger();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(Main().Timer1->isActive());

    // Read but invalid: the empty state.
    dialogs.OpenAnswers = {Write("bad.was", Bytes{'X', 'P', 0, 0})};
    Main().O1->trigger();
    EXPECT_EQ(dialogs.Errors.back(), "错误的文件标识！");
    EXPECT_FALSE(app->State.Sprite.Loaded());
    EXPECT_EQ(PanelTexts(), (std::vector<std::string>{"", "精灵数: 0", "帧数: 0"}));
    // The timer stops only in the empty state. After the unreadable file above it kept running.
    EXPECT_FALSE(Main().Timer1->isActive());
    EXPECT_TRUE(ControlsEnabled(false));
}

TEST_F(MainFormTest, ABadCommandLineFileIsReportedAndTheWindowStillShows) {
    // Only the first argument is used. The missing file yields exactly one error and the second
    // argument is never looked at.
    Start({dir / "nothing-here.was", "ignored"});
    Main().show();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(ControlsEnabled(false));
}

TEST_F(MainFormTest, TheTimerPlaysEveryDirectionInStepAndWraps) {
    Start();
    OpenNew("hero.was", AnimatedSprite(2, 3));
    const WasPalette pal = DistinctPalette();
    // Reads the pixel at the slot where direction d is drawn on the view surface.
    auto slotColour = [&](int d) {
        const auto [x, y] = DirectionSlots[size_t(d)];
        return PixelAt(Main().ViewSurface(), x, y);
    };
    // Before the first tick the view can be redrawn (the palette window does): frame 0 shows.
    Main().RedrawView();
    EXPECT_EQ(slotColour(0), Shown(pal[10]));
    EXPECT_EQ(slotColour(1), Shown(pal[13]));
    // Each tick advances all directions together; with 3 frames per direction the fourth tick
    // wraps back to 0.
    for (int expected : {0, 1, 2, 0}) {
        Main().Timer1Timer();
        EXPECT_EQ(Main().CurrentFrame(), expected);
        EXPECT_EQ(slotColour(0), Shown(pal[size_t(10 + expected)]));
        EXPECT_EQ(slotColour(1), Shown(pal[size_t(13 + expected)]));
    }
}

TEST_F(MainFormTest, TheViewDrawsCheckerboardPreviewCrossAndSlotMarkers) {
    Start();
    auto at = [&](int x, int y) { return PixelAt(Main().ViewSurface(), x, y); };
    // Squares are 16 pixels wide, so moving 16 in x flips the shade and moving 16 in both x and y
    // restores it.
    const Bgr light0 = CheckerColour(false, false), light1 = CheckerColour(false, true);
    const Bgr blue{255, 0, 0}, green{0, 255, 0}, red{0, 0, 255};
    EXPECT_EQ(at(300, 40), light0);
    EXPECT_EQ(at(300 + 16, 40), light1);
    EXPECT_EQ(at(300 + 16, 40 + 16), light0);
    // These three points lie on the blue edges of the 256-pixel preview box.
    EXPECT_EQ(at(100, 0), blue);
    EXPECT_EQ(at(255, 100), blue);
    EXPECT_EQ(at(0, 255), blue);
    // The handler and the action both toggle: the first call turns the dark background on, the
    // trigger turns it off again.
    Main().N1Click();
    EXPECT_TRUE(Main().N1->isChecked());
    EXPECT_EQ(at(300, 40), CheckerColour(true, false));
    Main().N1->trigger();
    EXPECT_FALSE(Main().DarkBackground());

    // Nine directions of one frame each, more than the eight slots, so each slot shows palette
    // index 10 + d.
    OpenNew("nine.was", AnimatedSprite(9, 1));
    Main().Timer1Timer();
    // Frame 0 is centred in the preview: hot spot at 128 - 4 / 2 + 2 = 128.
    EXPECT_EQ(at(126, 126), Shown(DistinctPalette()[10]));
    // The green horizontal arm spans 123 to 132, five pixels left of the hot spot and four to the
    // right.
    EXPECT_EQ(at(128 - 5, 128), green);
    EXPECT_EQ(at(128 + 4, 128), green);
    EXPECT_NE(at(128 + 5, 128), green);  // a line stops short of its end point
    EXPECT_NE(at(128, 128 + 5), green);
    for (int d = 0; d < 8; ++d) {
        const auto [x, y] = DirectionSlots[size_t(d)];
        // Each occupied slot has a red marker 32 pixels left of and 16 pixels above its position.
        EXPECT_EQ(at(x - 32, y - 16), red);
        EXPECT_EQ(at(x, y), Shown(DistinctPalette()[size_t(10 + d)]));
    }
}

TEST_F(MainFormTest, OnlyTheSpritesOwnDirectionsGetASlotUpToEight) {
    Start();
    const Bgr red{0, 0, 255};
    for (int directions : {2, 9}) {
        SCOPED_TRACE(directions);
        OpenNew("d" + std::to_string(directions) + ".was", AnimatedSprite(directions, 1));
        Main().Timer1Timer();
        for (int d = 0; d < 8; ++d) {
            const auto [x, y] = DirectionSlots[size_t(d)];
            const Bgr marker = PixelAt(Main().ViewSurface(), x - 32, y - 16);
            // Bit 4 of a coordinate tells which 16-pixel square it falls in; the two bits
            // differing means the alternate checker shade.
            const bool checker = ((x - 32) & 16) != ((y - 16) & 16);
            // A slot with no direction shows the plain checkerboard. With 2 directions only slots
            // 0 and 1 are red; with 9, all eight are.
            EXPECT_EQ(marker, d < directions ? red : CheckerColour(false, checker)) << d;
        }
    }
}

TEST_F(MainFormTest, TheSurfaceIsPaintedCentredBetweenToolbarAndStatusBar) {
    Start();
    TMainForm& m = Main();
    m.show();
    m.resize(1000, 700);
    // The file-name panel may grow to the window width less 200 pixels, 800 here.
    EXPECT_EQ(m.Panels[0]->maximumWidth(), 1000 - 200);
    const QImage shot = m.grab().toImage().convertToFormat(QImage::Format_RGB888);
    const int menu = m.menuBar()->height();
    // For a 1000-pixel window the 640-pixel surface starts at (1000 - 640) / 2 = 180.
    const int x = (1000 - 640) / 2;
    // The vertical position is worked out in the same way, from the bar heights of the shown
    // window.
    const int y =
        menu + (m.height() - menu + m.ToolBar1->height() - 480 - m.StatusBar1->height()) / 2;
    EXPECT_EQ(shot.pixelColor(x + 10, y), QColor(0, 0, 255));      // the preview box's top edge
    EXPECT_EQ(shot.pixelColor(x, y + 10), QColor(0, 0, 255));      // and its left edge
    EXPECT_EQ(shot.pixelColor(x - 1, y + 10), QColor(Qt::white));  // the window around it
}

TEST_F(MainFormTest, ClosingTheFileLeavesOnlyCheckerboardAndKeepsTheScheme) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 2));
    Main().Timer1Timer();
    const DyeSegmentList scheme{{3, 4, kIdentityMatrix}};
    app->State.DyeScheme = scheme;
    // Closing unloads the sprite but, unlike a failed open, keeps the scheme.
    Main().N7->trigger();
    EXPECT_FALSE(app->State.Sprite.Loaded());
    EXPECT_TRUE(ControlsEnabled(false));
    EXPECT_EQ(PanelTexts(), (std::vector<std::string>{"", "精灵数: 0", "帧数: 0"}));
    EXPECT_FALSE(Main().Timer1->isActive());
    EXPECT_EQ(app->State.DyeScheme, scheme);
    const auto [x, y] = DirectionSlots[0];
    EXPECT_EQ(PixelAt(Main().ViewSurface(), x - 32, y - 16),
              CheckerColour(false, ((x - 32) % 32 >= 16) != ((y - 16) % 32 >= 16)));
    Main().N7Click();  // nothing loaded: nothing happens
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(MainFormTest, SaveAsksBeforeOverwritingAndWritesTheDyedSprite) {
    Start();
    const std::string hero = OpenNew("hero.was", AnimatedSprite(1, 1));
    const Bytes original = Read(hero);
    // Dyes the palette, so the later checks compare a saved palette that came from the in-memory
    // one.
    app->State.Sprite.DyeRange(0, 255, {0, 0, 0, 0, 0, 0, 0, 0, 512});

    Main().S1->trigger();  // no answer: Cancel
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "提示");
    // The question text embeds the full path, with a carriage return between its two sentences.
    EXPECT_EQ(dialogs.Questions[0].Text, "文件" + hero + "已存在\r是否覆盖？");
    EXPECT_EQ(Read(hero), original);
    EXPECT_TRUE(dialogs.Infos.empty());

    dialogs.QuestionAnswers = {true};
    Main().S1Click();
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"保存完毕！"});
    // Reloading the saved bytes must give back exactly the palette held in memory.
    EXPECT_EQ(LoadBytes(Read(hero)).FilePalette(), app->State.Sprite.GetPalette());

    // Save as to a new name: no question, the document keeps its own name.
    const std::string copy = dir / "copy.wap";
    dialogs.SaveAnswers = {copy};
    Main().ToolButton3->trigger();
    // Still two questions, both from the overwrite prompts above; saving as to a new name asks
    // nothing.
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    EXPECT_EQ(dialogs.DefaultExtensions, std::vector<std::string>{"was"});
    // The save dialog offers four filters, and the third one is for *.tcp.
    ASSERT_EQ(dialogs.SaveFilters[0].size(), 4u);
    EXPECT_EQ(dialogs.SaveFilters[0][2].Pattern, "*.tcp");
    EXPECT_EQ(Read(copy), Read(hero));
    EXPECT_EQ(app->State.Sprite.FileName(), hero);

    // A failed write is an error, never "保存完毕！".
    dialogs.SaveAnswers = {dir / "no-such-folder/x.was"};
    Main().N2->trigger();
    // Still only the two infos from the successful saves; the failed write adds an error only.
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_EQ(dialogs.Infos.size(), 2u);

    Main().N1111Click();  // the TGA files still go next to the opened file
    EXPECT_TRUE(std::filesystem::exists(TgaFileName(hero, 1, 0)));
    EXPECT_FALSE(std::filesystem::exists(TgaFileName(copy, 1, 0)));
}

TEST_F(MainFormTest, ExportNoticeSwitchesTheMessageAfterTheTgaExport) {
    Start();
    const std::string hero = OpenNew("hero.was", AnimatedSprite(1, 2));
    // With the notice on, the TGA export reports its completion.
    Main().N1111->trigger();
    EXPECT_TRUE(std::filesystem::exists(TgaFileName(hero, 2, 1)));
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"TGA图片组导出完毕！"});

    // Toggling switches both the check state and the label text.
    Main().GA1->trigger();
    EXPECT_EQ(Main().GA1->text().toStdString(), "导出提示关");
    EXPECT_FALSE(Main().GA1->isChecked());
    std::filesystem::remove(TgaFileName(hero, 2, 1));
    Main().N1111Click();
    EXPECT_TRUE(std::filesystem::exists(TgaFileName(hero, 2, 1)));
    // With the notice off, the export still writes its files but shows no message.
    EXPECT_EQ(dialogs.Infos.size(), 1u);

    Main().FormShow();  // every start turns it back on
    EXPECT_TRUE(Main().ExportNotice());
    EXPECT_EQ(Main().GA1->text().toStdString(), "导出提示开");
}

TEST_F(MainFormTest, SchemeFilesRoundTripAndSavingAsksBeforeOverwriting) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    const std::string path = dir / "look.wsln";
    dialogs.SaveAnswers = {path};
    Main().N5->trigger();
    // An empty scheme saves as 8 bytes, as a later test shows, so the remaining 44 bytes here are
    // the records of the scheme in use.
    EXPECT_EQ(Read(path).size(), 52u);
    EXPECT_EQ(dialogs.DefaultExtensions, std::vector<std::string>{"wsln"});
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"成功保存配色方案"});

    const DyeSegmentList scheme{{0, 200, {100, 0, 0, 0, 256, 0, 0, 0, 256}},
                                {100, 255, {256, 0, 0, 0, 30, 0, 0, 0, 256}}};
    app->State.DyeScheme = scheme;
    dialogs.SaveAnswers = {path};
    // No question answer is queued, so the overwrite prompt is cancelled and the old file stays.
    Main().N5Click();  // exists: Cancel keeps the old file
    EXPECT_EQ(dialogs.Questions.back().Text, "文件" + path + "已存在\r是否覆盖？");
    EXPECT_EQ(Read(path).size(), 52u);
    dialogs.SaveAnswers = {path};
    dialogs.QuestionAnswers = {true};
    Main().N5Click();
    EXPECT_EQ(Read(path), SerializeScheme(scheme));

    // Scheme and colours are both reset, so the import alone must bring both back.
    app->State.DyeScheme = DefaultScheme();
    app->State.Sprite.ResetPalette();
    dialogs.OpenAnswers = {path};
    Main().N4->trigger();
    EXPECT_EQ(dialogs.OpenFilters.back()[0].Pattern, "*.wsln");
    EXPECT_EQ(app->State.DyeScheme, scheme);
    // The first value is overwritten at once by a fresh sprite dyed with the same scheme, which is
    // the palette the import should produce.
    WasPalette expected = LoadBytes(AnimatedSprite(1, 1)).GetPalette();
    {
        TWasFile ref = LoadBytes(AnimatedSprite(1, 1));
        ApplyScheme(ref, scheme);
        expected = ref.GetPalette();
    }
    EXPECT_EQ(app->State.Sprite.GetPalette(), expected);
    EXPECT_EQ(dialogs.Infos.back(), "成功导入配色方案");
}

TEST_F(MainFormTest, ARefusedSchemeFileChangesNeitherSchemeNorColours) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    const DyeSegmentList scheme{{0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    app->State.DyeScheme = scheme;
    // The palette is dyed to match the scheme, so each refused import can be checked to change
    // neither of them.
    app->State.Sprite.DyeRange(0, 9, scheme[0].Matrix);
    const WasPalette colours = app->State.Sprite.GetPalette();

    Bytes good = SerializeScheme({{0, 10, kIdentityMatrix}, {20, 30, kIdentityMatrix}});
    Bytes badMagic = good;
    badMagic[0] = 'x';
    Bytes shortRecords = good;
    shortRecords.resize(good.size() - 1);
    Bytes hugeCount = good;
    // Each variant is built from a valid two-segment file by changing just one thing.
    hugeCount[7] = 0x7F;
    // A segment ending at 256 is rejected with its own range message, unlike the three malformed
    // files.
    const Bytes badRange = SerializeScheme({{0, 10, kIdentityMatrix}, {20, 256, kIdentityMatrix}});
    struct Row {
        const char* Name;
        Bytes File;
        const char* Error;
    };
    for (const Row& row : std::vector<Row>{{"magic", badMagic, "这不是有效的配色方案！"},
                                           {"short", shortRecords, "这不是有效的配色方案！"},
                                           {"count", hugeCount, "这不是有效的配色方案！"},
                                           {"range", badRange, "只有0~255号调色板是可用的!"}}) {
        SCOPED_TRACE(row.Name);
        // Errors are cleared per row, so each row must add exactly its own single message.
        dialogs.Errors.clear();
        dialogs.OpenAnswers = {Write(std::string(row.Name) + ".wsln", row.File)};
        Main().N4->trigger();
        EXPECT_EQ(dialogs.Errors, std::vector<std::string>{row.Error});
        EXPECT_EQ(app->State.DyeScheme, scheme);
        EXPECT_EQ(app->State.Sprite.GetPalette(), colours);
        EXPECT_TRUE(dialogs.Infos.empty());
    }
}

TEST_F(MainFormTest, AnEmptySchemeImportsAndSavesAsEightBytesAndAFailedSaveSaysNothing) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    dialogs.OpenAnswers = {Write("none.wsln", SerializeScheme({}))};
    Main().N4->trigger();
    // An empty scheme file is accepted and leaves no segments at all.
    EXPECT_TRUE(app->State.DyeScheme.empty());
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"成功导入配色方案"});

    const std::string path = dir / "none-again.wsln";
    dialogs.SaveAnswers = {path};
    Main().N5->trigger();
    EXPECT_EQ(Read(path), SerializeScheme({}));
    EXPECT_EQ(Read(path).size(), 8u);

    dialogs.Infos.clear();
    // The folder does not exist, so the write fails with an error and no success info.
    dialogs.SaveAnswers = {dir / "no-such-folder/x.wsln"};
    Main().N5->trigger();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(dialogs.Infos.empty());
}

TEST_F(MainFormTest, AnImportWhileThePaletteWindowIsOpenIsUndoneByItsCancelButNotTheScheme) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    Main().P1->trigger();
    // The palette window records the palette at the moment it was shown.
    const WasPalette atShow = app->PalForm->SavedPalette();
    const DyeSegmentList imported{{0, 255, {0, 0, 0, 0, 512, 0, 0, 0, 0}}};
    dialogs.OpenAnswers = {Write("green.wsln", SerializeScheme(imported))};
    Main().N4->trigger();
    EXPECT_NE(app->State.Sprite.GetPalette(), atShow);
    EXPECT_EQ(app->PalForm->WorkScheme, DefaultScheme());  // the window is not told

    // The palette window's button handler puts back the palette recorded at show time, but the
    // imported scheme stays.
    app->PalForm->Button2Click();
    EXPECT_EQ(app->State.Sprite.GetPalette(), atShow);
    EXPECT_EQ(app->State.DyeScheme, imported);
}

TEST_F(MainFormTest, ThePaletteCommandIsOffWhileItsWindowIsOpen) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    Main().ToolButton9->trigger();
    EXPECT_TRUE(app->PalForm->isVisible());
    // Both ways of opening the palette window are disabled while it is visible.
    EXPECT_FALSE(Main().P1->isEnabled());
    EXPECT_FALSE(Main().ToolButton9->isEnabled());
    Main().N7Click();  // closing the sprite does not close the palette window
    EXPECT_TRUE(app->PalForm->isVisible());
    app->PalForm->close();
    // Closing the palette window itself is what re-enables both commands.
    EXPECT_TRUE(Main().ToolButton9->isEnabled());
    EXPECT_TRUE(Main().P1->isEnabled());
}

TEST_F(MainFormTest, AboutBoxAndHelpLinks) {
    Start();
    Main().Kromby201->trigger();
    Main().ToolButton13->trigger();
    // Executed records the name of each dialog that was run; the menu item and the toolbar button
    // both show the about box.
    EXPECT_EQ(dialogs.Executed, (std::vector<std::string>{"AboutForm", "AboutForm"}));
    app->AboutForm->Label3Click();
    Main().T1->trigger();
    Main().Blog1->trigger();
    EXPECT_EQ(dialogs.Urls, (std::vector<std::string>{app->AboutForm->Label3->text().toStdString(),
                                                      kTutorialUrl, kBlogUrl}));
    for (const std::string& url : dialogs.Urls) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST_F(MainFormTest, TheAboutBoxOpensItsAddressWhateverItsLabelShows) {
    Start();
    TAboutForm& about = *app->AboutForm;
    EXPECT_EQ(about.Label3->text().toStdString(), about.Address());
    about.Label3->setText("Tovik 的博客");  // as a translated or shortened label might read
    // The address comes from Address, not from the label text, so a changed label still opens the
    // same place.
    about.Label3Click();
    EXPECT_EQ(dialogs.Urls, std::vector<std::string>{kBlogUrl});
}

TEST_F(MainFormTest, EveryMenuItemAndButtonReachesItsOwnHandler) {
    Start();
    OpenNew("hero.was", AnimatedSprite(1, 1));
    // Clears everything the dialogs recorded during the open, so each row's check sees only its
    // own action.
    dialogs = ScriptedDialogs();
    TMainForm& m = Main();
    struct Row {
        QAction* Action;
        std::function<bool()> Happened;
    };
    // Rows run in order and N7 comes last, because closing the file would disable the rows that
    // need a loaded sprite.
    const std::vector<Row> rows{
        {m.O1,
         [&] {
             return dialogs.OpenFilters.size() == 1 &&
                    dialogs.OpenFilters[0][0].Pattern == "*.was;*.wap;*.tcp";
         }},
        {m.ToolButton2, [&] { return dialogs.OpenFilters.size() == 1; }},
        {m.S1, [&] { return dialogs.Questions.size() == 1; }},
        {m.N2, [&] { return dialogs.DefaultExtensions == std::vector<std::string>{"was"}; }},
        {m.ToolButton3,
         [&] { return dialogs.DefaultExtensions == std::vector<std::string>{"was"}; }},
        {m.GA1, [&] { return !m.ExportNotice(); }},
        {m.N1111, [&] { return dialogs.Infos == std::vector<std::string>{"TGA图片组导出完毕！"}; }},
        {m.ExportAs1, [&] { return dialogs.Executed == std::vector<std::string>{"ExportDialog"}; }},
        {m.N4,
         [&] {
             return dialogs.OpenFilters.size() == 1 &&
                    dialogs.OpenFilters[0][0].Pattern == "*.wsln";
         }},
        {m.N5, [&] { return dialogs.DefaultExtensions == std::vector<std::string>{"wsln"}; }},
        {m.N1, [&] { return m.DarkBackground(); }},
        {m.P1, [&] { return app->PalForm->isVisible(); }},
        {m.ToolButton9, [&] { return app->PalForm->isVisible(); }},
        {m.T1, [&] { return dialogs.Urls == std::vector<std::string>{kTutorialUrl}; }},
        {m.Blog1, [&] { return dialogs.Urls == std::vector<std::string>{kBlogUrl}; }},
        {m.Kromby201, [&] { return dialogs.Executed == std::vector<std::string>{"AboutForm"}; }},
        {m.ToolButton13, [&] { return dialogs.Executed == std::vector<std::string>{"AboutForm"}; }},
        {m.N7, [&] { return !app->State.Sprite.Loaded(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Action->objectName().toStdString());
        // Every row starts from the same state: notice on, light background, palette window hidden
        // and its commands enabled, so each toggle or show is seen.
        dialogs = ScriptedDialogs();
        if (!m.ExportNotice()) m.GA1Click();
        if (m.DarkBackground()) m.N1Click();
        app->PalForm->hide();
        m.P1->setEnabled(true);
        m.ToolButton9->setEnabled(true);
        row.Action->trigger();
        // Each check looks for a trace that only that action's own handler leaves.
        EXPECT_TRUE(row.Happened());
        EXPECT_TRUE(dialogs.Errors.empty());
    }
    m.show();
    // The exit command closes the main window.
    m.X1->trigger();
    EXPECT_FALSE(m.isVisible());
}

}  // namespace
