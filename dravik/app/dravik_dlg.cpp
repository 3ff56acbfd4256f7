#include "dravik/app/dravik_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

#include "dravik/app/dialog_units.h"
#include "dravik/app/dialogs.h"
#include "dravik/core/run.h"
#include "dravik/core/workspace.h"
#include "dravik/version.h"
#include "kd/file_io.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#endif

namespace {

QString Utf8(const std::filesystem::path& p) {
    return QString::fromStdString(kd::PathToUtf8(p));
}

// Lowers the calling thread's priority (a nice value), and so that of the threads it starts,
// below the window's: with every core busy extracting, the window still paints and answers at
// once.
void GiveWayToTheWindow(int nice) {
#ifdef Q_OS_LINUX
    // On Linux the nice value belongs to the thread, and new threads inherit it.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), nice);
#else
    (void)nice;
#endif
}

}  // namespace

CDravikDlg::CDravikDlg(dravik::Workspace& ws, DravikDialogs& dialogs,
                       std::filesystem::path configPath, LogPlace log, QWidget* parent)
    : CDravikDlg(ws, dialogs, std::move(configPath), std::move(log), nullptr, parent) {}

CDravikDlg::~CDravikDlg() = default;

CDravikDlg::CDravikDlg(dravik::Workspace& ws, DravikDialogs& dialogs,
                       std::filesystem::path configPath, LogPlace log, QSettings* settings,
                       QWidget* parent)
    : QDialog(parent),
      ws_(ws),
      dialogs_(dialogs),
      configPath_(std::move(configPath)),
      log_(std::move(log)),
      settings_(settings) {
    runThread_.setMaxThreadCount(1);
    setWindowTitle(QString("Dravik v%1").arg(kDravikVersion));
    setWindowIcon(DravikIcon());
    setFont(DravikFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const DialogUnits du(font());
    // The template's height with a row for the run's status and one for the options.
    setFixedSize(du.Size(244, 137));

    // Labels keep their template position but are never cut shorter than their text: the
    // template was measured for a narrower face than the ones found here.
    auto label = [&](const QString& text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, this);
        QRect r = du.Rect(x, y, w, h);
        r.setWidth(std::max(r.width(), l->sizeHint().width()));
        r.setHeight(std::max(r.height(), l->sizeHint().height()));
        l->setGeometry(r);
        return l;
    };
    label(tr("游戏目录:(经典版选择游戏所在目录,唯美版选择vmres目录)"), 7, 7, 213, 8);
    gameDirEdit_ = new QLineEdit(this);
    gameDirEdit_->setObjectName(QStringLiteral("IDC_GAME_DIR"));
    gameDirEdit_->setGeometry(du.Rect(7, 17, 204, 12));
    label(tr("导出目录:(建议选择NTFS分区上的目录)"), 7, 37, 141, 8);
    exportDirEdit_ = new QLineEdit(this);
    exportDirEdit_->setObjectName(QStringLiteral("IDC_EXPORT_DIR"));
    exportDirEdit_->setGeometry(du.Rect(7, 47, 204, 12));
    auto button = [&](const QString& text, const char* id, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(id));
        b->setGeometry(du.Rect(x, y, w, h));
        b->setAutoDefault(false);  // Enter is the dialog's own OK command, not a button press
        return b;
    };
    browseGame_ = button(QStringLiteral("..."), "IDC_BROWSE_GAME", 219, 17, 18, 12);
    browseExport_ = button(QStringLiteral("..."), "IDC_BROWSE_EXPORT", 219, 47, 18, 12);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("IDC_PROGRESS"));
    m_progress->setGeometry(du.Rect(7, 77, 204, 12));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_btnGo = button(QStringLiteral("Go"), "IDC_GO", 219, 77, 18, 12);
    // Cancel takes Go's place while a run lasts.
    m_btnCancel = button(tr("取消"), "IDC_CANCEL", 219, 77, 18, 12);
    m_btnCancel->hide();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("IDC_STATUS"));
    m_status->setGeometry(du.Rect(7, 91, 230, 9));
    label(tr("格式:"), 7, 107, 24, 8);
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("IDC_FORMAT"));
    m_format->addItems({QStringLiteral("TGA"), QStringLiteral("PNG")});
    m_format->setGeometry(du.Rect(31, 105, 40, 12));
    m_skipExisting = new QCheckBox(tr("跳过已有文件"), this);
    m_skipExisting->setObjectName(QStringLiteral("IDC_SKIP_EXISTING"));
    m_skipExisting->setGeometry(du.Rect(81, 105, 100, 12));
    label(tr("请按照说明文档操作\t\t\tDravik 开发组"), 7, 125, 230, 8);

    setTabOrder(gameDirEdit_, exportDirEdit_);
    setTabOrder(exportDirEdit_, browseGame_);
    setTabOrder(browseGame_, browseExport_);
    setTabOrder(browseExport_, m_btnGo);
    setTabOrder(m_btnGo, m_format);
    setTabOrder(m_format, m_skipExisting);

    connect(browseGame_, &QPushButton::clicked, this, [this] { OnBrowseGameDir(); });
    connect(browseExport_, &QPushButton::clicked, this, [this] { OnBrowseExportDir(); });
    connect(m_btnGo, &QPushButton::clicked, this, [this] { OnGo(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    for (QLineEdit* field : {gameDirEdit_, exportDirEdit_})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (!running_) OnGo();
        });

#ifndef Q_OS_WIN
    // No system menu to extend here: the about item lives in the window's context menu.
    auto* about = new QAction(AboutItemText(), this);
    about->setObjectName(QStringLiteral("IDM_ABOUTBOX"));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
#endif
    OnInitDialog();
}

// IDS_ABOUTBOX
QString CDravikDlg::AboutItemText() {
    return tr("关于 Dravik(&A)...");
}

void CDravikDlg::OnInitDialog() {
    LoadOptions();
    UpdateData(false);
    m_bGameDirChanged = false;
}

void CDravikDlg::LoadOptions() {
    if (!settings_) return;
    m_strGameDir = settings_->value(QStringLiteral("gameDir")).toString();
    m_strExportDir = settings_->value(QStringLiteral("exportDir")).toString();
    m_format->setCurrentIndex(
        settings_->value(QStringLiteral("format")).toString() == QStringLiteral("png") ? 1 : 0);
    m_skipExisting->setChecked(settings_->value(QStringLiteral("skipExisting"), false).toBool());
}

void CDravikDlg::SaveOptions() {
    if (!settings_) return;
    settings_->setValue(QStringLiteral("gameDir"), m_strGameDir);
    settings_->setValue(QStringLiteral("exportDir"), m_strExportDir);
    settings_->setValue(QStringLiteral("format"), m_format->currentIndex() == 1
                                                      ? QStringLiteral("png")
                                                      : QStringLiteral("tga"));
    settings_->setValue(QStringLiteral("skipExisting"), m_skipExisting->isChecked());
    settings_->sync();
}

void CDravikDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strGameDir = gameDirEdit_->text();
        m_strExportDir = exportDirEdit_->text();
    } else {
        gameDirEdit_->setText(m_strGameDir);
        exportDirEdit_->setText(m_strExportDir);
    }
}

void CDravikDlg::OnSysCommand(int id) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) dialogs_.ShowAbout(this);
}

void CDravikDlg::OnBrowseGameDir() {
    const auto dir = dialogs_.BrowseForFolder(this, tr("请选择游戏目录:"));
    if (!dir || *dir == m_strGameDir) return;
    m_strGameDir = *dir;
    m_bGameDirChanged = true;
    UpdateData(false);
}

void CDravikDlg::OnBrowseExportDir() {
    const auto dir = dialogs_.BrowseForFolder(this, tr("请选择导出目录:"));
    if (!dir) return;
    m_strExportDir = *dir;
    UpdateData(false);
}

void CDravikDlg::OnGo() {
    m_btnGo->setEnabled(false);
    UpdateData(true);
    if (m_strGameDir.isEmpty()) {
        dialogs_.ShowMessage(this, tr("请先选择游戏目录！"));
        m_btnGo->setEnabled(true);
        return;
    }
    m_strGameDir =
        QString::fromStdString(dravik::WithTrailingSeparator(m_strGameDir.toStdString()));
    if (m_strExportDir.isEmpty()) {
        dialogs_.ShowMessage(this, tr("请先选择导出目录！"));
        m_btnGo->setEnabled(true);
        return;
    }
    m_strExportDir =
        QString::fromStdString(dravik::WithTrailingSeparator(m_strExportDir.toStdString()));

    SaveOptions();

    dravik::RunRequest request;
    request.gameDir = m_strGameDir.toStdString();
    request.exportDir = m_strExportDir.toStdString();
    request.configPath = configPath_;
    request.gameDirChanged = m_bGameDirChanged;
    const auto start = std::chrono::steady_clock::now();
    const dravik::RunSummary summary = RunOffThread(request);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refused configuration starts nothing: the packages were not closed, so the next run
    // still has to.
    if (summary.started) m_bGameDirChanged = false;
    if (closeAfterRun_) {  // the window was closed meanwhile: nothing more to say
        m_btnGo->setEnabled(true);
        QDialog::done(*std::exchange(closeAfterRun_, std::nullopt));
        return;
    }
    dialogs_.ShowMessage(this,
                         ClosingMessage(summary.imagesWritten, summary.errors, summary.cancelled));
    m_status->setText(SummaryText(summary, seconds));
    m_btnGo->setEnabled(true);
}

void CDravikDlg::OnCancel() {
    cancel_ = true;
    m_btnCancel->setEnabled(false);
}

void CDravikDlg::done(int result) {
    // Escape or the close box during a run: the run stops first, then the window closes.
    if (running_) {
        closeAfterRun_ = result;
        OnCancel();
        return;
    }
    QDialog::done(result);
}

dravik::RunSummary CDravikDlg::RunOffThread(const dravik::RunRequest& request) {
    running_ = true;
    cancel_ = false;
    m_btnGo->hide();
    m_btnCancel->setEnabled(true);
    m_btnCancel->show();
    for (QWidget* w : std::initializer_list<QWidget*>{gameDirEdit_, exportDirEdit_, browseGame_,
                                                      browseExport_, m_format, m_skipExisting})
        w->setEnabled(false);
    m_status->clear();

    ws_.jobs = std::max(1, QThread::idealThreadCount());
    ws_.format =
        m_format->currentIndex() == 1 ? dravik::ImageFormat::Png : dravik::ImageFormat::Tga;
    ws_.skipExisting = m_skipExisting->isChecked();
    ws_.cancel = &cancel_;
    // The run's thread walks, reads and logs, and hands this one the status: it stays ahead of
    // the threads that decode and write, as the window can wait on it (Qt takes a lock to pass
    // an event) and must not wait for them.
    ws_.imageThreadStarted = [] { GiveWayToTheWindow(15); };
    // Both callbacks run on the run's thread; they hand values to this one, only as often as
    // a window can show them.
    ws_.status =
        [this, next = std::chrono::steady_clock::time_point()](const dravik::RunStatus& s) mutable {
            const auto now = std::chrono::steady_clock::now();
            if (now < next && s.done != s.total) return;
            next = now + std::chrono::milliseconds(50);
            QMetaObject::invokeMethod(
                this, [this, s] { ShowStatus(s); }, Qt::QueuedConnection);
        };
    dravik::Progress progress = [this, last = -1](int pos) mutable {
        if (pos == last) return;
        last = pos;
        QMetaObject::invokeMethod(
            this,
            [this, pos] {
                if (m_progress->value() != pos) m_progress->setValue(pos);
            },
            Qt::QueuedConnection);
    };
    QFutureWatcher<dravik::RunSummary> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(&runThread_, [this, &request, &progress] {
        GiveWayToTheWindow(10);
        return dravik::RunExtraction(ws_, request, progress);
    }));
    loop.exec();
    const dravik::RunSummary summary = watcher.result();
    ws_.status = nullptr;
    ws_.cancel = nullptr;
    ws_.imageThreadStarted = nullptr;

    running_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{gameDirEdit_, exportDirEdit_, browseGame_,
                                                      browseExport_, m_format, m_skipExisting})
        w->setEnabled(true);
    m_btnCancel->hide();
    m_btnGo->show();
    return summary;
}

void CDravikDlg::ShowStatus(const dravik::RunStatus& s) {
    if (!running_) return;
    const QString file =
        QString::fromStdString(dravik::ImageFileName(s.sequence, s.row, s.column, ws_.format));
    m_status->setText(
        tr("%1/%2 个图像，当前：%3，错误：%4").arg(s.done).arg(s.total).arg(file).arg(s.errors));
}

QString CDravikDlg::SummaryText(const dravik::RunSummary& summary, double seconds) const {
    const QString text = tr("已导出 %1 个图像（跳过 %2 个，错误 %3 个），用时 %4 秒，每秒 %5 个")
                             .arg(summary.imagesWritten)
                             .arg(summary.imagesSkipped)
                             .arg(summary.errors)
                             .arg(seconds, 0, 'f', 2)
                             .arg(seconds > 0 ? summary.imagesWritten / seconds : 0.0, 0, 'f', 0);
    return summary.cancelled ? tr("已取消。") + text : text;
}

// "完毕！" alone only for a clean run: errors, a log kept away from the program and a log that
// could not be written are said. A cancelled run says so instead of "完毕！".
QString CDravikDlg::ClosingMessage(int images, int errors, bool cancelled) const {
    QString text = cancelled ? tr("已取消！") : tr("完毕！");
    const QString where = Utf8(log_.path);
    if (errors > 0 && !log_.path.empty())
        text += tr("\n已写出 %1 个图像，记录了 %2 个错误，详见日志：%3")
                    .arg(images)
                    .arg(errors)
                    .arg(where);
    else if (errors > 0)
        text += tr("\n已写出 %1 个图像，发生了 %2 个错误（日志无法创建）").arg(images).arg(errors);
    else if (log_.fallback && !log_.path.empty())
        text += tr("\n日志：%1").arg(where);
    // A log that lost lines must not pass for a complete one.
    if (ws_.log.WriteFailed()) text += tr("\n日志写入失败，内容不完整：%1").arg(where);
    return text;
}

void CDravikDlg::keyPressEvent(QKeyEvent* event) {
    // Enter runs "Go": a path typed and confirmed must not close the window. Escape and the
    // close box still close it (done() stops a run first).
    // The fields' returnPressed runs it; here the key only must not reach the dialog's default
    // command.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

#ifdef Q_OS_WIN
void CDravikDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (systemMenuReady_) return;
    systemMenuReady_ = true;
    if (HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, AboutItemText().toStdWString().c_str());
    }
}

bool CDravikDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == IDM_ABOUTBOX) {
        OnSysCommand(int(msg->wParam));
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif
