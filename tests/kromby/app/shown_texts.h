// The texts a person reads in the viewer's windows, gathered for the translation tests.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "kromby/app/about.h"
#include "kromby/app/kromby_app.h"
#include "kromby/app/main_form.h"
#include "kromby/palette/input.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/wdialog.h"

namespace fixture {

// The texts a person reads in `window`: its caption, labels, buttons, group and tab captions.
// The items of the segment lists and pickers are numbers, not texts; `data` names the other
// controls that show data (a path, an address, a file name).
inline std::vector<QString> ShownTexts(QWidget& window, const std::vector<QWidget*>& data) {
    std::vector<QString> texts{window.windowTitle()};
    // The other windows are children of the main window; each is walked on its own.
    auto isData = [&](QWidget* w) {
        return w->window() != &window || std::find(data.begin(), data.end(), w) != data.end();
    };
    for (QLabel* l : window.findChildren<QLabel*>())
        if (!isData(l)) texts.push_back(l->text());
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (!qobject_cast<QRadioButton*>(b) && !isData(b)) texts.push_back(b->text());
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        if (!isData(g)) texts.push_back(g->title());
    for (QTabBar* t : window.findChildren<QTabBar*>())
        for (int i = 0; i < t->count() && !isData(t); ++i) texts.push_back(t->tabText(i));
    return texts;
}

// Every text the five windows show once a sprite is open: captions, labels, buttons, menus,
// toolbar hints, the status bar.
inline std::vector<QString> EveryShownText(KrombyApp& app) {
    TMainForm& m = *app.MainForm;
    m.show();  // opens the sprite: the status bar speaks
    app.PalForm->show();
    app.InputForm->show();
    app.AboutForm->show();
    app.WpalDialog->show();

    std::vector<QString> texts = ShownTexts(m, {m.Panels[0]});
    for (QAction* menu : m.menuBar()->actions()) {
        texts.push_back(menu->text());
        for (QAction* a : menu->menu()->actions())
            if (!a->isSeparator()) texts.push_back(a->text());
    }
    for (QAction* a : m.ToolBar1->actions())
        if (!a->isSeparator() && !a->text().isEmpty()) {
            texts.push_back(a->text());
            texts.push_back(a->toolTip());
        }
    for (QWidget* w : {static_cast<QWidget*>(app.PalForm), static_cast<QWidget*>(app.InputForm)})
        for (const QString& t : ShownTexts(*w, {})) texts.push_back(t);
    for (const QString& t :
         ShownTexts(*app.AboutForm, {app.AboutForm->Label3, app.AboutForm->Image1}))
        texts.push_back(t);
    for (const QString& t : ShownTexts(*app.WpalDialog, {app.WpalDialog->Label1}))
        texts.push_back(t);
    return texts;
}

// The controls of `window` whose text does not fit the size they were given: a button or label
// narrower than its text, a tab bar shorter than its tabs. Named, for the failure message.
inline std::vector<std::string> Clipped(QWidget& window) {
    std::vector<std::string> clipped;
    auto own = [&](QWidget* w) { return w->window() == &window && w->isVisible(); };
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!own(b) || b->text().isEmpty()) continue;
        if (auto* t = qobject_cast<QToolButton*>(b);
            t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;  // the text is its hint
        const int needed = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
        if (needed > b->width()) clipped.push_back(b->text().toStdString());
    }
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (!own(l) || l->text().isEmpty() || l->wordWrap()) continue;
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            clipped.push_back(l->text().toStdString());
    }
    for (QTabBar* t : window.findChildren<QTabBar*>()) {
        if (!own(t) || t->count() == 0) continue;
        const QRect last = t->tabRect(t->count() - 1);
        if (last.bottom() >= t->height() || last.right() >= t->width())
            clipped.push_back(t->tabText(t->count() - 1).toStdString());
    }
    return clipped;
}

}  // namespace fixture
