/*
 * Builds the about box by hand with fixed geometry in dialog units. It shows a drawn icon, a name
 * and version line, a credit line, and a default OK button that accepts the dialog.
 */
#include "dravik/app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "dravik/app/dialog_units.h"
#include "dravik/app/dialogs.h"
#include "dravik/version.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("关于 Dravik"));
    // The font is set before DialogUnits measures font(), since every position and size below
    // scales with it.
    setFont(DravikFont());
    const DialogUnits du(font());
    setFixedSize(du.Size(235, 55));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(DravikIcon().pixmap(32, 32));
    // The icon keeps its 32-pixel size whatever the font; only its position follows dialog units.
    icon->setGeometry(QRect(du.Point(11, 17), QSize(32, 32)));

    auto* name = new QLabel(tr("Dravik %1 版").arg(kDravikVersion), this);
    name->setObjectName(QStringLiteral("name"));
    name->setGeometry(du.Rect(40, 10, 119, 8));
    auto* credit = new QLabel(tr("v3d_cache 提取工具"), this);
    credit->setObjectName(QStringLiteral("credit"));
    credit->setGeometry(du.Rect(40, 25, 119, 8));

    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(du.Rect(178, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
