// The windowed programs' language and command line, decided before any window opens.
#include "kd/ui_language.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

namespace {

// Creates the one QApplication that these tests share on the first call and keeps it for the whole
// process. argc and argv are static because QApplication keeps using them for as long as it lives.
QCoreApplication* App() {
    static int argc = 1;
    static char name[] = "uilang-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

using kd::UiLanguage;

// English is chosen only where the locale's language is English, regional or bare. C and POSIX
// fall to Chinese, like German and Japanese do.
TEST(UiLanguage, OnlyAnEnglishLocaleGetsEnglish) {
    const struct {
        const char* locale;
        UiLanguage language;
    } cases[] = {
        {"en_US", UiLanguage::English}, {"en_GB", UiLanguage::English},
        {"en", UiLanguage::English},    {"zh_CN", UiLanguage::Chinese},
        {"zh_TW", UiLanguage::Chinese}, {"C", UiLanguage::Chinese},
        {"POSIX", UiLanguage::Chinese}, {"de_DE", UiLanguage::Chinese},
        {"ja_JP", UiLanguage::Chinese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kd::LanguageOfLocale(QLocale(QString::fromLatin1(c.locale))), c.language)
            << c.locale;
}

// --lang wins over the system language, both as a separate value and in the = form, and wherever
// it stands among the file names. A value it cannot take, such as fr, leaves the system language.
// An unknown option before --lang does not stop --lang from being read.
TEST(UiLanguage, LangOptionOverridesTheLocale) {
    const struct {
        QStringList args;
        UiLanguage system, chosen;
    } cases[] = {
        {{"kromby"}, UiLanguage::English, UiLanguage::English},
        {{"kromby"}, UiLanguage::Chinese, UiLanguage::Chinese},
        {{"kromby", "--lang", "zh"}, UiLanguage::English, UiLanguage::Chinese},
        {{"kromby", "--lang=en"}, UiLanguage::Chinese, UiLanguage::English},
        {{"kromby", "hero.was", "--lang", "en"}, UiLanguage::Chinese, UiLanguage::English},
        // a bad value or option is said later, in the locale's language
        {{"kromby", "--lang", "fr"}, UiLanguage::English, UiLanguage::English},
        {{"kromby", "--bogus", "--lang", "en"}, UiLanguage::Chinese, UiLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kd::RequestedLanguage(c.args, c.system), c.chosen)
            << c.args.join(' ').toStdString();
}

// --help, -h and --version count in any place after the program's name. After -- they are file
// names. The first element is never read as an option, even when it looks like one.
TEST(UiLanguage, OnlyHelpAndVersionAreAnsweredWithoutADisplay) {
    EXPECT_TRUE(kd::AsksForText({"kromby", "--help"}));
    EXPECT_TRUE(kd::AsksForText({"kromby", "-h"}));
    EXPECT_TRUE(kd::AsksForText({"kromby", "hero.was", "--version"}));
    EXPECT_FALSE(kd::AsksForText({"kromby", "hero.was"}));
    EXPECT_FALSE(kd::AsksForText({"kromby", "--lang", "en"}));
    EXPECT_FALSE(kd::AsksForText({"kromby", "--", "--help"}));  // a file named so
    EXPECT_FALSE(kd::AsksForText({"--help"}));                  // the program's own name
}

// The help test looks for the name, the title "Viewer" and the argument name "FILE" in the usage
// text. The version test expects the name and "2.0" on one line.
const kd::ProgramInfo kProgram{"kromby", "2.0", "Viewer", "FILE", "A sprite to open."};

// --help is answered even after an unknown option. The exit code is 0, the usage goes to Out and
// Err stays empty. --version prints "name version" followed by a newline.
TEST(CommandLine, HelpAndVersionPrintAndEndWithoutAWindow) {
    App();
    const kd::StartRequest help = kd::ReadCommandLine({"kromby", "--bogus", "--help"}, kProgram);
    ASSERT_EQ(help.ExitCode, 0);
    for (const char* part : {"--help", "--version", "--lang <zh|en>", "Viewer", "FILE"})
        EXPECT_TRUE(help.Out.contains(QString::fromLatin1(part))) << part;
    EXPECT_TRUE(help.Err.isEmpty());

    const kd::StartRequest version = kd::ReadCommandLine({"kromby", "--version"}, kProgram);
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "kromby 2.0\n");
}

// Each refused line exits with 2 and writes nothing to Out. It puts on Err one message that starts
// with the program's name, names the option or value at fault, and points to --help. When --lang
// has no value, the option itself is named.
TEST(CommandLine, UnknownOptionsAndLanguagesEndWithAMessage) {
    App();
    const struct {
        QStringList args;
        const char* named;
    } cases[] = {
        {{"kromby", "--bogus"}, "bogus"},
        {{"kromby", "-x", "hero.was"}, "x"},
        {{"kromby", "--lang", "fr"}, "fr"},
        {{"kromby", "--lang"}, "lang"},
    };
    for (const auto& c : cases) {
        const kd::StartRequest r = kd::ReadCommandLine(c.args, kProgram);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(r.ExitCode, 2) << line;
        EXPECT_TRUE(r.Out.isEmpty()) << line;
        EXPECT_TRUE(r.Err.startsWith("kromby: ")) << line;
        EXPECT_TRUE(r.Err.contains(QString::fromLatin1(c.named))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains("kromby --help")) << r.Err.toStdString();
    }
}

// Arguments keeps the operands in order, without the program's name and without the --lang pair.
// After --, a word that starts with a dash is an operand.
TEST(CommandLine, ArgumentsGoToTheProgram) {
    App();
    const struct {
        QStringList args, given;
    } cases[] = {
        {{"kromby"}, {}},
        {{"kromby", "hero.was"}, {"hero.was"}},
        {{"kromby", "--lang", "en", "hero.was", "more.was"}, {"hero.was", "more.was"}},
        {{"kromby", "--", "-odd.was"}, {"-odd.was"}},
    };
    for (const auto& c : cases) {
        const kd::StartRequest r = kd::ReadCommandLine(c.args, kProgram);
        EXPECT_FALSE(r.ExitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.Arguments, c.given);
    }
}

// This test needs Qt's own qtbase_zh_CN.qm and is skipped, not failed, where that file is absent.
// The Chinese translator must reach Qt's own buttons. The English call must give no translator at
// all.
TEST(InstallLanguage, ChineseBringsQtsOwnChineseButtonsEnglishLeavesThemEnglish) {
    App();
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    QTranslator* chinese = kd::InstallLanguage(UiLanguage::Chinese, ":/i18n/none.qm");
    ASSERT_NE(chinese, nullptr);
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }
    // Removed and deleted before the English check, so that no Chinese translation is still
    // installed when the second button box is built.
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
    // English takes the program's own file only; Qt's buttons stay as Qt spells them.
    EXPECT_EQ(kd::InstallLanguage(UiLanguage::English, ":/i18n/none.qm"), nullptr);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

}  // namespace
