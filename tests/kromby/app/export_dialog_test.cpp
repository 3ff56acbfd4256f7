// "导出为 ...": the dialog played through the scripted seam, each export read back.
#include "kromby/app/export_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "kd/file_io.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/main_form.h"
#include "kromby/ui/settings.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/kromby/ui/gui_test_util.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Blue only, twice as strong: every colour of the palette changes.
constexpr DyeMatrix kDye{0, 0, 0, 0, 0, 0, 0, 0, 512};

// Full paths of the folder's direct entries, as strings, so they compare with the names the
// document reports; subfolders are listed but not entered.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().string());
    return names;
}

// Each test calls Start before touching Main or Dialog, since app is null until then; calling
// Start again replaces the app, which the looping tests use for a fresh one per row.
class ExportAsTest : public QtTest {
  protected:
    void Start() { app = std::make_unique<KrombyApp>(dialogs, dir.Path(), StringList{}); }
    TMainForm& Main() { return *app->MainForm; }
    TExportDialog& Dialog() { return *Main().ExportDialog; }
    // Opens the fixture sprite, dyed.
    std::string OpenHero() {
        const std::string path = dir / "hero.was";
        kd::WriteWholeFile(path, TwoByTwoSprite());
        dialogs.OpenAnswers = {path};
        // O1Click opens the answered path through the scripted dialog; the dye is then applied to
        // the loaded sprite, so every export below must show the dyed colours.
        Main().O1Click();
        app->State.Sprite.DyeRange(0, 255, kDye);
        return path;
    }
    // The user's part while the dialog is open: `fill` sets the controls as a person would,
    // then OK or Cancel is pressed.
    void Answer(std::function<void(TExportDialog&)> fill, bool ok = true) {
        // fill and ok are captured by value because OnExecute runs only when the dialog executes,
        // after Answer has returned.
        dialogs.OnExecute = [fill, ok](QDialog& d) {
            auto& e = dynamic_cast<TExportDialog&>(d);
            fill(e);
            (ok ? e.OkButton : e.CancelButton)->click();
        };
    }

    using StringList = std::vector<std::string>;
    const OwnSettings settings;
    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<KrombyApp> app;
};

TEST_F(ExportAsTest, TheCommandFollowsTheTgaExportAndNeedsASprite) {
    Start();
    const QList<QAction*> items = Main().menuBar()->actions()[0]->menu()->actions();
    // Export As must come right after N1111 in the first menu.
    const qsizetype at = items.indexOf(Main().N1111);
    ASSERT_GE(at, 0);
    EXPECT_EQ(items.value(at + 1), Main().ExportAs1);
    EXPECT_EQ(Main().ExportAs1->text().toStdString(), "导出为 ...");
    // Without a sprite the command is disabled, and after N7Click it is disabled again.
    EXPECT_FALSE(Main().ExportAs1->isEnabled());
    OpenHero();
    EXPECT_TRUE(Main().ExportAs1->isEnabled());
    Main().N7Click();
    EXPECT_FALSE(Main().ExportAs1->isEnabled());
}

TEST_F(ExportAsTest, EachFormatWritesItsFilesWithTheChosenScaleDelayAndColours) {
    struct Row {
        const char* Name;
        ExportKind Kind;
        int Scale, Delay;
        std::string Typed;    // into the folder box
        std::string Browsed;  // chosen with 浏览 ... afterwards, when not empty
        fs::path Expected;    // where the files must land
        const char* Done;
        // A look at the first file with an independent reader.
        std::function<void(const Bytes& first, const ExportCanvas& canvas, const Row& row)> Look;
    };
    // The first row looks at the sprite's own folder, before the others add to it.
    const std::vector<Row> rows{
        {"TGA beside the sprite", ExportKind::Tga, 1, 100, "", "", dir.Path(),
         "TGA图片组导出完毕！",
         [](const Bytes& b, const ExportCanvas& c, const Row& r) {
             // A TGA header keeps width at bytes 12-13 and height at 14-15, low byte first, so
             // scale 1 keeps the canvas size.
             EXPECT_EQ(b[12] | b[13] << 8, c.Width * r.Scale);
             EXPECT_EQ(b[14] | b[15] << 8, c.Height * r.Scale);
         }},
        {"PNG into a new nested folder", ExportKind::Png, 3, 100, dir / "out/png/a/b", "",
         dir.Path() / "out/png/a/b", "PNG图片组导出完毕！",
         [](const Bytes& b, const ExportCanvas& c, const Row& r) {
             const Rgba png = DecodePng(b);
             EXPECT_EQ(png.width, c.Width * r.Scale);
             EXPECT_EQ(png.height, c.Height * r.Scale);
         }},
        {"APNG into a folder named from the sprite's", ExportKind::Apng, 2, 40, "  rel/apng ", "",
         dir.Path() / "rel/apng", "APNG动画导出完毕！",
         [](const Bytes& b, const ExportCanvas& c, const Row& r) {
             const Apng apng = DecodeApng(b);
             // The APNG holds both frames of the sprite, each with the row's 40 ms delay.
             EXPECT_EQ(apng.still.width, c.Width * r.Scale);
             ASSERT_EQ(apng.frames.size(), 2u);
             for (const ApngFrame& f : apng.frames) EXPECT_DOUBLE_EQ(f.delayMs, r.Delay);
         }},
        {"sheet into a chosen folder", ExportKind::Sheet, 2, 80, "typed/then/replaced",
         dir / "chosen/sheet", dir.Path() / "chosen/sheet", "精灵表导出完毕！",
         [](const Bytes& b, const ExportCanvas& c, const Row& r) {
             const Rgba sheet = DecodePng(b);
             EXPECT_EQ(sheet.width, 2 * c.Width * r.Scale);  // two frames a direction
             EXPECT_EQ(sheet.height, 2 * c.Height * r.Scale);
         }},
    };
    // Per row: an empty folder box writes beside the sprite, a typed relative folder with spaces
    // around it is trimmed and taken from the sprite's folder, missing nested folders are created,
    // and a folder picked with Browse replaces the typed one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh ScriptedDialogs and app for each row, so Infos and Errors hold only this row's
        // messages.
        dialogs = ScriptedDialogs();
        Start();
        const std::string hero = OpenHero();
        if (!row.Browsed.empty()) dialogs.FolderAnswers = {row.Browsed};
        Answer([&](TExportDialog& d) {
            d.FormatBox->setCurrentIndex(int(row.Kind));
            d.ScaleBox->setValue(row.Scale);
            d.DelayBox->setValue(row.Delay);
            d.FolderEdit->setText(QString::fromStdString(row.Typed));
            if (!row.Browsed.empty()) d.BrowseButton->click();
        });
        Main().ExportAs1->trigger();
        // Errors[0] is only streamed when the check fails, that is, when the vector is not empty.
        EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors[0];
        EXPECT_EQ(dialogs.Infos, StringList{row.Done});

        // Exactly the files the document names, byte for byte what the document itself
        // writes for the same dyed sprite and plan.
        const TWasFile& doc = app->State.Sprite;
        // The expected names come from the document's own ExportFileNames for the same base, scale
        // and delay.
        const ExportPlan plan{ExportBase(hero, row.Expected.string()), row.Scale, row.Delay};
        const StringList names = doc.ExportFileNames(row.Kind, plan);
        std::set<std::string> expected(names.begin(), names.end());
        // In the first row the sprite itself shares the output folder, so it is expected there
        // too.
        if (row.Expected == dir.Path()) expected.insert(hero);
        EXPECT_EQ(FilesIn(row.Expected), expected);

        // A separate export of a freshly loaded and dyed copy in another folder gives the
        // reference bytes; the two name lists are compared by position.
        const TempDir ref;
        kd::WriteWholeFile(ref.Path() / "hero.was", TwoByTwoSprite());
        TWasFile dyed;
        dyed.LoadFromFile(ref / "hero.was");
        dyed.DyeRange(0, 255, kDye);
        const ExportPlan refPlan{ExportBase(ref / "hero.was"), row.Scale, row.Delay};
        dyed.Export(row.Kind, refPlan);
        const StringList refNames = dyed.ExportFileNames(row.Kind, refPlan);
        ASSERT_EQ(refNames.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(kd::ReadWholeFile(names[i]), kd::ReadWholeFile(refNames[i])) << names[i];
        row.Look(kd::ReadWholeFile(names[0]), doc.ExportCanvasOf(), row);
        if (row.Kind == ExportKind::Sheet) {
            // For a sheet the second file is JSON, and its fourth frame, the last of the two
            // directions' two frames each, must carry the chosen delay.
            const auto json = nlohmann::json::parse(kd::ReadWholeFile(names[1]));
            EXPECT_EQ(json["frames"][3]["duration"], row.Delay);
        }
        // The main window is closed before the next row's Start replaces the app.
        Main().close();
    }
}

TEST_F(ExportAsTest, TheChoiceComesBackInANewWindowAndCancelForgetsItsChanges) {
    Start();
    OpenHero();
    // Sheet, scale 5 and 250 ms each differ from the defaults Tga, 1 and 100, so reading them back
    // proves they were stored.
    const ExportChoice chosen{ExportKind::Sheet, 5, 250, dir / "kept"};
    Answer([&](TExportDialog& d) {
        d.FormatBox->setCurrentIndex(int(chosen.Kind));
        d.ScaleBox->setValue(chosen.Scale);
        d.DelayBox->setValue(chosen.DelayMs);
        d.FolderEdit->setText(QString::fromStdString(chosen.Folder));
    });
    Main().ExportAs1->trigger();
    ASSERT_EQ(dialogs.Infos.size(), 1u);
    // On disk at once, not only in this process's memory.
    std::string stored;
    // The settings folder's files are read raw, so the choice must already be written to disk, not
    // only held by QSettings.
    for (const auto& e : fs::recursive_directory_iterator(settings.Path()))
        if (e.is_regular_file()) {
            const Bytes b = kd::ReadWholeFile(e.path());
            stored.append(b.begin(), b.end());
        }
    EXPECT_NE(stored.find("Format=sheet"), std::string::npos) << stored;

    // Cancel: nothing written, nothing said, nothing remembered.
    Answer(
        [&](TExportDialog& d) {
            d.FormatBox->setCurrentIndex(int(ExportKind::Png));
            d.ScaleBox->setValue(1);
            d.FolderEdit->setText(QString::fromStdString(dir / "cancelled"));
        },
        false);
    Main().ExportAs1->trigger();
    EXPECT_FALSE(fs::exists(dir / "cancelled"));
    EXPECT_EQ(dialogs.Infos.size(), 1u);
    EXPECT_TRUE(dialogs.Errors.empty());
    // Cancel leaves the dialog Rejected and the stored choice untouched, as the new window then
    // shows.
    EXPECT_EQ(Dialog().result(), QDialog::Rejected);

    // Destroying the app and starting another shows the choice comes back from the stored
    // settings, not from the old window.
    app.reset();
    Start();
    OpenHero();
    std::optional<ExportChoice> shown;
    bool delayOffered = false;
    Answer(
        [&](TExportDialog& d) {
            shown = d.Choice();
            delayOffered = d.DelayBox->isEnabled();
        },
        false);
    Main().ExportAs1->trigger();
    EXPECT_EQ(shown, chosen);
    // The delay box is enabled because the remembered format is the sheet.
    EXPECT_TRUE(delayOffered);
    // Three dialog runs in all: the export, the cancelled one and the look in the new window.
    EXPECT_EQ(dialogs.Executed, (StringList{"ExportDialog", "ExportDialog", "ExportDialog"}));
}

TEST_F(ExportAsTest, ARememberedChoiceOutOfRangeFallsBackToTheDefaults) {
    {
        // The first QSettings lives in its own scope, so it is gone before the reader opens
        // another.
        QSettings s = kui::KrombySettings();
        s.setValue("ExportAs/Format", "bmp");
        s.setValue("ExportAs/Scale", 9);
        s.setValue("ExportAs/DelayMs", "soon");
        s.setValue("ExportAs/Folder", "somewhere");
    }
    QSettings s = kui::KrombySettings();
    // An unknown format falls back to Tga, a scale of 9, above the maximum 8, to 1, and a
    // non-number delay to 100; the folder is kept as written.
    EXPECT_EQ(ReadExportChoice(s), (ExportChoice{ExportKind::Tga, 1, 100, "somewhere"}));
    // A zero scale and a zero delay are out of range too and give the same defaults.
    s.setValue("ExportAs/Scale", 0);
    s.setValue("ExportAs/DelayMs", 0);
    EXPECT_EQ(ReadExportChoice(s), (ExportChoice{ExportKind::Tga, 1, 100, "somewhere"}));
    // Every kind is remembered under a name the reader knows.
    for (ExportKind kind :
         {ExportKind::Tga, ExportKind::Png, ExportKind::Apng, ExportKind::Gif, ExportKind::Sheet}) {
        // Scale 8 is the maximum and the large delay is accepted, so each kind must round-trip
        // unchanged.
        const ExportChoice c{kind, 8, 999999999, ""};
        WriteExportChoice(s, c);
        EXPECT_EQ(ReadExportChoice(s), c) << int(kind);
    }
}

TEST_F(ExportAsTest, TheDelayIsOfferedOnlyToAnimationsAndSheets) {
    Start();
    TExportDialog& d = Dialog();
    ASSERT_EQ(d.FormatBox->count(), 5);  // GIF too
    const bool timed[] = {false, false, true, true, true};
    // Indexes 0 and 1 take no delay and 2 to 4 do; both the box and its label follow the chosen
    // format.
    for (int i = 4; i >= 0; --i) {
        d.FormatBox->setCurrentIndex(i);
        EXPECT_EQ(d.DelayBox->isEnabled(), timed[i]) << i;
        EXPECT_EQ(d.DelayLabel->isEnabled(), timed[i]) << i;
    }
    EXPECT_EQ(d.ScaleBox->minimum(), 1);
    EXPECT_EQ(d.ScaleBox->maximum(), 8);
    EXPECT_EQ(d.DelayBox->minimum(), 1);
    EXPECT_FALSE(d.FolderEdit->placeholderText().isEmpty());
}

TEST_F(ExportAsTest, TheFolderChooserStartsWhereTheFilesWouldGo) {
    Start();
    const std::string hero = OpenHero();
    StringList folders;
    Answer(
        [&](TExportDialog& d) {
            d.BrowseButton->click();  // cancelled: the box keeps its text
            folders.push_back(d.FolderEdit->text().toStdString());
            d.FolderEdit->setText("sub");
            d.BrowseButton->click();
        },
        false);
    Main().ExportAs1->trigger();
    ASSERT_EQ(dialogs.Folders.size(), 2u);
    EXPECT_EQ(dialogs.Folders[0].Caption, "选择输出文件夹");
    EXPECT_EQ(fs::path(dialogs.Folders[0].Start), dir.Path());
    // With the box empty the chooser starts in the sprite's folder; with the relative text sub it
    // starts in that folder's sub.
    EXPECT_EQ(fs::path(dialogs.Folders[1].Start), dir.Path() / "sub");
    EXPECT_EQ(folders, StringList{""});
}

TEST_F(ExportAsTest, AFailureShowsTheErrorBoxAndKeepsWhatWasWritten) {
    struct Row {
        const char* Name;
        std::function<std::string()> Prepare;  // the folder to export to
        const char* Named;                     // in the error's text
        StringList Kept;                       // files that must be there afterwards
    };
    const std::vector<Row> rows{
        {"a file where a folder must be made",
         [&] {
             // A plain file named blocker stands where the folder blocker must be made, and the
             // error must name blocker/sub.
             kd::WriteWholeFile(dir.Path() / "blocker", Bytes{1});
             return dir / "blocker/sub";
         },
         "blocker/sub",
         {}},
        {"the second file cannot be written",
         [&] {
             // A folder already named hero0001.png makes the second PNG fail after hero0000.png is
             // written, and that first file must remain.
             fs::create_directories(dir.Path() / "half/hero0001.png");
             return dir / "half";
         },
         "hero0001.png",
         {dir / "half/hero0000.png"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        dialogs = ScriptedDialogs();
        Start();
        OpenHero();
        const std::string folder = row.Prepare();
        Answer([&](TExportDialog& d) {
            d.FormatBox->setCurrentIndex(int(ExportKind::Png));
            d.FolderEdit->setText(QString::fromStdString(folder));
        });
        Main().ExportAs1->trigger();
        // One error, no success message, and whatever was written before the failure stays in
        // place.
        ASSERT_EQ(dialogs.Errors.size(), 1u);
        EXPECT_NE(dialogs.Errors[0].find(row.Named), std::string::npos) << dialogs.Errors[0];
        EXPECT_TRUE(dialogs.Infos.empty());
        for (const std::string& f : row.Kept) EXPECT_TRUE(fs::is_regular_file(f)) << f;
        Main().close();
    }
}

TEST_F(ExportAsTest, WithTheNoticeOffTheExportIsSilent) {
    Start();
    OpenHero();
    // GA1Click turns the export notice off, so a finished export adds no info box.
    Main().GA1Click();
    Answer([&](TExportDialog& d) { d.FolderEdit->setText(QString::fromStdString(dir / "quiet")); });
    Main().ExportAs1->trigger();
    // Only the folder is set, so the format stays TGA and a TGA file must appear.
    EXPECT_TRUE(fs::exists(dir / "quiet/hero1001.tga"));
    EXPECT_TRUE(dialogs.Infos.empty());
    EXPECT_TRUE(dialogs.Errors.empty());
}

}  // namespace
