/*
 * Implements the dialogs seam with modal Qt dialogs: file choosers built on QFileDialog, message
 * boxes titled with the application's title, and URL opening through the desktop services. Every
 * file chooser ends in one helper that turns a rejected or empty choice into no value and
 * otherwise returns the first selected path. Two helpers convert the seam's plain strings into the
 * filter and text forms Qt shows.
 */
#include "kromby/ui/qt_dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace kui {

QString FilterString(const std::vector<FileFilter>& filters) {
    QStringList lines;
    for (const FileFilter& f : filters) {
        QString patterns = QString::fromStdString(f.Pattern);
        patterns.replace(';', ' ');
        lines << QString::fromStdString(f.Text) + " (" + patterns + ")";
    }
    return lines.join(";;");
}

QString DisplayText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The "\r\n" pairs are replaced first so that one Windows line end becomes one break rather
    // than two. The lone "\r" left after that become breaks too, so "a\r\nb\rc" shows as
    // "a\nb\nc".
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

namespace {

// Cancelling the dialog, or accepting it with nothing selected, gives no value. Otherwise the
// result is the first selected path as UTF-8 text.
std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtDialogs::OpenFile(QWidget* parent,
                                               const std::vector<FileFilter>& filters) {
    // An empty folder leaves the dialog at the directory Qt picks by itself.
    return OpenFileIn(parent, filters, {});
}

std::optional<std::string> QtDialogs::OpenFileIn(QWidget* parent,
                                                 const std::vector<FileFilter>& filters,
                                                 const std::string& folder) {
    QFileDialog dialog(parent);
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a single file that already exists can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FilterString(filters));
    return RunFileDialog(dialog);
}

std::optional<std::string> QtDialogs::SaveFile(QWidget* parent,
                                               const std::vector<FileFilter>& filters,
                                               const std::string& defaultExtension) {
    return SaveFileIn(parent, filters, defaultExtension, {});
}

std::optional<std::string> QtDialogs::SaveFileIn(QWidget* parent,
                                                 const std::vector<FileFilter>& filters,
                                                 const std::string& defaultExtension,
                                                 const std::string& folder) {
    QFileDialog dialog(parent);
    if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FilterString(filters));
    // The default suffix is appended when the typed name has no extension. Because of
    // DontConfirmOverwrite, the dialog does not ask about an existing file.
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return RunFileDialog(dialog);
}

std::optional<std::string> QtDialogs::ChooseFolder(QWidget* parent, const std::string& caption,
                                                   const std::string& startFolder) {
    QFileDialog dialog(parent, QString::fromStdString(caption),
                       QString::fromStdString(startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    // Together with Directory mode, only folders are listed and can be chosen.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

void QtDialogs::Information(QWidget* parent, const std::string& text) {
    QMessageBox::information(parent, title_, DisplayText(text));
}

bool QtDialogs::Question(QWidget* parent, const std::string& caption, const std::string& text) {
    // Cancel is the default button, so pressing Enter does not confirm. Only Ok returns true; any
    // other way of closing the box returns false.
    return QMessageBox::question(parent, QString::fromStdString(caption), DisplayText(text),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtDialogs::Error(QWidget* parent, const std::string& text) {
    QMessageBox::critical(parent, title_, DisplayText(text));
}

bool QtDialogs::Execute(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// The parent is not used, and whether the URL could be opened is not reported.
void QtDialogs::OpenUrl(QWidget*, const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace kui
