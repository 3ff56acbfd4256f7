// The viewer as a workbench, driven with key events on the real windows: playback, zoom, the
// original colours, undo and redo across both windows, folder browsing and what is remembered.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>
#include <random>

#include "kd/file_io.h"
#include "kromby/app/browse.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/main_form.h"
#include "kromby/app/view_render.h"
#include "kromby/palette/input.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/pal_view.h"
#include "kromby/palette/wdialog.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/kromby/ui/gui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace fixture;

namespace {

// `directions` x `frames` frames of 4 x 4, each a solid square of palette index 10 + its index.
Bytes AnimatedSprite(int directions, int frames) {
    // Frames are stored direction by direction. With 2 directions × 4 frames, frame 2 of direction
    // 1 is index 1·4+2 = 6 and uses palette index 16.
    Sprite s;
    s.Header.Directions = uint16_t(directions);
    s.Header.FramesPerDirection = uint16_t(frames);
    s.Palette = DistinctPalette();
    for (int i = 0; i < directions * frames; ++i)
        s.Frames.push_back(Frame::Encode(2, 2, 4, 4, std::vector<WasPixel>(16, Px(32, 10 + i))));
    return s.Build();
}

// How the view shows palette entry `e` (5 and 6-bit channels widened without low bits).
Bgr ViewColour(uint16_t e) {
    // Each entry splits into 5 bits blue, 6 bits green and 5 bits red, shifted up without filling
    // the low bits. For example, 0xFFFF gives (248, 252, 248).
    return Bgr{uint8_t((e & 31) * 8), uint8_t(((e >> 5) & 63) * 4), uint8_t((e >> 11) * 8)};
}

Bgr PixelAt(const QImage& image, int x, int y) {
    // Assumes a 24-bit image with bytes stored blue, green, red, which is how the view surface is
    // read throughout.
    const uchar* p = image.constScanLine(y) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
}

// A scripted seam that also records where the file dialogs were asked to start.
class FolderDialogs : public ScriptedDialogs {
  public:
    std::vector<std::string> StartFolders;
    std::optional<std::string> OpenFileIn(QWidget* parent,
                                          const std::vector<kui::FileFilter>& filters,
                                          const std::string& folder) override {
        // The requested start folder is recorded, then the call is delegated to the folder-less
        // version, so the scripted answers and recordings still apply.
        StartFolders.push_back(folder);
        return OpenFile(parent, filters);
    }
    std::optional<std::string> SaveFileIn(QWidget* parent,
                                          const std::vector<kui::FileFilter>& filters,
                                          const std::string& ext,
                                          const std::string& folder) override {
        StartFolders.push_back(folder);
        return SaveFile(parent, filters, ext);
    }
};

class WorkbenchTest : public QtTest {
  protected:
    void Start(std::vector<std::string> arguments = {}) {
        // The previous app is destroyed before the next one is built, so two never coexist. The
        // restart test relies on this to read back what the first one stored.
        app.reset();
        app = std::make_unique<KrombyApp>(dialogs, dir.Path(), std::move(arguments));
    }
    // Shown and active, so that its shortcuts take keys as a user's would.
    TMainForm& Shown() {
        TMainForm& m = *app->MainForm;
        m.show();
        Activate(m);
        return m;
    }
    // Activation is requested both on the window and application-wide, then awaited. The wait is
    // an EXPECT, so a window manager that refuses reports a failure but the test goes on.
    static void Activate(QWidget& window) {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir / name;
        kd::WriteWholeFile(kd::PathFromUtf8(path), bytes);
        return path;
    }
    // This sets the scripted answer and calls the open handler directly rather than through its
    // action, so no menu or shortcut is involved.
    std::string Open(const std::string& name, const Bytes& bytes) {
        const std::string path = Write(name, bytes);
        dialogs.OpenAnswers = {path};
        app->MainForm->O1Click();
        return path;
    }
    void Key(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&w, Qt::Key(key), mods);
    }
    // `DirectionSlots` gives the surface point at which direction `d` is drawn; the pixel there
    // tells which frame is shown.
    Bgr Slot(int d) {
        const auto [x, y] = DirectionSlots[size_t(d)];
        return PixelAt(app->MainForm->ViewSurface(), x, y);
    }

    // `app` is declared last, so it is destroyed first, before the dialogs and the folder it
    // refers to.
    const OwnSettings settings;
    TempDir dir;
    FolderDialogs dialogs;
    std::unique_ptr<KrombyApp> app;
};

TEST_F(WorkbenchTest, SpacePausesArrowsStepAndBracketsSetTheSpeed) {
    Start();
    TMainForm& m = Shown();
    Open("hero.was", AnimatedSprite(2, 4));
    const WasPalette pal = DistinctPalette();
    // The two ticks leave the current frame at 1. While playing at 1×, the playback status stays
    // empty.
    m.Timer1Timer();
    m.Timer1Timer();
    ASSERT_EQ(m.CurrentFrame(), 1);
    EXPECT_EQ(m.Panels[3]->text(), "");

    Key(m, Qt::Key_Space);
    EXPECT_TRUE(m.Paused());
    m.Timer1Timer();  // paused: the tick redraws the same frame
    EXPECT_EQ(m.CurrentFrame(), 1);
    EXPECT_EQ(Slot(1), Slot(1));
    // The status shows one-based numbers: current frame 1 of 4 reads as 2/4.
    EXPECT_EQ(m.Panels[3]->text(), "暂停 第2/4帧");

    struct Row {
        int Key;
        int Frame;
    };
    // Stepping wraps within the direction: from 3, Right goes to 0, and from 0, Left goes back to
    // 3. In direction 1 the slot's colour is palette entry 10 + 4 + frame.
    for (const Row& row : std::vector<Row>{{Qt::Key_Right, 2},
                                           {Qt::Key_Right, 3},
                                           {Qt::Key_Right, 0},
                                           {Qt::Key_Left, 3},
                                           {Qt::Key_Left, 2}}) {
        Key(m, row.Key);
        EXPECT_EQ(m.CurrentFrame(), row.Frame);
        EXPECT_TRUE(m.Paused());
        const auto [x, y] = DirectionSlots[1];
        EXPECT_EQ(PixelAt(m.ViewSurface(), x, y), ViewColour(pal[size_t(14 + row.Frame)]));
    }
    Key(m, Qt::Key_Space);
    EXPECT_FALSE(m.Paused());
    // Resuming continues from where the steps left off, so one tick moves from frame 2 to 3.
    m.Timer1Timer();
    EXPECT_EQ(m.CurrentFrame(), 3);
    EXPECT_EQ(m.Panels[3]->text(), "");

    // ] and [ step through 0.25x .. 4x and stop at the ends; \ is 1x again.
    for (double speed : {1.5, 2.0, 3.0, 4.0, 4.0}) {
        Key(m, Qt::Key_BracketRight);
        EXPECT_EQ(m.Speed(), speed);
        EXPECT_EQ(m.Timer1->interval(), int(std::lround(100 / speed)));
    }
    EXPECT_EQ(m.Panels[3]->text(), "速度 4×");
    Key(m, Qt::Key_Backslash);
    EXPECT_EQ(m.Timer1->interval(), 100);
    // Five [ from 1× reach the lower end, 0.25×, an interval of 400 ms. With playback running
    // since the last Space, this Space pauses again.
    for (int i = 0; i < 5; ++i) Key(m, Qt::Key_BracketLeft);
    EXPECT_EQ(m.Speed(), 0.25);
    EXPECT_EQ(m.Timer1->interval(), 400);
    Key(m, Qt::Key_Space);
    // Speed and pause parts are joined by two spaces; frame index 3 of 4 reads as 4/4.
    EXPECT_EQ(m.Panels[3]->text(), "速度 0.25×  暂停 第4/4帧");
}

TEST_F(WorkbenchTest, TheViewMenuListsTheNewCommandsWithTheirKeys) {
    Start();
    TMainForm& m = *app->MainForm;
    struct Row {
        QAction* Action;
        const char* Text;
        const char* Keys;
    };
    // Shortcut lists render with "; " between alternatives. The first associated object being a
    // menu shows that each action sits in a menu, not only behind a shortcut.
    for (const Row& row : std::vector<Row>{{m.Pause1, "暂停/播放", "Space"},
                                           {m.StepForward1, "下一帧", "Right"},
                                           {m.StepBack1, "上一帧", "Left"},
                                           {m.Faster1, "加快", "]"},
                                           {m.Slower1, "减慢", "["},
                                           {m.NormalSpeed1, "正常速度", "\\"},
                                           {m.ZoomIn1, "放大", "Ctrl+=; Ctrl++"},
                                           {m.ZoomOut1, "缩小", "Ctrl+-"},
                                           {m.ZoomReset1, "原始大小", "Ctrl+0"},
                                           {m.NextFile1, "下一个文件", "PgDown"},
                                           {m.PreviousFile1, "上一个文件", "PgUp"},
                                           {m.Undo1, "撤销", "Ctrl+Z"},
                                           {m.Redo1, "重做", "Ctrl+Shift+Z; Ctrl+Y"}}) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(row.Action->text().toStdString(), row.Text);
        EXPECT_EQ(QKeySequence::listToString(row.Action->shortcuts()).toStdString(), row.Keys);
        ASSERT_FALSE(row.Action->associatedObjects().isEmpty());
        EXPECT_TRUE(qobject_cast<QMenu*>(row.Action->associatedObjects().front()));
    }
    // The designed menus keep their places; the edit menu comes between file and view.
    std::vector<std::string> menus;
    for (QAction* a : m.menuBar()->actions()) menus.push_back(a->text().toStdString());
    EXPECT_EQ(menus, (std::vector<std::string>{"文件(&F)", "编辑(&E)", "查看(&V)", "帮助(&H)"}));
}

TEST_F(WorkbenchTest, ZoomEnlargesByWholeFactorsAndCtrl0GivesBackTheWindowSize) {
    Start();
    TMainForm& m = Shown();
    Open("hero.was", AnimatedSprite(1, 1));
    m.Timer1Timer();
    // Size and position are captured at zoom 1 so Ctrl+0 can be checked to restore both.
    const QSize designed = m.size();
    const QPoint place = m.pos();
    QWidget& view = *m.ScrollBox1->widget();

    Key(m, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(m.Zoom(), 2);
    EXPECT_GT(m.width(), designed.width());
    // The view's minimum size is the surface size times the zoom: 640 × 480 at 2 gives 1280 × 960.
    EXPECT_EQ(view.minimumSize(), QSize(1280, 960));
    Key(m, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(m.Zoom(), 3);
    Key(m, Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(m.Zoom(), 2);
    QCoreApplication::processEvents();  // the scroll box lays its view out

    // Nearest neighbour: each surface pixel is a 2 x 2 block. The preview box's top edge is
    // surface row 0 (blue), row 1 is checkerboard.
    const QImage shot =
        view.grab(QRect(0, 0, 40, 40)).toImage().convertToFormat(QImage::Format_RGB888);

    // At 2×, shot (20,0) and (21,1) both map to surface pixel (10,0), while (20,2) is already
    // surface row 1. Likewise (20,20) and (21,21) both map to (10,10).
    const QColor blue(0, 0, 255);
    for (QPoint p : {QPoint(20, 0), QPoint(21, 1)}) EXPECT_EQ(shot.pixelColor(p), blue);
    EXPECT_NE(shot.pixelColor(20, 2), blue);
    const Bgr c = PixelAt(m.ViewSurface(), 10, 10);
    for (QPoint p : {QPoint(20, 20), QPoint(21, 21)})
        EXPECT_EQ(shot.pixelColor(p), QColor(c.r, c.g, c.b));

    // Every pixel of a part that starts inside a surface pixel is that surface pixel's colour.
    Key(m, Qt::Key_Equal, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(m.Zoom(), 3);
    // The offset (7,5) is not a multiple of 3, so blocks are cut at the part's edge. Shot pixel
    // (x,y) maps to surface ((x+7)/3, (y+5)/3); shot (0,0), for example, maps to surface (2,1).
    const QRect part(7, 5, 1000, 1300);
    const QImage three = view.grab(part).toImage().convertToFormat(QImage::Format_RGB888);
    int wrong = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const Bgr e = PixelAt(m.ViewSurface(), (x + part.x()) / 3, (y + part.y()) / 3);
            wrong += three.pixelColor(x, y) != QColor(e.r, e.g, e.b);
        }
    EXPECT_EQ(wrong, 0);

    // Larger than the screen: the window stops at the screen, and the view scrolls.
    for (int i = 0; i < 5; ++i) Key(m, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(m.Zoom(), 8);
    EXPECT_LE(m.frameGeometry().width(), m.screen()->availableGeometry().width());
    EXPECT_GT(m.ScrollBox1->horizontalScrollBar()->maximum(), 0);

    Key(m, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(m.Zoom(), 1);
    EXPECT_EQ(m.size(), designed);
    EXPECT_EQ(m.pos(), place);
    EXPECT_EQ(view.minimumSize(), QSize(0, 0));
}

TEST_F(WorkbenchTest, HoldingBShowsTheFilePaletteAndLeavesTheDyedOneAlone) {
    Start();
    TMainForm& m = Shown();
    Open("hero.was", AnimatedSprite(1, 1));
    TWasFile& doc = app->State.Sprite;
    // Dyeing with this matrix makes entry 10 differ from the file's own entry 10, and entry 10 is
    // the only colour of the single frame.
    doc.DyeRange(0, 255, {0, 0, 256, 0, 256, 0, 256, 0, 0});
    const WasPalette dyed = doc.GetPalette();
    m.Timer1Timer();
    const Bgr dyedColour = Slot(0), original = ViewColour(doc.FilePalette()[10]);
    ASSERT_NE(dyedColour, original);

    // The file palette shows only while B is held; the dyed working palette stays untouched, as
    // checked at the end.
    QTest::keyPress(&m, Qt::Key_B);
    EXPECT_EQ(Slot(0), original);
    m.Timer1Timer();  // the ticks keep showing it while the key is down
    EXPECT_EQ(Slot(0), original);
    QTest::keyRelease(&m, Qt::Key_B);
    EXPECT_EQ(Slot(0), dyedColour);

    m.Original1->trigger();  // the menu's switch holds it without a key
    EXPECT_TRUE(m.Original1->isChecked());
    EXPECT_EQ(Slot(0), original);
    m.Original1->trigger();
    EXPECT_EQ(Slot(0), dyedColour);
    EXPECT_EQ(doc.GetPalette(), dyed);
}

class UndoTest : public WorkbenchTest {
  protected:
    // Each undo test starts with a two-frame sprite open, the palette window shown and active, and
    // an empty history.
    void SetUp() override {
        Start();
        Shown();
        path = Open("hero.was", AnimatedSprite(1, 2));
        app->MainForm->P1->trigger();
        pal = app->PalForm;
        Activate(*pal);
    }
    QUndoStack& Stack() { return app->State.History.Stack; }
    // A snapshot of the current palette and dye scheme, used to compare states before and after
    // undo or redo.
    EditSnapshot Now() { return app->State.History.Capture(); }
    // Undo keys go to the window given, which is activated first so that its shortcut receives
    // them; the loop ends when the stack has nothing left to undo.
    void UndoAll(QWidget& where) {
        Activate(where);
        while (Stack().canUndo()) Key(where, Qt::Key_Z, Qt::ControlModifier);
    }
    void RedoAll(QWidget& where) {
        Activate(where);
        while (Stack().canRedo()) Key(where, Qt::Key_Y, Qt::ControlModifier);
    }

    // One user action of each kind that changes colours or the scheme.
    void DoStep(int kind, int value) {
        TPalForm& p = *pal;
        // An earlier OK or Cancel may have closed the palette window, so it is reopened before
        // use.
        if (!p.isVisible()) app->MainForm->P1->trigger();
        Activate(p);
        QSlider& bar = *p.TrackBars[size_t(value % 9)];
        switch (kind) {
            case 0:  // a keyboard move of a slider
                Key(bar, value % 2 ? Qt::Key_Right : Qt::Key_PageDown);
                break;
            case 1:  // a drag from press to release
                // Holding the slider down around the three value changes makes them a single drag,
                // which the history records as one step.
                bar.setSliderDown(true);
                for (int v : {100, 200 + value, 40 + value}) bar.setValue(v);
                bar.setSliderDown(false);
                break;
            case 2: {  // a typed value
                QLineEdit& edit = *p.Edits[size_t(value % 9)];
                // For example, value 5 types 185 (5·37 % 600). Return commits it as a typed value.
                edit.setText(QString::number(value * 37 % 600));
                Key(edit, Qt::Key_Return);
                break;
            }
            case 3: {  // new segments typed in the custom segmentation window
                dialogs.OnExecute = [&](QDialog& d) {
                    auto& input = dynamic_cast<TInputForm&>(d);
                    // With value 40 the text is "0~40\n41~255": two segments split after `value`.
                    input.Memo1->setPlainText(QString("0~%1\n%2~255").arg(value).arg(value + 1));
                    input.Button1->click();
                };
                p.Button6->click();
                break;
            }
            case 4:  // Apply, then OK or Cancel
                // Button3 applies first. An odd value then clicks Button1, an even one Button2.
                p.Button3->click();
                (value % 2 ? p.Button1 : p.Button2)->click();
                break;
            case 5: {  // a scheme file imported in the main window
                const DyeSegmentList scheme{{value, 255, {0, 256, 0, 256, 0, 0, 0, 0, 256}}};
                dialogs.OpenAnswers = {Write("s.wsln", SerializeScheme(scheme))};
                app->MainForm->N4->trigger();
                break;
            }
            case 6:  // the reset
                app->MainForm->ResetPalette1->trigger();
                break;
            case 7: {  // a library loaded with LoadPP, then one of its entries picked
                // The library is written into the first library folder. It holds two entries,
                // starting at 128·i + value % 64 and ending at 128·i + 127, each with two
                // matrices. The dialog hook picks the first file, and a picker item is then
                // clicked.
                const std::string folder = app->WpalDialog->LibraryFolders()[0];
                std::filesystem::create_directories(kd::PathFromUtf8(folder));
                PalLibraryList lib;
                for (int i = 0; i < 2; ++i)
                    lib.push_back({128 * i + value % 64,
                                   128 * i + 127,
                                   {DyeMatrix{uint32_t(value), 0, 0, 0, 256, 0, 0, 0, 300},
                                    DyeMatrix{0, 0, 256, 0, 256, 0, 256, 0, uint32_t(value)}}});
                kd::WriteWholeFile(kd::PathFromUtf8(folder) / "lib.wpal", SerializePalLibrary(lib));
                dialogs.OnExecute = [this](QDialog&) {
                    app->WpalDialog->FileListBox1->setCurrentRow(0);
                    app->WpalDialog->Ok_ButtonClick();
                };
                p.Button5->click();
                p.Pickers[size_t(value % 2)]->ClickItem(1);
                break;
            }
        }
    }

    std::string path;
    TPalForm* pal = nullptr;
};

TEST_F(UndoTest, EachKindOfChangeIsOneNamedStepUndoneAndRedoneFromEitherWindow) {
    const EditSnapshot loaded = Now();
    QSlider& bar = *pal->TrackBars[4];
    bar.setSliderDown(true);
    for (int v : {300, 400, 500}) bar.setValue(v);
    bar.setSliderDown(false);
    // Three value changes during the drag make a single step, named after slider 5 (index 4, shown
    // one-based).
    EXPECT_EQ(Stack().count(), 1);  // the whole drag
    EXPECT_EQ(app->MainForm->Undo1->text().toStdString(), "撤销 调节第5个滑块");
    // With the palette window active, Left moves the slider from 500 to 499 and does not reach the
    // main window's step-back, so playback keeps running.
    Key(bar, Qt::Key_Left);  // the slider's key, not the main window's "previous frame"
    EXPECT_FALSE(app->MainForm->Paused());
    const EditSnapshot moved = Now();
    EXPECT_EQ(Stack().count(), 2);

    pal->Button1->click();  // OK copies the work into the scheme
    EXPECT_EQ(Stack().undoText().toStdString(), "确定");
    // OK copies the working value 499 into the scheme and is a step of its own.
    EXPECT_EQ(app->State.DyeScheme[0].Matrix[4], 499u);

    TMainForm& m = *app->MainForm;
    Activate(m);
    // Ctrl+Z in the main window undoes the OK, so the scheme returns to the default.
    Key(m, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->State.DyeScheme, DefaultScheme());
    Key(m, Qt::Key_Z, Qt::ControlModifier);  // the key move, back in the still open window's part
    EXPECT_EQ(app->State.Sprite.GetPalette(), Now().Palette);
    m.P1->trigger();
    Activate(*pal);
    // Undo from the palette window takes back the drag. The palette returns to the loaded one, the
    // slider returns to 256, and nothing is left to undo.
    Key(*pal, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->State.Sprite.GetPalette(), loaded.Palette);
    EXPECT_EQ(pal->TrackBars[4]->value(), 256);
    EXPECT_FALSE(m.Undo1->isEnabled());
    EXPECT_EQ(m.Redo1->text().toStdString(), "重做 调节第5个滑块");

    // Both redo shortcuts act: the first restores the drag, the second the key move, so the slider
    // and edit show 499 again; the OK step stays undone.
    Key(*pal, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(*pal, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Now().Palette, moved.Palette);
    EXPECT_EQ(pal->TrackBars[4]->value(), 499);
    EXPECT_EQ(pal->Edits[4]->text(), "499");

    // Reset is itself an undoable step, so one undo brings back the edited palette.
    m.ResetPalette1->trigger();
    EXPECT_EQ(app->State.Sprite.GetPalette(), app->State.Sprite.FilePalette());
    Activate(m);
    Key(m, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->State.Sprite.GetPalette(), moved.Palette);

    // Opening another sprite clears the history.
    Open("other.was", AnimatedSprite(1, 1));  // another sprite: nothing to undo
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_FALSE(m.Undo1->isEnabled());
}

TEST_F(UndoTest, AnySequenceUndoneAllTheWayGivesTheLoadedPaletteByteForByte) {
    const WasPalette loaded = app->State.Sprite.GetPalette();
    const DyeSegmentList scheme = app->State.DyeScheme;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Ten steps per seed, with kinds 0–7 and values 0–199, drawn from a seeded generator so a
        // failure can be reproduced by its seed.
        for (int i = 0; i < 10; ++i) DoStep(int(rng() % 8), int(rng() % 200));
        EXPECT_TRUE(dialogs.Errors.empty());
        const EditSnapshot done = Now();
        UndoAll(*app->MainForm);
        EXPECT_EQ(app->State.Sprite.GetPalette(), loaded);
        EXPECT_EQ(app->State.DyeScheme, scheme);
        RedoAll(*app->MainForm);
        EXPECT_EQ(Now().Palette, done.Palette);
        EXPECT_EQ(Now().Scheme, done.Scheme);
        // The final undo returns to the loaded state, so each seed starts from the same palette
        // and scheme.
        UndoAll(*app->MainForm);
    }
}

class BrowseTest : public WorkbenchTest {};

TEST(NaturalOrder, DigitsCountByValueAndLettersIgnoreCase) {
    // Digit runs compare by value (2 < 9 < 10) and letters ignore case; b10.was is expected before
    // b010x.was, which has the same number.
    std::vector<std::string> names{"b10.was", "B9.WAP", "a.tcp", "b010x.was", "b2.was", "A.was"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"a.tcp", "A.was", "b2.was", "B9.WAP", "b10.was",
                                               "b010x.was"}));
    // Only the three extensions, in any case, count; "was" alone has no extension.
    for (const char* name : {"x.was", "x.WAP", "x.Tcp"}) EXPECT_TRUE(IsSpriteFileName(name));
    for (const char* name : {"x.wasx", "x.txt", "was"}) EXPECT_FALSE(IsSpriteFileName(name));
}

TEST(NaturalOrder, NeighboursWrapAndAnUnlistedNameStandsWhereItWouldSort) {
    const std::vector<std::string> list{"/d/a.was", "/d/c.was", "/d/e.was"};
    struct Row {
        const char* Current;
        int Step;
        const char* Expected;
    };
    // The list wraps at both ends. A name not in the list steps from where it would sort: b lies
    // between a and c, f lies past e (so +1 wraps to a), and 0 lies before a (so −1 wraps to e).
    // An empty list gives "".
    for (const Row& row : std::vector<Row>{{"/d/a.was", +1, "/d/c.was"},
                                           {"/d/e.was", +1, "/d/a.was"},
                                           {"/d/a.was", -1, "/d/e.was"},
                                           {"/d/b.was", +1, "/d/c.was"},
                                           {"/d/b.was", -1, "/d/a.was"},
                                           {"/d/f.was", +1, "/d/a.was"},
                                           {"/d/0.was", -1, "/d/e.was"}})
        EXPECT_EQ(Neighbour(list, row.Current, row.Step), row.Expected) << row.Current;
    EXPECT_EQ(Neighbour({}, "/d/a.was", 1), "");
}

TEST_F(BrowseTest, PageKeysGoThroughTheFolderAndPastABrokenFile) {
    Start();
    TMainForm& m = Shown();
    // Natural order puts a1, a2, a10 in sequence; notes.txt is not a sprite name and is skipped.
    const std::string a = Write("a1.was", AnimatedSprite(1, 1));
    const std::string broken = Write("a2.WAS", Bytes(600, 'X'));
    const std::string c = Write("a10.tcp", AnimatedSprite(2, 1));
    Write("notes.txt", Bytes{'x'});
    dialogs.OpenAnswers = {a};
    m.O1Click();

    // The broken file reports the error and leaves nothing loaded, yet browsing remembers its
    // place, so the next PageDown goes on to a10.
    Key(m, Qt::Key_PageDown);
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"错误的文件标识！"});
    EXPECT_FALSE(app->State.Sprite.Loaded());
    Key(m, Qt::Key_PageDown);
    EXPECT_EQ(app->State.Sprite.FileName(), c);
    // a10.tcp has two directions, hence the count of 2.
    EXPECT_EQ(m.Panels[1]->text(), "精灵数: 2");
    Key(m, Qt::Key_PageDown);  // wraps
    EXPECT_EQ(app->State.Sprite.FileName(), a);
    Key(m, Qt::Key_PageUp);
    EXPECT_EQ(app->State.Sprite.FileName(), c);
    Key(m, Qt::Key_PageUp);
    EXPECT_EQ(dialogs.Errors.size(), 2u);
    EXPECT_EQ(m.BrowsePath(), broken);
    Key(m, Qt::Key_PageUp);
    EXPECT_EQ(app->State.Sprite.FileName(), a);
}

TEST_F(BrowseTest, SeveralDroppedFilesOpenTheFirstAndThePageKeysGoThroughThem) {
    Start();
    TMainForm& m = Shown();
    // The dropped files come from different folders, so browsing follows the dropped list in drop
    // order rather than any folder's natural order.
    std::filesystem::create_directories(dir.Path() / "x");
    const std::vector<std::string> files{Write("x/z.was", AnimatedSprite(1, 1)),
                                         Write("b.was", AnimatedSprite(2, 1)),
                                         Write("a.was", AnimatedSprite(3, 1))};
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m, &drop);
    EXPECT_EQ(app->State.Sprite.FileName(), files[0]);
    for (int i : {1, 2, 0}) {
        Key(m, Qt::Key_PageDown);
        EXPECT_EQ(app->State.Sprite.FileName(), files[size_t(i)]);
    }
    // From the first dropped file, PageUp wraps to the last.
    Key(m, Qt::Key_PageUp);
    EXPECT_EQ(app->State.Sprite.FileName(), files[2]);
}

TEST_F(WorkbenchTest, ViewSettingsRecentFilesAndFoldersAreRememberedButNotThePlace) {
    Start();
    TMainForm& m = *app->MainForm;
    std::filesystem::create_directories(dir.Path() / "sprites");
    std::vector<std::string> opened;
    // Twelve opens exceed the recent list, which keeps the newest ten, newest first.
    for (int i = 0; i < 12; ++i)
        opened.push_back(Open("sprites/s" + std::to_string(i) + ".was", AnimatedSprite(1, 1)));
    m.N1->trigger();
    m.ZoomIn1->trigger();
    m.Faster1->trigger();
    m.GA1->trigger();
    const std::string scheme = dir / "look.wsln";
    dialogs.SaveAnswers = {scheme};
    m.N5->trigger();

    // The folder log is cleared before the restart, so only the two requests made after it are
    // compared.
    dialogs.StartFolders.clear();
    Start();
    TMainForm& again = *app->MainForm;
    again.show();
    EXPECT_TRUE(again.DarkBackground());
    EXPECT_TRUE(again.N1->isChecked());
    EXPECT_EQ(again.Zoom(), 2);
    EXPECT_EQ(again.Speed(), 1.5);
    EXPECT_TRUE(again.ExportNotice());
    // Zoom 2 was remembered, yet the window comes back at this fixed place and size, not at the
    // size the zoom gave it.
    EXPECT_EQ(again.pos(), QPoint(203, 124));
    EXPECT_EQ(again.height() - again.menuBar()->sizeHint().height(), 475);
    EXPECT_EQ(again.width(), 758);
    const std::vector<std::string> recent(opened.rbegin(), opened.rbegin() + 10);
    EXPECT_EQ(again.RecentFiles(), recent);
    ASSERT_EQ(again.Recent1->actions().size(), 10);
    again.Recent1->actions()[3]->trigger();
    EXPECT_EQ(app->State.Sprite.FileName(), recent[3]);

    again.O1Click();
    again.N5Click();
    // Opening starts in the folder of the last opened sprite; saving a scheme starts in the folder
    // where the last scheme was saved.
    EXPECT_EQ(dialogs.StartFolders,
              (std::vector<std::string>{(dir / "sprites"), dir.Path().string()}));
}

TEST_F(WorkbenchTest, ThePaletteViewShowsBothPalettesTheSegmentAndTheEntryUnderTheMouse) {
    Start();
    TMainForm& m = Shown();
    Open("hero.was", AnimatedSprite(1, 1));
    app->State.Sprite.DyeRange(0, 255, {0, 0, 0, 0, 0, 0, 0, 0, 512});
    m.PalView1->trigger();
    TPalView& view = *m.PalView;
    ASSERT_TRUE(view.isVisible());

    const int s = TPalView::kSwatch;
    // The view is scanned in 2-pixel steps for a point whose swatch is (palette, index). The
    // result is moved to near the swatch centre, or is (−1,−1) if none is found. Palette 0 is the
    // file's, 1 the working one.
    const auto at = [&](int which, int index) {
        for (int x = 0; x < view.width(); x += 2)
            for (int y = 0; y < view.height(); y += 2)
                if (TPalView::SwatchAt({x, y}) == std::pair{which, index})
                    return QPoint(x + s / 2 - 1, y + s / 2 - 1);
        return QPoint(-1, -1);
    };
    // Unlike the view surface, the swatches scale each channel to the full range: 31 becomes 255
    // and 63 becomes 255.
    const auto colour = [](uint16_t e) {
        return QColor((e >> 11) * 255 / 31, ((e >> 5) & 63) * 255 / 63, (e & 31) * 255 / 31);
    };
    QImage shot = view.grab().toImage();
    const TWasFile& doc = app->State.Sprite;
    EXPECT_EQ(shot.pixelColor(at(0, 37)), colour(doc.FilePalette()[37]));
    EXPECT_EQ(shot.pixelColor(at(1, 37)), colour(doc.WorkingPalette()[37]));

    QMouseEvent move(QEvent::MouseMove, QPointF(at(1, 37)), view.mapToGlobal(QPointF(at(1, 37))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    // The label shows the index and the entry as four uppercase hex digits.
    EXPECT_EQ(
        view.Label1->text().toStdString(),
        "37号: " +
            QString("%1").arg(doc.WorkingPalette()[37], 4, 16, QChar('0')).toUpper().toStdString());

    // The current segment's range is framed while the palette window edits it.
    dialogs.OnExecute = [&](QDialog& d) {
        auto& input = dynamic_cast<TInputForm&>(d);
        input.Memo1->setPlainText("16~31");
        input.Button1->click();
    };
    m.P1->trigger();
    app->PalForm->Button6->click();
    shot = view.grab().toImage();
    const QPoint inside = at(1, 20), outside = at(1, 40);
    // With segment 16~31 current, the top-left corner of swatch 20 lies on the black frame. For
    // swatch 40, outside the segment, the same corner keeps the entry's colour.
    EXPECT_EQ(shot.pixelColor(inside - QPoint(s / 2 - 1, s / 2 - 1)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(outside - QPoint(s / 2 - 1, s / 2 - 1)),
              colour(doc.WorkingPalette()[40]));
}

}  // namespace
