#pragma once

#include <QDialog>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <filesystem>
#include <optional>

#include "dravik/core/run.h"

class DravikDialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;

namespace dravik {
struct Workspace;
}

// Where the run's log went, for the closing message.
struct LogPlace {
    std::filesystem::path path;  // empty when no log could be created
    bool fallback = false;       // not beside the program
};

// The main window (IDD_DRAVIK_DIALOG): the game and export directories, "Go", the progress.
class CDravikDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int IDM_ABOUTBOX = 0x0010;

    CDravikDlg(dravik::Workspace& ws, DravikDialogs& dialogs, std::filesystem::path configPath,
               LogPlace log, QWidget* parent = nullptr);
    // The same, remembering the directories and options in `settings` (which outlives the
    // window): read when the window opens, written by every run that starts.
    CDravikDlg(dravik::Workspace& ws, DravikDialogs& dialogs, std::filesystem::path configPath,
               LogPlace log, QSettings* settings, QWidget* parent = nullptr);
    ~CDravikDlg() override;

    // The members and their controls, in the manner of the dialog class library.
    QPushButton* m_btnGo;
    QProgressBar* m_progress;
    QString m_strGameDir;
    QString m_strExportDir;
    bool m_bGameDirChanged = false;

    // Shown in Go's place while a run lasts; stops the run as SIGINT stops dravik-cli.
    QPushButton* m_btnCancel;
    QLabel* m_status;     // under the progress bar: images done, current file, errors; the summary
    QComboBox* m_format;  // TGA or PNG
    QCheckBox* m_skipExisting;
    bool IsRunning() const { return running_; }

    QLineEdit* GameDirEdit() const { return gameDirEdit_; }
    QLineEdit* ExportDirEdit() const { return exportDirEdit_; }
    QPushButton* BrowseGameButton() const { return browseGame_; }
    QPushButton* BrowseExportButton() const { return browseExport_; }

    // true: members from the edit boxes; false: edit boxes from the members.
    void UpdateData(bool saveAndValidate);
    void OnSysCommand(int id);
    void OnBrowseGameDir();
    void OnBrowseExportDir();
    void OnGo();
    void OnCancel();
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
#ifdef Q_OS_WIN
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

  private:
    void OnInitDialog();
    static QString AboutItemText();
    QString ClosingMessage(int images, int errors, bool cancelled) const;
    // The run on a thread of its own while this thread's event loop goes on; returns when it
    // has ended.
    dravik::RunSummary RunOffThread(const dravik::RunRequest& request);
    void ShowStatus(const dravik::RunStatus& status);
    QString SummaryText(const dravik::RunSummary& summary, double seconds) const;
    void LoadOptions();
    void SaveOptions();

    dravik::Workspace& ws_;
    DravikDialogs& dialogs_;
    std::filesystem::path configPath_;
    LogPlace log_;
    QSettings* settings_ = nullptr;
    QThreadPool runThread_;  // the runs' own thread: its priority is lowered for them
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    std::optional<int> closeAfterRun_;  // the window was closed during the run
    QLineEdit* gameDirEdit_;
    QLineEdit* exportDirEdit_;
    QPushButton* browseGame_;
    QPushButton* browseExport_;
#ifdef Q_OS_WIN
    bool systemMenuReady_ = false;
#endif
};
