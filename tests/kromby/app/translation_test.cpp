// Every text the viewer's windows show goes through translation, with the specified text as the
// source: a stand-in translation brackets each one, and nothing shown may escape it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>
#include <cstdlib>
#include <set>

#include "kd/file_io.h"
#include "kromby/app/about.h"
#include "kromby/app/export_dialog.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/main_form.h"
#include "kromby/palette/input.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/pal_view.h"
#include "kromby/palette/wdialog.h"
#include "tests/kromby/app/shown_texts.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/kromby/ui/gui_test_util.h"
#include "tests/support/lupdate.h"
#include "tests/support/temp_dir.h"

using namespace fixture;

namespace {

// What lupdate extracts from the viewer's sources, or nothing where it is not installed.
const std::optional<std::set<TextKey>>& ExtractedTexts() {
    // The static local runs lupdate at most once per test process, on first call, and every test
    // then shares the result; an empty optional means lupdate is not installed.
    static const auto texts = LupdateTexts(KD_LUPDATE, KD_SOURCE_DIR, KD_SOURCE_DIR "/kromby");
    return texts;
}

// Each text the windows asked to translate is one that lupdate finds in the sources, so a
// translation file made from them covers it.
void ExpectExtracted(const BracketingTranslator& translation) {
    // Each test checks only after its windows have asked for their texts, so `Asked` holds every
    // (context, source) pair they requested.
    const std::optional<std::set<TextKey>>& extracted = ExtractedTexts();
    if (!extracted) return;  // LupdateFindsEveryMessageOfTheTable reports the skip
    // Each pair must appear exactly as lupdate extracted it. A text built at run time, or given
    // under another context, shows up here with its context and source.
    for (const TextKey& asked : translation.Asked)
        EXPECT_TRUE(extracted->count(asked)) << asked.first << ": " << asked.second;
}

// Every entry of the message table, under the table's single context, must be extractable. Without
// lupdate the test is skipped, not failed, and the other tests' checks return quietly.
TEST(Lupdate, FindsEveryMessageOfTheTable) {
    if (!ExtractedTexts()) GTEST_SKIP() << "lupdate not found (Debian package qt6-l10n-tools)";
    for (const kmsg::Entry& e : kmsg::kTable)
        EXPECT_TRUE(ExtractedTexts()->count({kmsg::kContext, e.Source})) << e.Source;
}

// Member order matters: the translator is installed before any window exists, and members are
// destroyed in reverse order.
class WindowTextsTest : public QtTest {
  protected:
    std::string WriteSprite(const std::string& name, const Bytes& bytes) {
        const std::string path = dir / name;
        kd::WriteWholeFile(kd::PathFromUtf8(path), bytes);
        return path;
    }
    // One frame, two pixels wide and one high, using palette indices 1 and 2 over a palette whose
    // entries all differ.
    static Bytes SmallSprite() {
        const std::vector<WasPixel> px{Px(32, 1), Px(32, 2)};
        return SingleFrameFile(Frame::Encode(0, 0, 2, 1, px), DistinctPalette());
    }

    const BracketingTranslator translation;  // before any window: captions are set at creation
    const OwnSettings ownSettings;           // nothing remembered by another test shows here
    TempDir dir;
    ScriptedDialogs dialogs;
};

// The sprite path is passed as a start argument, so the main window opens it on being shown. The
// status bar, pickers and title then hold text filled in from the sprite.
TEST_F(WindowTextsTest, EveryCaptionLabelButtonMenuAndHintIsTranslated) {
    const std::string path = WriteSprite("hero.was", SmallSprite());
    KrombyApp app(dialogs, dir.Path(), {path});
    TMainForm& m = *app.MainForm;
    const std::vector<QString> texts = EveryShownText(app);

    // Empty texts carry nothing to translate and are skipped; every other shown text must come
    // back wrapped in ‹ ›.
    for (const QString& t : texts) {
        if (!t.isEmpty()) {
            EXPECT_TRUE(BracketingTranslator::Bracketed(t)) << t.toStdString();
        }
    }
    // Numbers and the version are filled in after translation.
    EXPECT_EQ(m.windowTitle(), "‹Kromby 2.0 正式版›");
    // The count, here one direction, sits inside the brackets because the translated template
    // receives the number afterwards.
    EXPECT_EQ(m.Panels[1]->text(), "‹精灵数: 1›");
    // `Pickers[2]` shows segment 3: picker numbering on screen is one-based.
    EXPECT_EQ(app.PalForm->Pickers[2]->title(), "‹3号分段›");
    EXPECT_EQ(app.AboutForm->Label1->text(), "‹Kromby Version 2.0›");
    ExpectExtracted(translation);
}

TEST_F(WindowTextsTest, MessagesQuestionsAndFileTypesAreTranslated) {
    KrombyApp app(dialogs, dir.Path(), {});
    TMainForm& m = *app.MainForm;
    m.show();

    // A file the core refuses: the error box shows the table's text, translated.
    dialogs.OpenAnswers = {WriteSprite("bad.was", Bytes(600, 'X'))};
    m.O1->trigger();
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"‹错误的文件标识！›"});
    // The single open dialog got the filter list. Only its visible text goes through translation,
    // while the glob pattern stays as written so file matching keeps working.
    ASSERT_EQ(dialogs.OpenFilters.size(), 1u);
    EXPECT_EQ(dialogs.OpenFilters[0][0].Text, "‹*.was;*.wap;*.tcp›");
    EXPECT_EQ(dialogs.OpenFilters[0][0].Pattern, "*.was;*.wap;*.tcp");  // patterns never are

    const std::string path = WriteSprite("hero.was", SmallSprite());
    dialogs.OpenAnswers = {path};
    m.O1->trigger();
    dialogs.SaveAnswers = {path};
    dialogs.QuestionAnswers = {true};
    // Saving over the file just opened triggers the overwrite question. The scripted "yes" lets
    // the save go on to its completion message.
    m.N2->trigger();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "‹提示›");
    // The path is inserted after translation, so it appears verbatim inside the brackets; `\r`
    // separates the two lines of the question.
    EXPECT_EQ(dialogs.Questions[0].Text, "‹文件" + path + "已存在\r是否覆盖？›");
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"‹保存完毕！›"});
    m.GA1->trigger();
    // Toggling the export notice swaps the action's caption to its other state, which must be
    // translated too.
    EXPECT_EQ(m.GA1->text(), "‹导出提示关›");
    ExpectExtracted(translation);
}

TEST_F(WindowTextsTest, ThePaletteViewTheStatusOfPlaybackAndTheUndoItemsAreTranslated) {
    const std::string path = WriteSprite("hero.was", SmallSprite());
    KrombyApp app(dialogs, dir.Path(), {path});
    TMainForm& m = *app.MainForm;
    m.show();
    // The mouse move over the palette view fills its label with the entry under the cursor.
    // Faster1 and Pause1 then make the playback status show both speed and pause.
    m.PalView1->trigger();
    TPalView& view = *m.PalView;
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 40), view.mapToGlobal(QPointF(20, 40)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    m.Faster1->trigger();
    m.Pause1->trigger();
    m.ResetPalette1->trigger();  // a step, even where it changes nothing visible to undo
    // Dyeing the whole range changes the working palette, so the next reset has something to
    // restore and pushes a named undo step.
    app.State.Sprite.DyeRange(0, 255, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.ResetPalette1->trigger();

    std::vector<QString> texts = ShownTexts(view, {});
    texts.push_back(view.Label1->text());
    texts.push_back(m.Panels[3]->text());
    texts.push_back(m.Undo1->text());
    texts.push_back(m.Redo1->text());
    texts.push_back(m.Recent1->title());
    for (const QString& t : texts)
        EXPECT_TRUE(BracketingTranslator::Bracketed(t)) << t.toStdString();
    // This guards against the bracket check passing vacuously on a label that the mouse move never
    // filled.
    EXPECT_FALSE(view.Label1->text().isEmpty());
    // The step's name is translated on its own and then placed into the translated "undo"
    // template, hence the nested brackets.
    EXPECT_EQ(m.Undo1->text(), "‹撤销 ‹还原原始调色板››");
    EXPECT_EQ(m.Panels[3]->text(), "‹速度 1.5×›  ‹暂停 第1/1帧›");
    ExpectExtracted(translation);
}

// A second settings scope for the export dialog's remembered format.
class ExportTextsTest : public WindowTextsTest {
  protected:
    const OwnSettings settings;  // the dialog remembers its choice
};

TEST_F(ExportTextsTest, TheExportDialogItsFormatsChooserAndMessageAreTranslated) {
    const std::string path = WriteSprite("hero.was", SmallSprite());
    KrombyApp app(dialogs, dir.Path(), {path});
    TMainForm& m = *app.MainForm;
    m.show();
    std::vector<QString> texts;
    // The dialog runs modally, so its texts are collected inside the execute hook. Browse produces
    // the folder request, and choosing PNG then OK runs the export that reports completion.
    dialogs.OnExecute = [&](QDialog& d) {
        auto& e = dynamic_cast<TExportDialog&>(d);
        texts = ShownTexts(e, {});
        for (int i = 0; i < e.FormatBox->count(); ++i) texts.push_back(e.FormatBox->itemText(i));
        texts.push_back(e.FolderEdit->placeholderText());
        e.BrowseButton->click();
        e.FormatBox->setCurrentIndex(int(ExportKind::Png));
        e.OkButton->click();
    };
    m.ExportAs1->trigger();
    // Exactly one folder request comes from the Browse click, and its caption joins the checked
    // texts.
    ASSERT_EQ(dialogs.Folders.size(), 1u);
    texts.push_back(QString::fromStdString(dialogs.Folders[0].Caption));
    ASSERT_EQ(dialogs.Infos.size(), 1u);
    texts.push_back(QString::fromStdString(dialogs.Infos[0]));

    for (const QString& t : texts)
        EXPECT_TRUE(BracketingTranslator::Bracketed(t)) << t.toStdString();
    EXPECT_EQ(dialogs.Infos[0], "‹PNG图片组导出完毕！›");
    ExpectExtracted(translation);
}

}  // namespace
