/*
 * Shows Dravik's folder picker, message box and about box as modal Qt dialogs. It also supplies
 * the shared look: an icon painted at three sizes, a Chinese font, and Qt's own Chinese texts.
 */
#include "dravik/app/dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

#include "dravik/app/about_dlg.h"

std::optional<QString> QtDravikDialogs::BrowseForFolder(QWidget* owner, const QString& prompt) {
    const QString dir =
        QFileDialog::getExistingDirectory(owner, prompt, QString(), QFileDialog::ShowDirsOnly);
    // An empty result means the user cancelled, which is reported as nullopt.
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

void QtDravikDialogs::ShowMessage(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Dravik"), text, QMessageBox::Ok, owner);
    box.exec();
}

void QtDravikDialogs::ShowAbout(QWidget* owner) {
    CAboutDlg about(owner);
    about.exec();
}

QTranslator* InstallQtTranslations(QCoreApplication& app) {
    // Owned by the application. It is deleted again, returning nullptr, when the file is missing
    // or cannot be installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QIcon DravikIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawing happens in a 32-unit space scaled to each size. At 16 the factor is 0.5, so the
        // drawer rectangle (3, 14, 26, 15) covers (1.5, 7, 13, 7.5) in pixels.
        const qreal s = size / 32.0;
        p.scale(s, s);
        // A cache drawer with a picture coming out of it.
        p.setPen(QPen(QColor(40, 60, 90), 1.5));
        p.setBrush(QColor(90, 130, 190));
        p.drawRoundedRect(QRectF(3, 14, 26, 15), 3, 3);
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(9, 4, 14, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 70, 50));
        p.drawEllipse(QRectF(12, 7, 8, 8));
        p.setBrush(QColor(40, 60, 90));
        p.drawRect(QRectF(12, 20, 8, 2));
        // Painting must end before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QFont DravikFont() {
    QFont font;
    // The families are tried in this order, and the first one installed is used.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    return font;
}
