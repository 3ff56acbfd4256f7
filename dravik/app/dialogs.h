// Every modal interaction of the extractor's window goes through this seam, so that tests can
// script the answers and nothing ever blocks on a real dialog.
#pragma once

#include <QIcon>
#include <QString>
#include <optional>

class QCoreApplication;
class QTranslator;
class QWidget;

class DravikDialogs {
  public:
    virtual ~DravikDialogs() = default;
    // The folder picker with its prompt; nullopt when cancelled.
    virtual std::optional<QString> BrowseForFolder(QWidget* owner, const QString& prompt) = 0;
    // A plain message with an OK button only.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // The about box, shown modally.
    virtual void ShowAbout(QWidget* owner) = 0;
};

class QtDravikDialogs : public DravikDialogs {
  public:
    std::optional<QString> BrowseForFolder(QWidget* owner, const QString& prompt) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ShowAbout(QWidget* owner) override;
};

// Puts Qt's own texts (the message box's buttons, the folder picker) into Chinese, as the
// program speaks it everywhere, from qtbase_zh_CN.qm of the Qt installation. False when that
// file is not there: the program then runs with Qt's English texts. The translator belongs to
// `app`.
QTranslator* InstallQtTranslations(QCoreApplication& app);

// The program icon (IDR_MAINFRAME), drawn rather than loaded so the program needs no files.
QIcon DravikIcon();
// The dialogs' font: 9-point Song, or the closest CJK serif face the system has.
QFont DravikFont();
