/*
 * Chooses the interface language and reads the windowed programs' command line.
 * InstallRequestedLanguage parses only --lang, falls back to the system locale, and installs a
 * translator. ReadCommandLine then builds its options afresh, so their help descriptions come out
 * in the installed language. It decides whether to answer with text and an exit code or to hand on
 * the positional arguments, and AnswerCommandLine prints that answer.
 */
#include "kd/ui_language.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace kd {
namespace {

// Only the exact lowercase names match; "EN" or "en_US" give nullopt.
std::optional<UiLanguage> LanguageNamed(const QString& name) {
    if (name == u"zh") return UiLanguage::Chinese;
    if (name == u"en") return UiLanguage::English;
    return std::nullopt;
}

// The options every windowed program takes. Their descriptions are translated as they are made,
// so the help reads in whatever language is installed by then.
struct Options {
    QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption Version{QStringLiteral("version")};
    QCommandLineOption Lang{QStringLiteral("lang")};

    Options() {
        Lang.setValueName(QStringLiteral("zh|en"));
        Help.setDescription(QCoreApplication::translate("UiLanguage", "显示这些说明，然后退出。"));
        Version.setDescription(QCoreApplication::translate("UiLanguage", "显示版本号，然后退出。"));
        Lang.setDescription(
            QCoreApplication::translate("UiLanguage", "界面语言：zh（中文）或 en（英文）。"));
    }
    void AddTo(QCommandLineParser& parser) const {
        parser.addOption(Help);
        parser.addOption(Version);
        parser.addOption(Lang);
    }
};

}  // namespace

UiLanguage LanguageOfLocale(const QLocale& locale) {
    return locale.language() == QLocale::English ? UiLanguage::English : UiLanguage::Chinese;
}

UiLanguage RequestedLanguage(const QStringList& arguments, UiLanguage system) {
    QCommandLineParser parser;
    const Options options;
    options.AddTo(parser);
    parser.parse(arguments);  // a bad option is said later, in the language chosen here
    if (!parser.isSet(options.Lang)) return system;
    // An unknown name such as "fr" falls back to the system language here; ReadCommandLine reports
    // it afterwards.
    return LanguageNamed(parser.value(options.Lang)).value_or(system);
}

bool AsksForText(const QStringList& arguments) {
    // Scans the raw arguments without a parser, starting after the program name. A "--" ends the
    // scan, so "prog -- --help" asks for no text.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--") return false;
        if (a == u"-h" || a == u"--help" || a == u"--version") return true;
    }
    return false;
}

QTranslator* InstallLanguage(UiLanguage language, const QString& englishQm) {
    // Parented to the application object so it is freed with it. On failure it is deleted at once,
    // so nothing is left installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const bool loaded = language == UiLanguage::English
                            ? translator->load(englishQm)
                            : translator->load(QStringLiteral("qtbase_zh_CN"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

StartRequest ReadCommandLine(const QStringList& arguments, const ProgramInfo& program) {
    QCommandLineParser parser;
    parser.setApplicationDescription(program.Summary);
    const Options options;
    options.AddTo(parser);
    if (!program.ArgumentName.isEmpty())
        parser.addPositionalArgument(program.ArgumentName, program.ArgumentSummary,
                                     "[" + program.ArgumentName + "]");
    const bool parsed = parser.parse(arguments);
    StartRequest request;
    // --help and --version answer whatever else the line holds.
    if (parser.isSet(options.Help)) {
        request.ExitCode = 0;
        request.Out = parser.helpText();
        return request;
    }
    if (parser.isSet(options.Version)) {
        request.ExitCode = 0;
        request.Out = program.Name + " " + program.Version + "\n";
        return request;
    }
    QString error;
    // A parse error, such as an unknown option, is reported in preference to an unsupported --lang
    // value.
    if (!parsed)
        error = parser.errorText();
    else if (parser.isSet(options.Lang) && !LanguageNamed(parser.value(options.Lang)))
        error = QCoreApplication::translate("UiLanguage", "不支持的界面语言：%1（可选 zh 或 en）")
                    .arg(parser.value(options.Lang));
    if (!error.isEmpty()) {
        // Usage errors end with status 2, unlike the 0 of help and version, and the message names
        // the program and points to --help.
        request.ExitCode = 2;
        request.Err = program.Name + ": " + error + "\n" +
                      QCoreApplication::translate("UiLanguage", "用 %1 --help 查看可用的选项。")
                          .arg(program.Name) +
                      "\n";
        return request;
    }
    request.Arguments = parser.positionalArguments();
    return request;
}

QTranslator* InstallRequestedLanguage(const QStringList& arguments, const QString& englishQm) {
    return InstallLanguage(RequestedLanguage(arguments, LanguageOfLocale(QLocale::system())),
                           englishQm);
}

int AnswerCommandLine(const StartRequest& start) {
    std::fputs(start.Out.toLocal8Bit().constData(), stdout);
    std::fputs(start.Err.toLocal8Bit().constData(), stderr);
    // Only the flush of standard output is checked, turning the status into 1 when the text could
    // not be written. ExitCode is dereferenced, so the request must carry one.
    return std::fflush(stdout) == 0 ? *start.ExitCode : 1;
}

}  // namespace kd
