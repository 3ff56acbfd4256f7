#include <QApplication>
#include <cstdio>
#include <exception>
#include <new>

#include "dravik/app/dialogs.h"
#include "dravik/app/dravik_app.h"
#include "kd/file_io.h"

int main(int argc, char** argv) {
    // Nothing unexpected leaves without a word: the last handler names it and fails.
    try {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Dravik"));
        QApplication::setWindowIcon(DravikIcon());
        InstallQtTranslations(app);
        QtDravikDialogs dialogs;
        CDravikApp theApp(dialogs,
                          kd::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString()),
                          CDravikApp::DefaultStateDir());
        theApp.InitInstance();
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
