// The windowed programs' language and command line, decided before any window opens.
//
// The programs speak Chinese: their texts are the translations' source texts. An English desktop
// gets the English translation; every other locale, including those nothing is translated into
// (C, POSIX, de_DE ...), keeps the Chinese texts, with Qt's own buttons in Chinese too.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

class QTranslator;

namespace kd {

enum class UiLanguage { Chinese, English };

// English for an English locale, Chinese for every other.
UiLanguage LanguageOfLocale(const QLocale& locale);

// `--lang zh|en` (or `--lang=…`) where the arguments hold a valid one; otherwise `system`.
UiLanguage RequestedLanguage(const QStringList& arguments, UiLanguage system);

// True when the arguments ask only for text (--help, --version): the program then needs no
// display, so the caller can answer before it creates its windowed application.
bool AsksForText(const QStringList& arguments);

// Installs `language` in the running application: English loads the program's own translation
// (`englishQm`, a resource path), Chinese loads Qt's own texts from qtbase_zh_CN. Returns the
// translator, which the application owns; nullptr, changing nothing, where the file is missing
// (the program then still runs, in its source texts or with Qt's English buttons).
QTranslator* InstallLanguage(UiLanguage language, const QString& englishQm);

// What a program tells about itself in --help and --version.
struct ProgramInfo {
    QString Name;             // "kromby"
    QString Version;          // "2.0"
    QString Summary;          // translated
    QString ArgumentName;     // translated; empty: the program takes no argument
    QString ArgumentSummary;  // translated
};

// What the command line asks for. Texts come out in the installed language.
struct StartRequest {
    std::optional<int> ExitCode;  // set: print these texts and end without a window
    QString Out, Err;
    QStringList Arguments;  // the positional arguments, for the program to run with
};

// Reads the arguments (the program's name first, Qt's own options already taken out).
StartRequest ReadCommandLine(const QStringList& arguments, const ProgramInfo& program);

// The language `--lang` names in the arguments, else the desktop's, installed as InstallLanguage.
QTranslator* InstallRequestedLanguage(const QStringList& arguments, const QString& englishQm);

// Prints the texts a command line asked for; returns its exit status (1 where standard output
// could not take them).
int AnswerCommandLine(const StartRequest& start);

}  // namespace kd
