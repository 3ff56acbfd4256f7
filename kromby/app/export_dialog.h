// The "export as" dialog: format, scale, frame delay and output folder for exporting the loaded
// sprite. Its choices are remembered between runs.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

#include "kromby/sprite/was_file.h"
#include "kromby/ui/dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;

// What the user chose. An empty folder means beside the sprite.
struct ExportChoice {
    ExportKind Kind = ExportKind::Tga;
    int32_t Scale = 1;
    int32_t DelayMs = 100;
    std::string Folder;

    bool operator==(const ExportChoice&) const = default;
};

// The remembered choice; anything missing or out of range in `settings` falls back to the
// default, so a hand-edited or older settings file never yields an export that cannot run.
ExportChoice ReadExportChoice(QSettings& settings);
void WriteExportChoice(QSettings& settings, const ExportChoice& choice);

// Where files exported from `spriteFileName` into `folder` go: nothing for beside the sprite; a
// relative folder is taken from the sprite's folder, since a window has no meaningful working
// directory.
std::string ExportFolder(const std::string& spriteFileName, const std::string& folder);

class TExportDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TExportDialog)

  public:
    TExportDialog(kui::Dialogs& dialogs, QWidget* parent = nullptr);

    // The sprite being exported: the folder chooser starts from its folder.
    void SetSpriteFile(const std::string& fileName) { spriteFileName_ = fileName; }
    // The choice the controls show.
    ExportChoice Choice() const;

    // Handlers.
    void FormShow();         // shows the remembered choice
    void FormatBoxChange();  // the delay matters only to animations and sheets
    void BrowseButtonClick();
    void OkButtonClick();  // remembers the choice and closes with OK
    void CancelButtonClick();

    // The message shown once `kind` was exported.
    static QString DoneText(ExportKind kind);

    QLabel *FormatLabel, *ScaleLabel, *DelayLabel, *FolderLabel;
    QComboBox* FormatBox;  // one item per ExportKind, in its order
    QSpinBox* ScaleBox;
    QSpinBox* DelayBox;
    QLineEdit* FolderEdit;
    QPushButton *BrowseButton, *OkButton, *CancelButton;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowChoice(const ExportChoice& choice);

    kui::Dialogs& dialogs_;
    std::string spriteFileName_;
};
