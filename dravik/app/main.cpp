/*
 * Starts the extractor in one of two ways. A command line that only asks for text (--help,
 * --version) is answered by a console application that never opens a display. Otherwise a full GUI
 * application is built, the requested language is installed, and CDravikApp runs the main window
 * until it closes. Any exception that escapes is reported on standard error, and the exit status
 * is then 1.
 */
#include <QApplication>
#include <cstdio>
#include <exception>
#include <new>

#include "dravik/app/dialogs.h"
#include "dravik/app/dravik_app.h"
#include "dravik/version.h"
#include "kd/file_io.h"
#include "kd/ui_language.h"

namespace {

// The English catalogue offered to InstallRequestedLanguage in both start paths.
const QString kEnglish = QStringLiteral(":/i18n/dravik_en.qm");

// Called only after InstallRequestedLanguage in both paths, so the translate call already sees the
// chosen language.
kd::ProgramInfo Program() {
    return {QStringLiteral("dravik"),
            QString::fromLatin1(kDravikVersion),
            QCoreApplication::translate("CDravikApp", "v3d_cache 提取工具"),
            {},
            {}};
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing unexpected leaves without a word: the last handler names it and fails.
    try {
        QStringList given;
        for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
        // --help and --version need no display, so they are answered before the window's
        // application exists.
        if (kd::AsksForText(given)) {
            QCoreApplication app(argc, argv);
            kd::InstallRequestedLanguage(QCoreApplication::arguments(), kEnglish);
            return kd::AnswerCommandLine(
                kd::ReadCommandLine(QCoreApplication::arguments(), Program()));
        }
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Dravik"));
        QApplication::setWindowIcon(DravikIcon());
        QGuiApplication::setDesktopFileName(QStringLiteral("org.kromby.Dravik"));
        kd::InstallRequestedLanguage(QApplication::arguments(), kEnglish);
        const kd::StartRequest start = kd::ReadCommandLine(QApplication::arguments(), Program());
        // A start request that carries an exit code ends here, before any dialog or workspace
        // exists.
        if (start.ExitCode) return kd::AnswerCommandLine(start);
        QtDravikDialogs dialogs;
        // The program folder goes from Qt's string through UTF-8 to a path. DefaultStateDir may be
        // empty, and then the log has no fallback place.
        CDravikApp theApp(dialogs,
                          kd::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString()),
                          CDravikApp::DefaultStateDir());
        theApp.InitInstance();
        // InitInstance's result is not used: once the window has closed, the program exits with 0.
        return 0;
    } catch (const std::bad_alloc&) {
        std::fputs("dravik: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dravik: unexpected failure: %s\n", e.what());
    } catch (...) {
        std::fputs("dravik: unexpected failure\n", stderr);
    }
    return 1;
}
