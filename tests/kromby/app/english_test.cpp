// The viewer under an English desktop: its real English translation, installed as the program
// installs it, leaves no Chinese in any window, message or question; and the programs' command
// lines (--help, --version, --lang) as a user meets them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include "kd/file_io.h"
#include "kd/ui_language.h"
#include "kromby/app/export_dialog.h"
#include "tests/kromby/app/shown_texts.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/kromby/ui/gui_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/english_check.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
using namespace std::chrono_literals;

namespace {

// lupdate extracts every translatable text from the kromby and common/uilang sources, and each
// must have an English entry in kromby_en.ts; without the tool the test is skipped, not failed.
TEST(KrombyEnglishFile, TranslatesEveryTextOfTheSources) {
    const auto extracted = LupdateTexts(
        KD_LUPDATE, KD_SOURCE_DIR,
        std::vector<std::string>{KD_SOURCE_DIR "/kromby", KD_SOURCE_DIR "/common/uilang"});
    if (!extracted) GTEST_SKIP() << "lupdate not found (Debian package qt6-l10n-tools)";
    ExpectCompleteEnglish(KD_SOURCE_DIR "/kromby/translations/kromby_en.ts", *extracted);
}

class EnglishTest : public QtTest {
  protected:
    // InstallLanguage returns the translator it installed from the embedded .qm; the destructor
    // removes and deletes it so later tests run untranslated, and each test asserts it is not null
    // before relying on it.
    EnglishTest() : english_(kd::InstallLanguage(kd::UiLanguage::English, ":/i18n/kromby_en.qm")) {}
    ~EnglishTest() override {
        QCoreApplication::removeTranslator(english_);
        delete english_;
    }
    // Writes a one-frame 2 x 1 sprite with two distinct pixels and a distinct palette, and returns
    // its path for the app to open.
    std::string WriteSprite(const std::string& name) {
        const std::vector<WasPixel> px{Px(32, 1), Px(32, 2)};
        const std::string path = dir / name;
        kd::WriteWholeFile(kd::PathFromUtf8(path),
                           SingleFrameFile(Frame::Encode(0, 0, 2, 1, px), DistinctPalette()));
        return path;
    }
    // Each text that stays Chinese fails, named.
    static void ExpectEnglish(const std::vector<QString>& texts) {
        for (const QString& t : texts) EXPECT_FALSE(HasChinese(t)) << t.toStdString();
    }

    QTranslator* english_;
    TempDir dir;
    ScriptedDialogs dialogs;
    const OwnSettings settings;  // the export dialog remembers its choice
};

TEST_F(EnglishTest, NoWindowShowsChineseAndEveryTextFits) {
    ASSERT_NE(english_, nullptr) << "the embedded :/i18n/kromby_en.qm";
    // The app starts with the sprite loaded, so the status panels show its direction and frame
    // counts.
    KrombyApp app(dialogs, dir.Path(), {WriteSprite("hero.was")});
    ExpectEnglish(EveryShownText(app));
    // The windows keep their fixed sizes: every English text must fit in them.
    for (QWidget* w : std::initializer_list<QWidget*>{app.MainForm, app.PalForm, app.InputForm,
                                                      app.AboutForm, app.WpalDialog})
        EXPECT_EQ(Clipped(*w), std::vector<std::string>{}) << w->objectName().toStdString();

    TMainForm& m = *app.MainForm;
    std::vector<QString> menus;
    for (QAction* menu : m.menuBar()->actions()) menus.push_back(menu->text());
    EXPECT_EQ(menus, (std::vector<QString>{"&File", "&Edit", "&View", "&Help"}));
    EXPECT_EQ(m.windowTitle(), "Kromby 2.0");
    // Panels 1 and 2 count the loaded sprite's directions and frames, one each.
    EXPECT_EQ(m.Panels[1]->text(), "Directions: 1");
    EXPECT_EQ(m.Panels[2]->text(), "Frames: 1");
}

TEST_F(EnglishTest, MessagesQuestionsAndTheExportDialogSpeakEnglish) {
    ASSERT_NE(english_, nullptr);
    KrombyApp app(dialogs, dir.Path(), {});
    TMainForm& m = *app.MainForm;
    m.show();
    dialogs.OpenAnswers = {dir / "bad.was"};
    // A 600-byte file of X bytes is rejected for its signature; the open dialog was offered one
    // filter list, whose first entry is checked.
    kd::WriteWholeFile(dir.Path() / "bad.was", Bytes(600, 'X'));
    m.O1->trigger();
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Wrong file signature!"});
    ASSERT_EQ(dialogs.OpenFilters.size(), 1u);
    EXPECT_EQ(dialogs.OpenFilters[0][0].Text, "Sprite files");
    EXPECT_EQ(dialogs.OpenFilters[0][0].Pattern, "*.was;*.wap;*.tcp");

    const std::string path = WriteSprite("hero.was");
    dialogs.OpenAnswers = {path};
    m.O1->trigger();
    // Saving to the sprite's own path makes the program ask before replacing it; answering yes
    // saves and reports it.
    dialogs.SaveAnswers = {path};
    dialogs.QuestionAnswers = {true};
    m.N2->trigger();
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Confirm");
    EXPECT_EQ(dialogs.Questions[0].Text,
              "The file " + path + " already exists.\rDo you want to replace it?");
    EXPECT_EQ(dialogs.Infos, std::vector<std::string>{"Saved!"});
    // Triggering GA1 switches the export notice, and the action's text changes with it.
    m.GA1->trigger();
    EXPECT_EQ(m.GA1->text(), "Export Notice Off");

    std::vector<QString> texts;
    // While the export dialog is open, its shown texts, every format name and the folder box's
    // placeholder are collected and checked for clipping; Browse opens the folder chooser, whose
    // caption is collected afterwards, then OK starts the export.
    dialogs.OnExecute = [&](QDialog& d) {
        auto& e = dynamic_cast<TExportDialog&>(d);
        texts = ShownTexts(e, {});
        for (int i = 0; i < e.FormatBox->count(); ++i) texts.push_back(e.FormatBox->itemText(i));
        texts.push_back(e.FolderEdit->placeholderText());
        EXPECT_EQ(Clipped(e), std::vector<std::string>{});
        e.BrowseButton->click();
        e.OkButton->click();
    };
    m.ExportAs1->trigger();
    ASSERT_EQ(dialogs.Folders.size(), 1u);
    texts.push_back(QString::fromStdString(dialogs.Folders[0].Caption));
    // Every info and error shown so far, the earlier Saved! included, is checked as well.
    for (const std::string& info : dialogs.Infos) texts.push_back(QString::fromStdString(info));
    for (const std::string& error : dialogs.Errors) texts.push_back(QString::fromStdString(error));
    ExpectEnglish(texts);
}

// Chinese, for a Chinese locale and every locale without a translation, is the program as written:
// only Qt's own texts are translated.
TEST(ChineseTest, EveryWindowTextStaysAsWritten) {
    EnsureQtApp();
    // The Chinese setting is given the same .qm path; the texts expected below are the sources'
    // own, so none of them may be translated.
    QTranslator* chinese = kd::InstallLanguage(kd::UiLanguage::Chinese, ":/i18n/kromby_en.qm");
    const TempDir dir;
    ScriptedDialogs dialogs;
    const std::vector<WasPixel> px{Px(32, 1), Px(32, 2)};
    const std::string path = dir / "hero.was";
    kd::WriteWholeFile(kd::PathFromUtf8(path),
                       SingleFrameFile(Frame::Encode(0, 0, 2, 1, px), DistinctPalette()));
    {
        // The app lives in its own scope so its windows are gone before the translator is removed
        // and deleted.
        KrombyApp app(dialogs, dir.Path(), {path});
        app.MainForm->show();
        std::vector<QString> menus;
        for (QAction* menu : app.MainForm->menuBar()->actions()) menus.push_back(menu->text());
        EXPECT_EQ(menus, (std::vector<QString>{"文件(&F)", "编辑(&E)", "查看(&V)", "帮助(&H)"}));
        EXPECT_EQ(app.MainForm->windowTitle(), "Kromby 2.0 正式版");
        EXPECT_EQ(app.MainForm->Panels[1]->text(), "精灵数: 1");
        EXPECT_EQ(app.WpalDialog->TabControl1->tabText(1), "大话调色板");
    }
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
}

// The program itself: what --help, --version and a bad option print, under each locale.
class KrombyCommandLineTest : public testing::Test {
  protected:
    // Runs the built program in the temp folder with a 20-second limit; LANG chooses the locale
    // while LC_ALL, LC_MESSAGES and LANGUAGE are set empty so they cannot override it, and the
    // offscreen platform lets it run without a display.
    ChildRun Run(std::vector<std::string> args, const std::string& lang) {
        args.insert(args.begin(), KD_KROMBY);
        ChildOptions options;
        options.environment = {"LANG=" + lang,
                               "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "QT_QPA_PLATFORM=offscreen"};
        return RunChild(args, dir.Path(), 20s, options);
    }
    TempDir dir;
};

TEST_F(KrombyCommandLineTest, HelpSpeaksTheLocalesLanguageOrTheOneAskedFor) {
    // English locales get English; zh_CN, C, POSIX and de_DE get the sources' Chinese, since only
    // English is translated; --lang overrides LANG whether it comes before or after --help.
    const struct {
        std::vector<std::string> args;
        const char* lang;
        const char* says;
    } cases[] = {
        {{"--help"}, "en_US.UTF-8", "Show this help and quit."},
        {{"-h"}, "en_GB.UTF-8", "Show this help and quit."},
        {{"--help"}, "zh_CN.UTF-8", "显示这些说明，然后退出。"},
        {{"--help"}, "C", "显示这些说明，然后退出。"},
        {{"--help"}, "POSIX", "显示这些说明，然后退出。"},
        {{"--help"}, "de_DE.UTF-8", "显示这些说明，然后退出。"},
        {{"--help", "--lang", "zh"}, "en_US.UTF-8", "显示这些说明，然后退出。"},
        {{"--lang", "en", "--help"}, "C.UTF-8", "Show this help and quit."},
    };
    for (const auto& c : cases) {
        const ChildRun r = Run(c.args, c.lang);
        // A run that did not finish stops the test before its exit code and output are read.
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << c.lang << " " << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.lang << ":\n" << r.out;
        // Every help text, in either language, lists the --lang option.
        EXPECT_NE(r.out.find("--lang <zh|en>"), std::string::npos) << r.out;
    }
}

TEST_F(KrombyCommandLineTest, VersionPrintsAndABadOptionFails) {
    const ChildRun version = Run({"--version"}, "C");
    EXPECT_EQ(version.exitCode, 0);
    // --version prints exactly one line on stdout and exits 0.
    EXPECT_EQ(version.out, "kromby 2.0\n");

    const ChildRun bad = Run({"--bogus"}, "en_US.UTF-8");
    ASSERT_TRUE(bad.finished);
    // An unknown option exits with 2, prints nothing on stdout, and on stderr names the option
    // without its dashes and points to --help.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("kromby: Unknown option 'bogus'."), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Run kromby --help to see the options."), std::string::npos) << bad.err;

    // An unsupported --lang value also exits with 2, and its message is in Chinese, the language
    // LANG chooses here.
    const ChildRun lang = Run({"--lang", "fr"}, "zh_CN.UTF-8");
    EXPECT_EQ(lang.exitCode, 2);
    EXPECT_NE(lang.err.find("不支持的界面语言：fr（可选 zh 或 en）"), std::string::npos)
        << lang.err;
}

}  // namespace
