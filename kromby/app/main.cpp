#include <QApplication>

#include "kd/file_io.h"
#include "kd/ui_language.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/main_form.h"
#include "kromby/ui/qt_dialogs.h"

namespace {

const QString kEnglish = QStringLiteral(":/i18n/kromby_en.qm");

kd::ProgramInfo Program() {
    return {QStringLiteral("kromby"), QString::fromLatin1(kKrombyVersion),
            QCoreApplication::translate("KrombyApp", "精灵动画查看与调色工具"),
            QCoreApplication::translate("KrombyApp", "文件"),
            QCoreApplication::translate("KrombyApp", "启动时打开的精灵文件（.was、.wap、.tcp）")};
}

}  // namespace

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    // --help and --version need no display, so they are answered before the windows' application
    // exists.
    if (kd::AsksForText(given)) {
        QCoreApplication app(argc, argv);
        kd::InstallRequestedLanguage(QCoreApplication::arguments(), kEnglish);
        return kd::AnswerCommandLine(kd::ReadCommandLine(QCoreApplication::arguments(), Program()));
    }
    QApplication app(argc, argv);
    // The title goes to the message boxes; it is deliberately not the display name, which some
    // platforms append to every window caption.
    QApplication::setApplicationName(QString::fromStdString(kApplicationTitle));
    // Ties the windows to the installed desktop entry (its icon and name in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kromby.Kromby"));
    // Qt's own file dialogs and buttons speak the program's language. Without the translation
    // files they stay in English, which is no reason not to start.
    kd::InstallRequestedLanguage(QApplication::arguments(), kEnglish);
    const kd::StartRequest start = kd::ReadCommandLine(QApplication::arguments(), Program());
    if (start.ExitCode) return kd::AnswerCommandLine(start);

    std::vector<std::string> arguments;
    for (const QString& a : start.Arguments) arguments.push_back(a.toStdString());

    kui::QtDialogs dialogs(ApplicationTitle());
    KrombyApp kromby(dialogs, kd::PathFromUtf8(QApplication::applicationDirPath().toStdString()),
                     std::move(arguments));
    kromby.MainForm->show();
    return app.exec();
}
