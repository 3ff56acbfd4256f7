/*
 * Drives the extractor's main window CDravikDlg and its CDravikApp through one offscreen
 * QApplication, with ScriptedDialogs answering every folder picker and recording every message.
 * Each fixture test builds a workspace in a temporary folder, makes small game folders holding a
 * cache and a mypal.wdf palette package, clicks the window's buttons, and checks messages, log
 * lines, written files and window state. Other tests check that every text goes through
 * translation and is found by lupdate, that the window keeps answering and can be cancelled during
 * a long run, that options persist through QSettings, and that the built program handles its
 * command line as a child process.
 */
#include "dravik/app/dravik_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "dravik/app/about_dlg.h"
#include "dravik/app/dialogs.h"
#include "dravik/app/dravik_app.h"
#include "kd/ui_language.h"
#include "tests/support/child_process.h"
#include "tests/support/dravik_test_util.h"
#include "tests/support/english_check.h"
#include "tests/support/lupdate.h"
#include "tests/support/png_reader.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Answers the folder picker from a script and records every message and prompt.
class ScriptedDialogs : public DravikDialogs {
  public:
    // Each picker call takes the front answer, and nullopt plays a cancelled picker. An empty
    // queue records a failure and also answers as cancelled, so an unexpected picker never blocks
    // a test.
    std::deque<std::optional<QString>> folders;
    // Every prompt passed to the picker and every message shown, in the order they came. Tests
    // compare these vectors whole, so an extra or repeated message fails them.
    std::vector<QString> prompts, messages;
    int aboutShown = 0;

    std::optional<QString> BrowseForFolder(QWidget*, const QString& prompt) override {
        prompts.push_back(prompt);
        EXPECT_FALSE(folders.empty()) << "unexpected folder picker";
        if (folders.empty()) return std::nullopt;
        auto answer = folders.front();
        folders.pop_front();
        return answer;
    }
    void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
    void ShowAbout(QWidget*) override { ++aboutShown; }
};

// Globals, so they outlive the QApplication built from them on first use.
int argc = 1;
char arg0[] = "dravik_app_test";
char* argv[] = {arg0, nullptr};
// One QApplication for every test in the process. It is created on the first call and never
// destroyed.
QApplication* App() {
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class DravikDlgTest : public testing::Test {
  protected:
    // The program folder is made before InitWorkspace because Log reads programDir/log.txt. The
    // window is built after the workspace, from the same workspace, dialogs, config path and log
    // place.
    void SetUp() override {
        App();
        fs::create_directories(programDir);
        app.InitWorkspace();
        dlg = std::make_unique<CDravikDlg>(app.Workspace(), dialogs, app.ConfigPath(), app.Log());
    }
    // The window goes first, while the workspace it was built on still exists.
    void TearDown() override {
        dlg.reset();
        app.FreeWorkspace();
    }
    // A game directory with a two-image cache (one image coloured from the package) and its
    // mypal.wdf package.
    QString MakeGame(const std::string& name) {
        // Each name gives its own folder, so gameA and gameB are two separate game directories.
        const fs::path game = dir.Path() / name;
        CacheImage bare;
        bare.Width = 2;
        bare.Height = 1;
        bare.Rows = {{0x82, 1}};
        CacheEntry child{WeaponInfo(1), 1, 1, {bare}, {}};
        WriteCache(game, BuildCache({{WeaponInfo(1), 1, 1, {bare}, {child}}}));
        // The package's weapon palette is what colours the exported image. The full-run test reads
        // it back as red 248.
        WriteZipPackage(game / "mypal.wdf", {{"mypal/weapon/1.pal", BuildPal({{}, {0, 0, 255}})}});
        return QString::fromStdString(game.string());
    }
    // Flushes the workspace log so the lines read back include everything written so far.
    std::vector<std::string> Log() {
        app.Workspace().log.Flush();
        return ReadLogLines(programDir / "log.txt");
    }

    // Member order matters. dir is built first and destroyed last, programDir and the app's paths
    // come from it, and dialogs is declared before app so it outlives the app that holds it.
    TempDir dir;
    fs::path programDir = dir.Path() / "bin";
    ScriptedDialogs dialogs;
    CDravikApp app{dialogs, programDir, dir.Path() / "state"};
    std::unique_ptr<CDravikDlg> dlg;
};

// With no translator installed, the window and the about box show their Chinese source texts. The
// title and the Go button are English in the source itself.
TEST_F(DravikDlgTest, WindowTexts) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Dravik v1.0"));
    EXPECT_EQ(dlg->m_btnGo->text(), QStringLiteral("Go"));
    EXPECT_EQ(dlg->BrowseGameButton()->text(), QStringLiteral("..."));
    EXPECT_EQ(dlg->m_progress->minimum(), 0);
    EXPECT_EQ(dlg->m_progress->maximum(), 100);
    QStringList labels;
    for (auto* l : dlg->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(
        labels.contains(QStringLiteral("游戏目录:(经典版选择游戏所在目录,唯美版选择vmres目录)")));
    EXPECT_TRUE(labels.contains(QStringLiteral("导出目录:(建议选择NTFS分区上的目录)")));
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Dravik"));
    EXPECT_EQ(about.findChild<QLabel*>("name")->text(), QStringLiteral("Dravik 1.0 版"));
    EXPECT_EQ(about.findChild<QPushButton*>("ok")->text(), QStringLiteral("确定"));
}

// An empty game folder is reported first, whatever the export box holds. A refused click leaves Go
// enabled, leaves the boxes as typed and writes no log line.
TEST_F(DravikDlgTest, EmptyFieldsShowTheirMessageAndNothingElse) {
    struct Case {
        const char* game;
        const char* exportDir;
        QString message;
    } cases[] = {
        {"", "", QStringLiteral("请先选择游戏目录！")},
        {"", "/out", QStringLiteral("请先选择游戏目录！")},
        {"/game", "", QStringLiteral("请先选择导出目录！")},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        dlg->GameDirEdit()->setText(c.game);
        dlg->ExportDirEdit()->setText(c.exportDir);
        dlg->m_btnGo->click();
        EXPECT_EQ(dialogs.messages, std::vector<QString>{c.message})
            << c.game << "|" << c.exportDir;
        EXPECT_TRUE(dlg->m_btnGo->isEnabled());
        EXPECT_EQ(dlg->GameDirEdit()->text(), QString(c.game));  // the boxes are not rewritten
    }
    EXPECT_TRUE(Log().empty());
}

// The queue answers three picks: a new folder, the same folder, and a cancel. Only the first sets
// m_bGameDirChanged. The flag is cleared by hand in between, so the second pick shows that it does
// not set it again.
TEST_F(DravikDlgTest, BrowsingSetsTheChangedFlagOnlyForANewGameDirectory) {
    dialogs.folders = {QStringLiteral("/games/a"), QStringLiteral("/games/a"), std::nullopt};
    dlg->BrowseGameButton()->click();
    EXPECT_TRUE(dlg->m_bGameDirChanged);
    dlg->m_bGameDirChanged = false;
    dlg->BrowseGameButton()->click();  // the same folder again
    EXPECT_FALSE(dlg->m_bGameDirChanged);
    dlg->BrowseGameButton()->click();  // cancelled
    EXPECT_FALSE(dlg->m_bGameDirChanged);
    EXPECT_EQ(dlg->m_strGameDir, QStringLiteral("/games/a"));
    EXPECT_EQ(dialogs.prompts, std::vector<QString>(3, QStringLiteral("请选择游戏目录:")));

    // Choosing the export folder rewrites both boxes from the members, replacing typed text.
    dlg->GameDirEdit()->setText(QStringLiteral("/typed/by/hand"));
    dialogs.folders = {QStringLiteral("/out")};
    dlg->BrowseExportButton()->click();
    EXPECT_EQ(dialogs.prompts.back(), QStringLiteral("请选择导出目录:"));
    EXPECT_EQ(dlg->GameDirEdit()->text(), QStringLiteral("/games/a"));
    EXPECT_EQ(dlg->ExportDirEdit()->text(), QStringLiteral("/out"));
}

TEST_F(DravikDlgTest, FullRunsAndTheCloseAllDataFileLine) {
    const QString gameA = MakeGame("gameA"), gameB = MakeGame("gameB");
    const QString out = QString::fromStdString((dir.Path() / "out").string());
    dialogs.folders = {gameA};
    dlg->BrowseGameButton()->click();
    dlg->ExportDirEdit()->setText(out);
    // "Go" is the only guard against a second run: it stays disabled while the bar moves.
    std::vector<int> positions;
    bool goEnabledDuringRun = false;
    // Records each bar position and whether Go was ever enabled while the bar moved. The checks
    // after the click rely on click() returning only once the run is over.
    QObject::connect(dlg->m_progress, &QProgressBar::valueChanged, [&](int v) {
        positions.push_back(v);
        goEnabledDuringRun = goEnabledDuringRun || dlg->m_btnGo->isEnabled();
    });
    dlg->m_btnGo->click();

    EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("完毕！")});
    EXPECT_EQ(dlg->m_progress->value(), 100);
    EXPECT_FALSE(goEnabledDuringRun);
    EXPECT_GT(positions.size(), 1u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(dlg->m_btnGo->isEnabled());
    EXPECT_FALSE(dlg->m_bGameDirChanged);
    // After a run the stored game folder carries a trailing slash, so comparing it with gameA
    // alone would fail.
    EXPECT_EQ(dlg->m_strGameDir, gameA + "/");
    auto lines = Log();
    ASSERT_FALSE(lines.empty());
    // The first run after a new game folder begins by closing the packages.
    EXPECT_EQ(lines.front(), "[LOG] CloseAllDataFile.");
    const auto tga = kd::ReadWholeFile(dir.Path() / "out" / "00000001_0000_0000.tga");
    // 18 header bytes plus 2 × 1 pixels of 4 bytes. Offset 18 + 2 is the first pixel's red in B,
    // G, R, A order.
    ASSERT_EQ(tga.size(), 18u + 8u);
    EXPECT_EQ(tga[18 + 2], 248);  // red from the package's weapon palette

    // Same directory again: the packages are opened again but not closed first.
    const size_t before = lines.size();
    dlg->m_btnGo->click();
    lines = Log();
    // Still exactly one close in the whole log, because the first run cleared the flag.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[LOG] CloseAllDataFile."), 1);
    EXPECT_GT(lines.size(), before);

    // Browsing to another game directory: that run's first line closes the packages.
    const size_t third = lines.size();
    dialogs.folders = {gameB};
    dlg->BrowseGameButton()->click();
    dlg->m_btnGo->click();
    lines = Log();
    ASSERT_GT(lines.size(), third);
    EXPECT_EQ(lines[third], "[LOG] CloseAllDataFile.");
}

// The game folder does not exist, so nothing is exported and two errors are logged. The closing
// message keeps 完毕！ as its first line and adds a second line with the image and error counts and
// the log file's path. The bar stays at 0.
TEST_F(DravikDlgTest, RunWithErrorsSaysSoAfterTheFirstLine) {
    dlg->GameDirEdit()->setText(QString::fromStdString((dir.Path() / "no-game").string()));
    dlg->ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    dlg->m_btnGo->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QStringList parts = dialogs.messages[0].split('\n');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("完毕！"));
    // mypal.wdf and v3d.hdr are both missing.
    EXPECT_TRUE(parts[1].contains(QStringLiteral("0 个图像")) &&
                parts[1].contains(QStringLiteral("2 个错误")))
        << parts[1].toStdString();
    EXPECT_TRUE(parts[1].contains(QString::fromStdString((programDir / "log.txt").string())));
    EXPECT_EQ(dlg->m_progress->value(), 0);
}

TEST_F(DravikDlgTest, AboutBoxFromTheMenuItemOnly) {
    // A system command that is not the about item must leave the about box closed.
    dlg->OnSysCommand(0xF060 + 1);  // some other system command
    EXPECT_EQ(dialogs.aboutShown, 0);
    auto* about = dlg->findChild<QAction*>("IDM_ABOUTBOX");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("关于 Dravik(&A)..."));
    // Only the IDM_ABOUTBOX action opens the about box, once per trigger.
    about->trigger();
    EXPECT_EQ(dialogs.aboutShown, 1);
}

// The program folder would sit under a regular file, so it cannot be made there. The log falls
// back to state/dravik/log.txt. The failing run's message names that path, and the lines are
// present once the workspace is freed.
TEST(DravikApp, LogGoesToTheStateFolderWhenTheProgramFolderIsNotWritable) {
    App();
    TempDir dir;
    kd::WriteWholeFile(dir.Path() / "file", std::vector<uint8_t>{1});
    ScriptedDialogs dialogs;
    CDravikApp app(dialogs, dir.Path() / "file" / "bin", dir.Path() / "state" / "dravik");
    app.InitWorkspace();
    EXPECT_TRUE(app.Log().fallback);
    EXPECT_EQ(app.Log().path, dir.Path() / "state" / "dravik" / "log.txt");
    CDravikDlg dlg(app.Workspace(), dialogs, app.ConfigPath(), app.Log());
    dlg.GameDirEdit()->setText(QString::fromStdString(dir.Path().string()));
    dlg.ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    dlg.m_btnGo->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QString::fromStdString(app.Log().path.string())));
    app.FreeWorkspace();
    EXPECT_FALSE(ReadLogLines(app.Log().path).empty());
}

// A configuration that is no regular file (here a folder) is one error line, and the run does
// not start: no package is closed or opened, no cache read, and the pending close of the
// packages waits for the next run that starts.
TEST_F(DravikDlgTest, RefusedConfigurationStartsNoRun) {
    // The folder at the config path is the only thing wrong here: the game and export folders are
    // valid. The error line carries the system's "Is a directory" text.
    fs::create_directories(app.ConfigPath());
    dialogs.folders = {MakeGame("game")};
    dlg->BrowseGameButton()->click();
    dlg->ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    dlg->m_btnGo->click();
    EXPECT_EQ(Log(),
              std::vector<std::string>{"[ERROR] Cannot read \"" + app.ConfigPath().string() +
                                       "\": Is a directory; the configuration is not read."});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(
        dialogs.messages[0].startsWith(QStringLiteral("完毕！\n已写出 0 个图像，记录了 1 个错误")))
        << dialogs.messages[0].toStdString();
    EXPECT_FALSE(fs::exists(dir.Path() / "out"));
    EXPECT_TRUE(dlg->m_bGameDirChanged);
    EXPECT_TRUE(dlg->m_btnGo->isEnabled());

    // With the folder gone, the next run starts. Entry 0 of the log stays the earlier error, and
    // the delayed close is this run's first line, entry 1.
    fs::remove(app.ConfigPath());
    dlg->m_btnGo->click();
    const auto lines = Log();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[LOG] CloseAllDataFile.");
    EXPECT_TRUE(fs::exists(dir.Path() / "out" / "00000000_0000_0000.tga"));
    EXPECT_FALSE(dlg->m_bGameDirChanged);
}

// InstallQtTranslations must give Qt's own buttons Chinese texts. The test is skipped where
// qtbase_zh_CN.qm is missing. The translator is removed and deleted so later tests see Qt's
// English again.
TEST(DravikApp, QtsOwnButtonsSpeakChinese) {
    App();
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's translations are not installed";
    QTranslator* translator = InstallQtTranslations(*App());
    ASSERT_NE(translator, nullptr);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST_F(DravikDlgTest, LogThatCannotBeWrittenIsSaidAtTheEnd) {
    dravik::Workspace ws;
    // /dev/full opens, but every write to it fails for lack of space.
    ASSERT_TRUE(ws.log.Open("/dev/full"));
    // The window gets its own workspace whose log is /dev/full. The run still exports, and the
    // closing message reports the log as incomplete and names its path.
    CDravikDlg full(ws, dialogs, app.ConfigPath(), LogPlace{"/dev/full", false});
    full.GameDirEdit()->setText(MakeGame("game"));
    full.ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    full.m_btnGo->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("完毕！\n日志写入失败，内容不完整：/dev/full"));
    EXPECT_TRUE(fs::exists(dir.Path() / "out" / "00000001_0000_0000.tga"));  // the run went on
}

// A stand-in translation of the extractor's windows: every text asked for comes back in
// brackets, and is remembered.
class BracketingTranslator : public QTranslator {
  public:
    // mutable because translate is const. Keys are (context, source) pairs, so a text asked for
    // many times is stored once.
    mutable std::set<TextKey> asked;
    QString translate(const char* context, const char* source, const char*, int) const override {
        const std::string c = context;
        // Texts from other contexts, Qt's own among them, get an empty answer, which Qt treats as
        // not translated.
        if (c != "CDravikDlg" && c != "CAboutDlg") return {};
        asked.insert({c, source});
        return "[" + QString::fromUtf8(source) + "]";
    }
    bool isEmpty() const override { return false; }
};

// What lupdate extracts from the extractor's window sources; nullopt where it is not installed.
std::optional<std::set<TextKey>> ExtractedTexts() {
    // KD_LUPDATE and KD_SOURCE_DIR come from the build. Extraction is limited to the dravik app's
    // sources.
    return LupdateTexts(KD_LUPDATE, KD_SOURCE_DIR, KD_SOURCE_DIR "/dravik/app");
}

// Every Chinese text of the windows, messages and prompts included, goes through translation
// with the exact text as its source, and lupdate finds each one in the sources.
TEST_F(DravikDlgTest, EveryChineseTextGoesThroughTranslation) {
    // Installed before the windows are built, so texts set in their constructors pass through it
    // too.
    BracketingTranslator translation;
    QCoreApplication::installTranslator(&translation);
    CDravikDlg d(app.Workspace(), dialogs, app.ConfigPath(), app.Log());
    CAboutDlg about;
    // Any character beyond ASCII counts as Chinese here. Each such text must have come back
    // bracketed.
    auto chinese = [](const QString& t) {
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0x7F; });
    };
    std::vector<QString> shown{about.windowTitle()};
    for (QWidget* w : {static_cast<QWidget*>(&d), static_cast<QWidget*>(&about)}) {
        for (QLabel* l : w->findChildren<QLabel*>()) shown.push_back(l->text());
        for (QPushButton* b : w->findChildren<QPushButton*>()) shown.push_back(b->text());
        for (QAction* a : w->actions()) shown.push_back(a->text());
    }
    // The empty game field makes the first Go click show the empty-field message. The picker then
    // answers the game folder and then the export folder, in that order, for a whole run.
    d.GameDirEdit()->clear();
    d.m_btnGo->click();  // the empty-field message
    dialogs.folders = {MakeGame("game"), QString::fromStdString((dir.Path() / "out").string())};
    d.BrowseGameButton()->click();
    d.BrowseExportButton()->click();
    d.m_btnGo->click();  // a whole run and its closing message
    shown.insert(shown.end(), dialogs.messages.begin(), dialogs.messages.end());
    shown.insert(shown.end(), dialogs.prompts.begin(), dialogs.prompts.end());
    QCoreApplication::removeTranslator(&translation);

    EXPECT_EQ(dialogs.messages, (std::vector<QString>{QStringLiteral("[请先选择游戏目录！]"),
                                                      QStringLiteral("[完毕！]")}));
    int translated = 0;
    for (const QString& t : shown) {
        if (!chinese(t)) continue;
        EXPECT_TRUE(t.startsWith('[') && t.endsWith(']')) << t.toStdString();
        ++translated;
    }
    EXPECT_GE(translated, 11);  // 3 labels, about item, 2 prompts, 2 messages, 3 in the about box
    const auto extracted = ExtractedTexts();
    if (!extracted) GTEST_SKIP() << "lupdate not found (Debian package qt6-l10n-tools)";
    // Every key the windows asked for must be in lupdate's extraction under the same context and
    // source text.
    for (const TextKey& asked : translation.asked)
        EXPECT_TRUE(extracted->count(asked)) << asked.first << ": " << asked.second;
}

TEST(DravikEnglishFile, TranslatesEveryTextOfTheSources) {
    // Extracts from the dravik app and from the shared uilang sources together. Each extracted
    // text must be translated in dravik_en.ts.
    const auto extracted = LupdateTexts(
        KD_LUPDATE, KD_SOURCE_DIR,
        std::vector<std::string>{KD_SOURCE_DIR "/dravik/app", KD_SOURCE_DIR "/common/uilang"});
    if (!extracted) GTEST_SKIP() << "lupdate not found (Debian package qt6-l10n-tools)";
    ExpectCompleteEnglish(KD_SOURCE_DIR "/dravik/translations/dravik_en.ts", *extracted);
}

// Under an English desktop the real translation, installed as the program installs it, leaves
// no Chinese in the window, the about box, the prompts or the messages (a text that stays
// Chinese fails, named), and every label still fits in its fixed-size window.
TEST_F(DravikDlgTest, EnglishLeavesNoChineseAndFits) {
    QTranslator* english = kd::InstallLanguage(kd::UiLanguage::English, ":/i18n/dravik_en.qm");
    ASSERT_NE(english, nullptr) << "the embedded :/i18n/dravik_en.qm";
    CDravikDlg d(app.Workspace(), dialogs, app.ConfigPath(), app.Log());
    CAboutDlg about;
    std::vector<QString> shown{about.windowTitle()};
    for (QDialog* w : {static_cast<QDialog*>(&d), static_cast<QDialog*>(&about)}) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            shown.push_back(l->text());
            // A label fits when its right edge lies within the window's width.
            EXPECT_LE(l->geometry().right(), w->width()) << l->text().toStdString();
        }
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            shown.push_back(b->text());
            // A button fits when its text, measured in the button's own font, is no wider than the
            // button.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width())
                << b->text().toStdString();
        }
        for (QAction* a : w->actions()) shown.push_back(a->text());
    }
    d.GameDirEdit()->clear();
    d.m_btnGo->click();
    dialogs.folders = {MakeGame("game"), QString::fromStdString((dir.Path() / "out").string())};
    d.BrowseGameButton()->click();
    d.BrowseExportButton()->click();
    d.m_btnGo->click();
    shown.insert(shown.end(), dialogs.messages.begin(), dialogs.messages.end());
    shown.insert(shown.end(), dialogs.prompts.begin(), dialogs.prompts.end());
    QCoreApplication::removeTranslator(english);
    delete english;

    // Each text that is still Chinese fails on its own and is named in the output.
    for (const QString& t : shown) EXPECT_FALSE(HasChinese(t)) << t.toStdString();
    EXPECT_EQ(dialogs.messages,
              (std::vector<QString>{"Please choose the game folder first!", "Done!"}));
    EXPECT_EQ(dialogs.prompts,
              (std::vector<QString>{"Choose the game folder:", "Choose the export folder:"}));
}

// The program itself: --help and --version without a window, in the locale's language.
TEST(DravikCommandLine, HelpVersionAndABadOption) {
    const TempDir dir;
    // Runs the built program with LC_ALL, LC_MESSAGES and LANGUAGE empty, so LANG alone picks the
    // locale. The offscreen platform means no display is needed. Each run gets 20 seconds.
    auto run = [&](std::vector<std::string> args, const std::string& lang) {
        args.insert(args.begin(), KD_DRAVIK);
        ChildOptions options;
        options.environment = {"LANG=" + lang,
                               "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "QT_QPA_PLATFORM=offscreen"};
        return RunChild(args, dir.Path(), std::chrono::seconds(20), options);
    };
    const struct {
        std::vector<std::string> args;
        const char* lang;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, "en_US.UTF-8", 0, "v3d_cache extractor", ""},
        {{"--help"}, "C", 0, "v3d_cache 提取工具", ""},
        {{"--help"}, "zh_CN.UTF-8", 0, "显示版本号，然后退出。", ""},
        {{"--help", "--lang", "en"}, "zh_CN.UTF-8", 0, "Show the version and quit.", ""},
        {{"--version"}, "en_US.UTF-8", 0, "dravik 1.0\n", ""},
        {{"--bogus"}, "en_US.UTF-8", 2, "", "dravik: Unknown option 'bogus'."},
        {{"--lang", "xx"}, "C", 2, "", "dravik: 不支持的界面语言：xx（可选 zh 或 en）"},
    };
    // The ASSERT stops at the first child that does not finish in time. An empty expected string
    // is found in any output, so cases that expect no stdout also check that it is empty.
    for (const auto& c : cases) {
        const ChildRun r = run(c.args, c.lang);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.code) << c.lang << " " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.lang << ":\n" << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.lang << ":\n" << r.err;
        if (!*c.out) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
}

}  // namespace

namespace {

// A game whose run lasts long enough to be watched: 16 images an entry.
QString MakeLargeGame(const fs::path& game, int entryCount = 20, int w = 160, int h = 120) {
    std::vector<CacheEntry> entries;
    for (int e = 0; e < entryCount; ++e) {
        // Each entry gets 16 cells. With 40 entries the run has 640 images, the total that the
        // status line shows.
        CacheEntry entry{WeaponInfo(1), 4, 4, {}, {}};
        for (int c = 0; c < 16; ++c) {
            // Every seventh pixel, starting with the first, gets 0 in its first byte and the
            // others get 32. The second byte varies with pixel, entry and cell, so no two images
            // are alike.
            std::vector<CachePixel> px(size_t(w * h));
            for (size_t i = 0; i < px.size(); ++i)
                px[i] = {uint8_t(i % 7 ? 32 : 0), uint8_t((i * 13 + size_t(e + c)) % 256)};
            entry.Cells.push_back(CacheImage::Encode(w, h, px));
        }
        entries.push_back(std::move(entry));
    }
    WriteCache(game, BuildCache(entries));
    WriteZipPackage(game / "mypal.wdf", {{"mypal/weapon/1.pal", BuildPal({{}, {0, 0, 255}})}});
    return QString::fromStdString(game.string());
}

// Samples the window every few milliseconds while a run lasts: the longest wait of its event
// loop, and what Go, Cancel and the status line showed.
struct RunWatcher {
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::duration longest{};
    int ticks = 0;
    bool goShown = false, cancelShown = false;
    QStringList statuses;

    // A precise 1 ms timer ticks each time the event loop turns. The gap between two ticks is how
    // long the loop was held; the first tick has nothing before it and is not measured.
    explicit RunWatcher(CDravikDlg& dlg, std::function<void(int)> atTick = {}) {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this, &dlg, atTick] {
            const auto now = std::chrono::steady_clock::now();
            if (ticks++ > 0) longest = std::max(longest, now - last);
            last = now;
            // Window state is sampled only while a run is in progress, so the idle window before
            // and after it does not count.
            if (!dlg.IsRunning()) return;
            goShown = goShown || dlg.m_btnGo->isVisible();
            // Cancel counts as shown only when it is visible and labelled 取消.
            cancelShown = cancelShown || (dlg.m_btnCancel->isVisible() &&
                                          dlg.m_btnCancel->text() == QStringLiteral("取消"));
            // Repeats of the same text in a row are dropped, so statuses holds one entry for each
            // change.
            if (statuses.isEmpty() || statuses.back() != dlg.m_status->text())
                statuses << dlg.m_status->text();
            // atTick runs last, so a test that acts on a tick sees that tick's state already
            // recorded.
            if (atTick) atTick(ticks);
        });
        last = std::chrono::steady_clock::now();
        timer.start();
    }
};

// The run goes off the window's thread: the event loop keeps turning (never more than 50 ms
// between two turns), Cancel stands in Go's place, and the status line follows the images.
// On a machine whose cores other processes keep busy, a wait can come from the scheduler
// alone: a window that blocks its loop fails every one of three runs, a passing one may need
// a second.
TEST_F(DravikDlgTest, WindowAnswersWhileARunLasts) {
    dlg->show();
    dlg->GameDirEdit()->setText(MakeLargeGame(dir.Path() / "game", 40));
    dlg->ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    std::unique_ptr<RunWatcher> watching;
    std::vector<double> longest;
    // Up to three attempts. The loop stops at the first run whose longest wait is within 50 ms,
    // and each attempt's wait is kept for the failure message.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The output is removed so that each attempt exports all 640 images again.
        fs::remove_all(dir.Path() / "out");
        dialogs.messages.clear();
        watching = std::make_unique<RunWatcher>(*dlg);
        dlg->m_btnGo->click();
        watching->timer.stop();
        longest.push_back(std::chrono::duration<double, std::milli>(watching->longest).count());
        if (watching->longest <= std::chrono::milliseconds(50)) break;
    }
    const RunWatcher& watch = *watching;

    // Written to the test report in microseconds, whether or not the limit holds.
    RecordProperty(
        "longest_wait_us",
        int(std::chrono::duration_cast<std::chrono::microseconds>(watch.longest).count()));
    EXPECT_GT(watch.ticks, 5) << "the event loop did not turn during the run";
    EXPECT_LE(watch.longest, std::chrono::milliseconds(50))
        << testing::PrintToString(longest) << " ms";
    EXPECT_FALSE(watch.goShown);
    EXPECT_TRUE(watch.cancelShown);
    EXPECT_TRUE(dlg->m_btnGo->isVisible() && dlg->m_btnGo->isEnabled());
    EXPECT_FALSE(dlg->m_btnCancel->isVisible());
    // A running status: images done out of 640, the current file name, and no errors.
    const QRegularExpression running(
        QStringLiteral(R"(^(\d+)/640 个图像，当前：000000\d\d_000\d_000\d\.tga，错误：0$)"));
    int shown = 0;
    for (const QString& s : watch.statuses)
        if (running.match(s).hasMatch()) ++shown;
    EXPECT_GT(shown, 0) << watch.statuses.join('\n').toStdString();
    EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("完毕！")});
    EXPECT_TRUE(dlg->m_status->text().startsWith(
        QStringLiteral("已导出 640 个图像（跳过 0 个，错误 0 个），用时 ")))
        << dlg->m_status->text().toStdString();
    // The last file must hold 18 header bytes plus 160 × 120 pixels of 4 bytes.
    EXPECT_EQ(fs::file_size(dir.Path() / "out" / "00000039_0003_0003.tga"), 18u + 160 * 120 * 4);
}

// Cancel stops the run as SIGINT stops dravik-cli; so do Escape and the close box, which then
// close the window.
TEST_F(DravikDlgTest, CancelStopsTheRun) {
    // 1,600 small images: the run outlasts the first turns of the event loop by far.
    const QString game = MakeLargeGame(dir.Path() / "game", 100, 48, 32);
    struct Case {
        const char* name;
        std::function<void(CDravikDlg&)> stop;
        bool closes;
    } cases[] = {
        {"cancel", [](CDravikDlg& d) { d.m_btnCancel->click(); }, false},
        {"escape",
         [](CDravikDlg& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         },
         true},
        {"close_box", [](CDravikDlg& d) { d.close(); }, true},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        fs::remove_all(dir.Path() / "out");
        const size_t before = Log().size();
        // Shown again on each round, because an earlier case may have closed the window.
        dlg->show();
        dlg->GameDirEdit()->setText(game);
        dlg->ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
        bool stopped = false;
        // Stops the run on the first tick after the output folder appears, once exporting has
        // begun.
        RunWatcher watch(*dlg, [&](int) {
            if (!stopped && fs::exists(dir.Path() / "out")) {
                stopped = true;
                c.stop(*dlg);
            }
        });
        dlg->m_btnGo->click();
        watch.timer.stop();
        ASSERT_TRUE(stopped) << c.name;
        const auto lines = Log();
        ASSERT_GT(lines.size(), before) << c.name;
        // The log must end with the cancel line, and the last image's file line must never appear.
        EXPECT_EQ(lines.back(), "[LOG] Cancelled.") << c.name;
        EXPECT_LT(std::count(lines.begin(), lines.end(), "[LOG] File:\"00000099_0003_0003.tga\""),
                  1)
            << c.name;
        // Escape and the close box close the window without a message. The Cancel button keeps it
        // open and reports 已取消！.
        EXPECT_EQ(dlg->isVisible(), !c.closes) << c.name;
        if (c.closes) {
            EXPECT_TRUE(dialogs.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("已取消！")});
            EXPECT_TRUE(dlg->m_status->text().startsWith(QStringLiteral("已取消。已导出 ")));
        }
    }
}

// Enter in a directory field runs "Go" and keeps the window open.
TEST_F(DravikDlgTest, EnterInADirectoryFieldRunsGo) {
    dlg->show();
    dlg->GameDirEdit()->setText(MakeGame("game"));
    dlg->ExportDirEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    for (QLineEdit* field : {dlg->GameDirEdit(), dlg->ExportDirEdit()}) {
        dialogs.messages.clear();
        // The window is made active and the field focused, as they would be when a user presses
        // Enter there.
        dlg->activateWindow();
        field->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The run that Enter starts is over when sendEvent returns, so the message can be checked
        // straight after.
        QApplication::sendEvent(field, &enter);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dialogs.messages, std::vector<QString>{QStringLiteral("完毕！")});
    }
    EXPECT_TRUE(fs::exists(dir.Path() / "out" / "00000001_0000_0000.tga"));
}

// The directories, the format and "skip existing" are remembered for the next window.
TEST_F(DravikDlgTest, OptionsAreRememberedBetweenRuns) {
    // The settings live in an ini file inside the temporary folder, and both windows read and
    // write this one object.
    QSettings settings(QString::fromStdString((dir.Path() / "dravik.ini").string()),
                       QSettings::IniFormat);
    const QString game = MakeGame("game"),
                  out = QString::fromStdString((dir.Path() / "out").string());
    {
        CDravikDlg first(app.Workspace(), dialogs, app.ConfigPath(), app.Log(), &settings);
        EXPECT_TRUE(first.GameDirEdit()->text().isEmpty());
        EXPECT_EQ(first.m_format->currentText(), QStringLiteral("TGA"));
        EXPECT_FALSE(first.m_skipExisting->isChecked());
        first.GameDirEdit()->setText(game);
        first.ExportDirEdit()->setText(out);
        // Index 1 is PNG, as the second window confirms.
        first.m_format->setCurrentIndex(1);
        first.m_skipExisting->setChecked(true);
        first.m_btnGo->click();
        EXPECT_TRUE(first.m_status->text().startsWith(QStringLiteral("已导出 2 个图像（跳过 0 个")))
            << first.m_status->text().toStdString();
        const auto png = kd::ReadWholeFile(dir.Path() / "out" / "00000001_0000_0000.png");
        EXPECT_EQ(DecodePng(png).width, 2);
        // Skip existing is on, so both images from the first run are now skipped.
        first.m_btnGo->click();  // everything is there now
        EXPECT_TRUE(first.m_status->text().startsWith(QStringLiteral("已导出 0 个图像（跳过 2 个")))
            << first.m_status->text().toStdString();
    }
    CDravikDlg second(app.Workspace(), dialogs, app.ConfigPath(), app.Log(), &settings);
    // The saved folders come back with a trailing slash added.
    EXPECT_EQ(second.GameDirEdit()->text(), game + "/");
    EXPECT_EQ(second.ExportDirEdit()->text(), out + "/");
    EXPECT_EQ(second.m_format->currentText(), QStringLiteral("PNG"));
    EXPECT_TRUE(second.m_skipExisting->isChecked());
    // A restored game folder does not count as changed.
    EXPECT_FALSE(second.m_bGameDirChanged);
}

}  // namespace
