/*
 * Loads Qt's own translation file for a locale and installs it. The application object owns the
 * translator, which is deleted at once if the file fails to load.
 */
#include "kromby/ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kui {

bool InstallQtTranslation(const QString& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace kui
