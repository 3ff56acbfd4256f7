/*
 * Builds the library picker by hand: a vertical tab bar that chooses one of the two library
 * folders, a list of that folder's .wpal files, a label echoing the chosen name, and OK and Cancel
 * buttons. A show asked for by the program refreshes the list for the current tab. A row change
 * stores the picked file's full UTF-8 path in selectedFile_. That path is never cleared after
 * construction, so a pick survives closing and can be read with GetSelectedFile after Execute
 * returns. Handlers run through kui::OnUser or kui::Guard with the shared dialogs object.
 */
#include "kromby/palette/wdialog.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>

#include "kd/file_io.h"
#include "kromby/scheme/library_folders.h"
#include "kromby/sprite/was_types.h"
#include "kromby/ui/guard.h"

namespace {

QFont ListFont() {
    QFont f("宋体");
    f.setPixelSize(13);
    return f;
}

}  // namespace

TWpalDialog::TWpalDialog(const std::filesystem::path& programDir, kui::Dialogs& dialogs,
                         QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("WpalDialog");
    setWindowTitle(tr("神奇调色板"));
    setFixedSize(424, 282);
    move(369, 370);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setShape(QTabBar::RoundedWest);
    TabControl1->addTab(tr("梦幻调色板"));
    TabControl1->addTab(tr("大话调色板"));
    TabControl1->setGeometry(8, 16, 30, 209);
    TabControl1->setCurrentIndex(0);
    kui::OnUser(TabControl1, &QTabBar::currentChanged, this, dialogs_,
                [this] { TabControl1Change(); });

    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setGeometry(40, 24, 369, 193);
    FileListBox1->setFont(ListFont());
    kui::OnUser(FileListBox1, &QListWidget::currentRowChanged, this, dialogs_,
                [this] { FileListBox1Change(); });

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(32, 248, 200, 16);
    Label1->setFont(ListFont());

    Ok_Button = new QPushButton(tr("确定"), this);
    Ok_Button->setObjectName("Ok_Button");
    Ok_Button->setGeometry(240, 240, 75, 25);
    kui::OnUser(Ok_Button, &QPushButton::clicked, this, dialogs_, [this] { Ok_ButtonClick(); });
    Cancel_Button = new QPushButton(tr("取消"), this);
    Cancel_Button->setObjectName("Cancel_Button");
    Cancel_Button->setGeometry(328, 240, 75, 25);
    kui::OnUser(Cancel_Button, &QPushButton::clicked, this, dialogs_,
                [this] { Cancel_ButtonClick(); });

    // FormCreate. The folders on disk keep their names whatever language the tabs speak.
    for (size_t i = 0; i < 2; ++i)
        libraryFolders_[i] =
            kd::PathToUtf8(kromby::FindLibraryFolder(programDir, kromby::kLibraryFolderNames[i]));
    selectedFile_.clear();
    Label1->clear();
}

bool TWpalDialog::Execute() {
    return dialogs_.Execute(*this);
}

void TWpalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, which comes from the window system, does not reload the list, so its
    // rows and selection stay as they were.
    if (!event->spontaneous()) kui::Guard(dialogs_, this, [this] { FormShow(); });
}

void TWpalDialog::FormShow() {
    TabControl1Change();
}

void TWpalDialog::TabControl1Change() {
    const int t = TabControl1->currentIndex();
    // currentIndex is -1 only when the bar has no tab. The blocker stops the clear from reaching
    // FileListBox1Change.
    if (t < 0) {
        const QSignalBlocker block(FileListBox1);
        FileListBox1->clear();
        listedNames_.clear();
        listed_ = false;
        return;
    }
    PointListAt(libraryFolders_[size_t(t)]);
}

void TWpalDialog::PointListAt(const std::string& folder) {
    // Showing the same folder again keeps its rows and highlighted line. Switching tabs changes
    // listedFolder_, so going back to the first tab lists its folder afresh.
    if (listed_ && folder == listedFolder_) return;
    const QDir dir(QString::fromStdString(folder));
    // The throw comes before anything is changed, so the old rows, listedNames_ and listedFolder_
    // stay together.
    if (!dir.exists()) throw KrombyError(kmsg::Msg::NoLibraryFolder, folder);
    const QStringList names =
        dir.entryList({"*.wpal"}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    listedNames_.clear();
    for (const QString& name : names) listedNames_.push_back(name.toStdString());
    // Clearing the list and setting row -1 would emit currentRowChanged. Blocked, they leave
    // selectedFile_ holding the earlier pick even though no line shows as selected.
    const QSignalBlocker block(FileListBox1);
    FileListBox1->clear();
    FileListBox1->addItems(names);
    FileListBox1->setCurrentRow(-1);
    listedFolder_ = folder;
    listed_ = true;
}

void TWpalDialog::FileListBox1Change() {
    const int i = FileListBox1->currentRow();
    // Row -1, or a row beyond listedNames_, leaves the previous pick in place.
    if (i < 0 || size_t(i) >= listedNames_.size()) return;
    const std::string& name = listedNames_[size_t(i)];
    Label1->setText(QString::fromStdString(name));
    // The path is joined as a filesystem path and converted back to UTF-8, so non-ASCII folder and
    // file names survive the join.
    selectedFile_ = kd::PathToUtf8(kd::PathFromUtf8(listedFolder_) / kd::PathFromUtf8(name));
}

void TWpalDialog::Ok_ButtonClick() {
    // This stays empty only until the first file is picked, in this opening or an earlier one.
    if (selectedFile_.empty()) {
        dialogs_.Information(this, tr("请先选择你需要的配置文件！").toStdString());
        return;
    }
    accept();
}

void TWpalDialog::Cancel_ButtonClick() {
    reject();
}
