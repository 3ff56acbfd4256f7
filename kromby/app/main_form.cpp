/*
 * Runs the main viewer window. It loads a sprite into the shared `KrombyState`, and a 100 ms timer
 * advances `currentFrame_` and re-renders `viewSurface_`. `PaintView` then draws that surface
 * centred at 1x, or enlarged band by band when zoomed. Every menu, toolbar and shortcut action
 * goes through `kui::OnUser`. Colour changes run as named steps on `state_.History`, whose
 * `Redraw` hook this form installs and clears again in its destructor. `OpenSprite` and
 * `SyncWithDocument` keep the enabled commands, status panels and timer in line with whether a
 * sprite is loaded, and view settings, recent files and dialog folders persist through
 * `kui::KrombySettings`.
 */
#include "kromby/app/main_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kd/file_io.h"
#include "kromby/app/about.h"
#include "kromby/app/browse.h"
#include "kromby/app/export_dialog.h"
#include "kromby/app/icons.h"
#include "kromby/app/view_render.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/pal_view.h"
#include "kromby/ui/guard.h"
#include "kromby/ui/settings.h"
#include "kromby/version.h"

namespace {

// The texts of the type lists are translated where they are shown; the patterns never are.
const std::vector<kui::FileFilter> kSpriteOpenFilters{
    {QT_TRANSLATE_NOOP("TMainForm", "*.was;*.wap;*.tcp"), "*.was;*.wap;*.tcp"},
    {QT_TRANSLATE_NOOP("TMainForm", "*.*"), "*.*"}};
// `N2Click` pairs this list with the default suffix "was".
const std::vector<kui::FileFilter> kSpriteSaveFilters{
    {QT_TRANSLATE_NOOP("TMainForm", "*.was"), "*.was"},
    {QT_TRANSLATE_NOOP("TMainForm", "*.wap"), "*.wap"},
    {QT_TRANSLATE_NOOP("TMainForm", "*.tcp"), "*.tcp"},
    {QT_TRANSLATE_NOOP("TMainForm", "*.*"), "*.*"}};
// Scheme import (`N4Click`) and scheme save (`N5Click`) share this list.
const std::vector<kui::FileFilter> kSchemeFilters{
    {QT_TRANSLATE_NOOP("TMainForm", "*.wsln"), "*.wsln"},
    {QT_TRANSLATE_NOOP("TMainForm", "*.*"), "*.*"}};

// Takes the list by value, so the constant tables keep their untranslated keys and each call
// translates them afresh in the language installed at start-up.
std::vector<kui::FileFilter> Translated(std::vector<kui::FileFilter> filters) {
    for (kui::FileFilter& f : filters)
        f.Text = QCoreApplication::translate("TMainForm", f.Text.c_str()).toStdString();
    return filters;
}

// Wraps the image's own pixel buffer, stride included, without copying it. The result is only
// usable while the image keeps that buffer, so it is made again for each render or zoom call.
Surface24 SurfaceOf(QImage& image) {
    return Surface24{image.width(), image.height(), image.bytesPerLine(), image.bits()};
}

// Parent folder of a UTF-8 path, returned as UTF-8. For example, "a/b/c.was" gives "a/b", and a
// bare "c.was" gives an empty string.
std::string FolderOf(const std::string& path) {
    return kd::PathToUtf8(kd::PathFromUtf8(path).parent_path());
}

// Position of the first element equal to `value`, or `fallback` when none matches. The comparison
// is exact, so a stored speed is found only if it equals a `kSpeeds` entry bit for bit.
template <size_t N, class T>
int IndexOf(const std::array<T, N>& values, T value, int fallback) {
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? fallback : int(it - values.begin());
}

// Uses the error_code overload, so a path that cannot be examined counts as absent instead of
// throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(kd::PathFromUtf8(path), ec);
}

}  // namespace

// The path is substituted for %1 after translation, so only the fixed text is looked up. The "\r"
// inside the text breaks the prompt into two lines.
std::string OverwriteQuestion(const std::string& path) {
    return QCoreApplication::translate("TMainForm", "文件%1已存在\r是否覆盖？")
        .arg(QString::fromStdString(path))
        .toStdString();
}

// The window's client area below the toolbar: white, with the view surface painted centred.
class TMainForm::ViewWidget : public QWidget {
  public:
    // The white background comes from the palette plus auto-fill. `SetZoom` switches that fill off
    // while zoomed, when `PaintView` covers every exposed pixel itself.
    explicit ViewWidget(TMainForm& form) : QWidget(&form), form_(form) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

  protected:
    // Passes the exposed rectangle on, so zoomed painting enlarges only what needs repainting.
    void paintEvent(QPaintEvent* event) override { form_.PaintView(*this, event->rect()); }

  private:
    TMainForm& form_;
};

// Keeps references to `state` and `dialogs`, which must outlive the form. Everything visible is
// built in `FormCreate`.
TMainForm::TMainForm(KrombyState& state, kui::Dialogs& dialogs, std::vector<std::string> arguments,
                     QWidget* parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs), arguments_(std::move(arguments)) {
    FormCreate();
}

TMainForm::~TMainForm() {
    // FormDestroy: the timer must not tick into a half-destroyed window.
    Timer1->stop();
    // The hook's lambda captures `this`, so leaving it set would let the history call into a
    // destroyed form.
    state_.History.Redraw = nullptr;
}

// The name becomes the undo and redo text that `UpdateUndoItems` shows in the Edit menu.
template <class F>
void TMainForm::ColourStep(const QString& name, F&& action) {
    state_.History.Step(name, std::forward<F>(action));
}

// Until this runs both pointers are null, which is why `P1Click`, `Kromby201Click` and the
// `PalView` range callback check them.
void TMainForm::Attach(TPalForm* palForm, TAboutForm* aboutForm) {
    palForm_ = palForm;
    aboutForm_ = aboutForm;
}

// The order of the steps matters. Menus come before the toolbar, because `CreateToolBar` ends in
// `SetLoadedControls`, which touches menu actions. The timer and status bar must exist before
// `SetSpeed`, which sets `Timer1`'s interval and `Panels[3]`. `PalView` must exist before
// `RedrawView`, which asks whether it is visible.
void TMainForm::FormCreate() {
    setObjectName("MainForm");
    setWindowTitle(tr("Kromby %1 正式版").arg(kKrombyVersion));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    // At 1x the view fills the scroll box exactly as the bare client area did; zoomed, the view
    // grows and the box scrolls where the screen is too small.
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    view_ = new ViewWidget(*this);
    view_->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setWidget(view_);
    setCentralWidget(ScrollBox1);
    // The window opens at a fixed place, whatever the stored zoom.
    move(203, 124);
    // The designed client area (758 x 475) holds the toolbar and status bar but not the menu.
    resize(758, 475 + menuBar()->sizeHint().height());

    // The rendered picture always has the fixed view size. A `currentFrame_` of -1 means no frame
    // has been shown yet, so the first tick computes (-1 + 1) % n = 0.
    viewSurface_ = QImage(kViewWidth, kViewHeight, QImage::Format_BGR888);
    currentFrame_ = -1;
    // The 1x size that `SetZoom` returns to when a zoom restored from the settings is later
    // undone.
    size1x_ = size();

    ExportDialog = new TExportDialog(dialogs_, this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    // The 100 ms interval holds only until `SetSpeed` below replaces it.
    kui::OnUser(Timer1, &QTimer::timeout, this, dialogs_, [this] { Timer1Timer(); });
    Timer1->start();

    // The lambda is evaluated on each use, so the palette form attached after construction is
    // picked up. Before that it yields no range.
    PalView = new TPalView(
        state_.Sprite, [this] { return palForm_ ? palForm_->CurrentRange() : std::nullopt; }, this);
    // Both signals refresh the Edit menu, so its items follow undo, redo, new steps and clears.
    QObject::connect(&state_.History.Stack, &QUndoStack::indexChanged, this,
                     [this] { UpdateUndoItems(); });
    QObject::connect(&state_.History.Stack, &QUndoStack::cleanChanged, this,
                     [this] { UpdateUndoItems(); });
    // `repaint` paints immediately, so each history change is on screen before control returns.
    state_.History.Redraw = [this] {
        RedrawView();
        view_->repaint();
    };
    // The stack starts empty, so undo and redo begin disabled.
    UpdateUndoItems();

    // What the last run left: the dark background, speed and zoom. The window itself opens at
    // its designed place and size whatever the zoom.
    const QSettings settings = kui::KrombySettings();
    darkBackground_ = settings.value("view/dark", false).toBool();
    N1->setChecked(darkBackground_);
    // An unknown stored speed falls back to index 3, and an unknown zoom to index 0, the unzoomed
    // view.
    SetSpeed(IndexOf(kSpeeds, settings.value("view/speed", 1.0).toDouble(), 3));
    const int zoom = IndexOf(kZooms, settings.value("view/zoom", 1).toInt(), 0);
    // A stored zoom is set directly instead of through `SetZoom`, so the window keeps its designed
    // size and the setting is not rewritten. The 1x viewport is derived from the designed size,
    // because the layout has not measured anything yet.
    if (zoom != 0) {
        viewport1x_ =
            QSize(758, 475 - ToolBar1->sizeHint().height() - StatusBar1->sizeHint().height());
        zoom_ = zoom;
        view_->setMinimumSize(kViewWidth * Zoom(), kViewHeight * Zoom());
        view_->setAutoFillBackground(false);
        view_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    // `Recent1` comes from `CreateWorkbenchMenus`, which has already run inside `CreateMenus`.
    FillRecentMenu();

    // Renders the empty view into `viewSurface_` before the first paint.
    RedrawView();
}

void TMainForm::CreateMenus() {
    // An icon index of -1 leaves the action without an icon. Each action's trigger is routed
    // through `kui::OnUser` with the dialogs.
    auto item = [this](QMenu* menu, const char* name, const QString& text,
                       void (TMainForm::*handler)(), int icon = -1) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (icon >= 0) a->setIcon(ImageListIcon(icon));
        kui::OnUser(a, &QAction::triggered, this, dialogs_,
                    [this, handler] { (this->*handler)(); });
        return a;
    };
    QMenu* F1 = menuBar()->addMenu(tr("文件(&F)"));
    F1->setObjectName("F1");
    O1 = item(F1, "O1", tr("打开(&O)"), &TMainForm::O1Click, 11);
    O1->setShortcut(QKeySequence("Ctrl+O"));
    S1 = item(F1, "S1", tr("保存(&S)"), &TMainForm::S1Click, 12);
    S1->setShortcut(QKeySequence("Ctrl+S"));
    N2 = item(F1, "N2", tr("另存为(&A)..."), &TMainForm::N2Click, 20);
    // Starts checked; `FormShow` resets the check and its text on every programmatic show.
    GA1 = item(F1, "GA1", tr("导出提示开"), &TMainForm::GA1Click);
    GA1->setCheckable(true);
    GA1->setChecked(true);
    N1111 = item(F1, "N1111", tr("导出TGA组 ..."), &TMainForm::N1111Click);
    ExportAs1 = item(F1, "ExportAs1", tr("导出为 ..."), &TMainForm::ExportAs1Click);
    F1->addSeparator();
    N4 = item(F1, "N4", tr("导入配色方案"), &TMainForm::N4Click);
    N5 = item(F1, "N5", tr("保存配色方案"), &TMainForm::N5Click);
    F1->addSeparator();
    N7 = item(F1, "N7", tr("关闭文件"), &TMainForm::N7Click);
    X1 = item(F1, "X1", tr("退出程序(&X)"), &TMainForm::X1Click);

    QMenu* V1 = menuBar()->addMenu(tr("查看(&V)"));
    V1->setObjectName("V1");
    N1 = item(V1, "N1", tr("深色背景(&D)"), &TMainForm::N1Click);
    N1->setCheckable(true);
    P1 = item(V1, "P1", tr("神奇调色板(&P)"), &TMainForm::P1Click, 14);

    QMenu* H1 = menuBar()->addMenu(tr("帮助(&H)"));
    H1->setObjectName("H1");
    T1 = item(H1, "T1", tr("使用教程(&T)"), &TMainForm::T1Click, 21);
    Blog1 = item(H1, "Blog1", tr("Tovik的Blog(&E)"), &TMainForm::Blog1Click, 21);
    H1->addSeparator();
    Kromby201 = item(H1, "Kromby201", tr("关于 Kromby%1 正式版(&A) ...").arg(kKrombyVersion),
                     &TMainForm::Kromby201Click, 19);

    // Runs after the designed menus exist, since it inserts items before `N7` and a menu before
    // `V1`.
    CreateWorkbenchMenus(F1, V1);
}

void TMainForm::CreateWorkbenchMenus(QMenu* F1, QMenu* V1) {
    // These actions are only parented to the menu, not added to it. `insertActions` and
    // `addActions` place them afterwards in the chosen order.
    auto item = [this](QMenu* menu, const char* name, const QString& text,
                       void (TMainForm::*handler)(), const QList<QKeySequence>& keys = {}) {
        QAction* a = new QAction(text, menu);
        a->setObjectName(name);
        a->setShortcuts(keys);
        kui::OnUser(a, &QAction::triggered, this, dialogs_,
                    [this, handler] { (this->*handler)(); });
        return a;
    };
    // File: the sprites beside the open one, and the recent ones, before "关闭文件".
    NextFile1 = item(F1, "NextFile1", tr("下一个文件"), &TMainForm::NextFile1Click,
                     {QKeySequence(Qt::Key_PageDown)});
    PreviousFile1 = item(F1, "PreviousFile1", tr("上一个文件"), &TMainForm::PreviousFile1Click,
                         {QKeySequence(Qt::Key_PageUp)});
    Recent1 = new QMenu(tr("最近打开的文件"), F1);
    Recent1->setObjectName("Recent1");
    // Inserting before `N7` keeps "关闭文件" and "退出程序" at the end of the File menu. The separator
    // added next sits between the new items and `N7`.
    F1->insertActions(N7, {NextFile1, PreviousFile1, Recent1->menuAction()});
    F1->insertSeparator(N7);

    E1 = new QMenu(tr("编辑(&E)"), this);
    E1->setObjectName("E1");
    // Places the Edit menu between File and View.
    menuBar()->insertMenu(V1->menuAction(), E1);
    Undo1 = item(E1, "Undo1", tr("撤销"), &TMainForm::Undo1Click, {QKeySequence("Ctrl+Z")});
    Redo1 = item(E1, "Redo1", tr("重做"), &TMainForm::Redo1Click,
                 {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    ResetPalette1 = item(E1, "ResetPalette1", tr("还原原始调色板"), &TMainForm::ResetPalette1Click);
    E1->addActions({Undo1, Redo1});
    E1->addSeparator();
    E1->addAction(ResetPalette1);

    // View: playback, zoom, comparison and the palette view, after the designed two.
    Pause1 =
        item(V1, "Pause1", tr("暂停/播放"), &TMainForm::Pause1Click, {QKeySequence(Qt::Key_Space)});
    StepForward1 = item(V1, "StepForward1", tr("下一帧"), &TMainForm::StepForward1Click,
                        {QKeySequence(Qt::Key_Right)});
    StepBack1 = item(V1, "StepBack1", tr("上一帧"), &TMainForm::StepBack1Click,
                     {QKeySequence(Qt::Key_Left)});
    Faster1 = item(V1, "Faster1", tr("加快"), &TMainForm::Faster1Click,
                   {QKeySequence(Qt::Key_BracketRight)});
    Slower1 = item(V1, "Slower1", tr("减慢"), &TMainForm::Slower1Click,
                   {QKeySequence(Qt::Key_BracketLeft)});
    NormalSpeed1 = item(V1, "NormalSpeed1", tr("正常速度"), &TMainForm::NormalSpeed1Click,
                        {QKeySequence(Qt::Key_Backslash)});
    ZoomIn1 = item(V1, "ZoomIn1", tr("放大"), &TMainForm::ZoomIn1Click,
                   {QKeySequence("Ctrl+="), QKeySequence("Ctrl++")});
    ZoomOut1 =
        item(V1, "ZoomOut1", tr("缩小"), &TMainForm::ZoomOut1Click, {QKeySequence("Ctrl+-")});
    ZoomReset1 = item(V1, "ZoomReset1", tr("原始大小"), &TMainForm::ZoomReset1Click,
                      {QKeySequence("Ctrl+0")});
    // The checked item and the held B key keep separate flags, `originalToggled_` and
    // `originalHeld_`.
    Original1 = item(V1, "Original1", tr("对比原色(按住B)"), &TMainForm::Original1Click);
    Original1->setCheckable(true);
    PalView1 = item(V1, "PalView1", tr("调色板视图"), &TMainForm::PalView1Click);
    PalView1->setCheckable(true);
    V1->addSeparator();
    V1->addActions({Pause1, StepForward1, StepBack1, Faster1, Slower1, NormalSpeed1});
    V1->addSeparator();
    V1->addActions({ZoomIn1, ZoomOut1, ZoomReset1});
    V1->addSeparator();
    V1->addActions({Original1, PalView1});
}

void TMainForm::CreateToolBar() {
    // Fixed in place. With its context menu blocked, right-clicking cannot offer to hide it.
    ToolBar1 = new QToolBar("CoolBar1", this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setStyleSheet("QToolBar { border-bottom: 1px solid palette(mid); }");
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // The hint serves both as the action's text and as its tooltip.
    auto button = [this](const char* name, const QString& hint, int icon,
                         void (TMainForm::*handler)()) {
        QAction* a = ToolBar1->addAction(ImageListIcon(icon), hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        kui::OnUser(a, &QAction::triggered, this, dialogs_,
                    [this, handler] { (this->*handler)(); });
        return a;
    };
    ToolButton2 = button("ToolButton2", tr("打开"), 11, &TMainForm::ToolButton2Click);
    ToolButton3 = button("ToolButton3", tr("另存为"), 20, &TMainForm::ToolButton3Click);
    auto* gap = new QWidget(ToolBar1);  // ToolButton4: a plain 8-pixel gap
    gap->setFixedWidth(8);
    ToolBar1->addWidget(gap);
    ToolButton9 = button("ToolButton9", tr("梦幻调色板"), 14, &TMainForm::ToolButton9Click);
    ToolBar1->addSeparator();  // ToolButton12
    ToolButton13 = button("ToolButton13", tr("关于"), 19, &TMainForm::ToolButton13Click);

    // Every loaded-state action exists by now, so they all start disabled until a sprite opens.
    SetLoadedControls(false);
}

void TMainForm::CreateStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    // The four panels show, in index order: the file, the direction count, the frame count and the
    // playback state (`ShowPlaybackStatus`).
    const int widths[4] = {50, 80, 80, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QString("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(widths[i]);
        // Only panel 0 gets a stretch factor, so it absorbs any width the others leave.
        StatusBar1->addWidget(panel, i == 0 ? 1 : 0);
        // Panel 0 follows the window's width and must never push the window wider.
        if (i == 0) {
            panel->setMinimumWidth(0);
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        Panels[size_t(i)] = panel;
    }
}

// The commands that need a loaded sprite. Undo and redo are not in the list; `UpdateUndoItems`
// enables them from the stack.
std::vector<QAction*> TMainForm::LoadedStateControls() const {
    return {S1, N2, N1111, N4, N5, ToolButton3, P1, ToolButton9, N7, ExportAs1};
}

void TMainForm::SetLoadedControls(bool enabled) {
    for (QAction* a : LoadedStateControls()) a->setEnabled(enabled);
    // `ResetPalette1` follows the same enabled state, behind a null check.
    if (ResetPalette1) ResetPalette1->setEnabled(enabled);
}

void TMainForm::SetStatus(const QString& file, int directions, int frames) {
    Panels[0]->setText(file);
    // The tooltip carries the full path, since panel 0 may be narrower than its text.
    Panels[0]->setToolTip(file);
    Panels[1]->setText(tr("精灵数: %1").arg(directions));
    Panels[2]->setText(tr("帧数: %1").arg(frames));
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows, such as a restore from minimised, are skipped. `FormShow` runs only when
    // the program itself shows the window.
    if (!event->spontaneous()) kui::Guard(dialogs_, this, [this] { FormShow(); });
}

void TMainForm::FormShow() {
    exportNotice_ = true;
    GA1->setChecked(true);
    GA1->setText(tr("导出提示开"));
    // Only the first command-line argument is opened. Clearing `dropped_` makes the browsing keys
    // go by that file's folder.
    if (!arguments_.empty()) {
        dropped_.clear();
        OpenSprite(arguments_.front());
    }
}

void TMainForm::OpenSprite(const std::string& path) {
    // Stopping the timer first keeps a tick from rendering while the sprite is being replaced.
    // `SyncWithDocument` starts it again if a sprite ends up loaded.
    Timer1->stop();
    // The browsing keys go on from here, also when this file turns out broken.
    browsePath_ = path;
    try {
        state_.Sprite.LoadFromFile(path);
        state_.DyeScheme = DefaultScheme();
        // -1 makes the first tick show frame 0. The dye scheme goes back to the default for the
        // new sprite.
        currentFrame_ = -1;
    } catch (...) {
        // If the failed load left a sprite loaded, its history still fits it and is kept;
        // otherwise the history is cleared. The controls are brought in line before the error is
        // passed on.
        if (!state_.Sprite.Loaded()) ClearHistory();
        SyncWithDocument();
        throw;
    }
    ClearHistory();  // the steps were another sprite's colours
    // Only a successful open enters the recent list.
    AddRecent(path);
    SyncWithDocument();
}

void TMainForm::SyncWithDocument() {
    const TWasFile& doc = state_.Sprite;
    SetLoadedControls(doc.Loaded());
    if (doc.Loaded()) {
        SetStatus(QString::fromStdString(doc.FileName()), doc.DirectionCount(), doc.FrameCount());
        // Restarted only while a sprite is loaded. Otherwise the timer stays as it was, and
        // `Timer1Timer` ignores ticks without a sprite.
        Timer1->start();
    } else {
        SetStatus(QString(), 0, 0);
    }
    ShowPlaybackStatus();
}

void TMainForm::O1Click() {
    const std::optional<std::string> path =
        dialogs_.OpenFileIn(this, Translated(kSpriteOpenFilters), StartFolder("OpenDialog1"));
    if (!path) return;
    RememberFolder("OpenDialog1", *path);
    // Opening through the dialog ends browsing through a dropped set.
    dropped_.clear();
    OpenSprite(*path);
}

void TMainForm::WMDropFiles(const std::vector<std::string>& files) {
    if (files.empty()) return;
    // Several files: the first opens, and the browsing keys go through the ones dropped.
    dropped_ = files.size() > 1 ? files : std::vector<std::string>{};
    OpenSprite(files.front());
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL drag is accepted here; the drop keeps only the local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    // `files` is passed by reference, which holds because the guarded call runs before this
    // function returns. An empty list, for example from remote URLs only, does nothing.
    kui::Guard(dialogs_, this, [this, &files] { WMDropFiles(files); });
}

// Renders into `viewSurface_` only, so callers still repaint `view_`. The file's palette is passed
// while the original colours are shown, and null means the current colours.
void TMainForm::RedrawView() {
    const TWasFile& doc = state_.Sprite;
    RenderView(SurfaceOf(viewSurface_), doc, darkBackground_, currentFrame_,
               ShowingOriginal() ? &doc.FilePalette() : nullptr);
    if (PalView->isVisible()) PalView->update();
}

// Re-enables the two palette commands that `P1Click` disables.
void TMainForm::EnablePaletteCommand() {
    ToolButton9->setEnabled(true);
    P1->setEnabled(true);
}

void TMainForm::Timer1Timer() {
    const TWasFile& doc = state_.Sprite;
    if (!doc.Loaded()) return;
    // Paused, the ticks still show what the palette windows change.
    if (!paused_) currentFrame_ = (currentFrame_ + 1) % doc.FrameCount();
    RedrawView();
    view_->repaint();
}

// The vertical position equals `toolBarHeight` + (`clientHeight` - `toolBarHeight` -
// `statusBarHeight` - `kViewHeight`) / 2, centring the view between the two bars. It goes negative
// when the window is smaller than the view.
QPoint TMainForm::PaintOrigin(int clientWidth, int clientHeight, int toolBarHeight,
                              int statusBarHeight) {
    return QPoint((clientWidth - kViewWidth) / 2,
                  (clientHeight + toolBarHeight - kViewHeight - statusBarHeight) / 2);
}

void TMainForm::PaintView(QWidget& target, const QRect& exposed) {
    QPainter painter(&target);
    if (zoom_ == 0) {
        // The client area starts below the menu bar; the view widget starts below the toolbar.
        const int menuHeight = menuBar()->isVisible() ? menuBar()->height() : 0;
        const QPoint client =
            PaintOrigin(width(), height() - menuHeight, ToolBar1->height(), StatusBar1->height());
        // `pos` is the view's top-left in window coordinates, which include the menu. Subtracting
        // `menuHeight` converts it to client coordinates before the origin is made relative to the
        // view.
        const QPoint pos = target.mapTo(this, QPoint(0, 0));
        const QPoint at = client - QPoint(pos.x(), pos.y() - menuHeight);
        painter.drawImage(at, viewSurface_);
        return;
    }
    // Zoomed: centred in the view, and only the exposed part is enlarged.
    const int z = Zoom();
    // When the view is larger than the picture, the picture is centred; when the scroll box is
    // smaller, it starts at 0 and scrolls.
    const QPoint origin(std::max(0, (target.width() - kViewWidth * z) / 2),
                        std::max(0, (target.height() - kViewHeight * z) / 2));
    const QRect r = exposed.translated(-origin);
    // Converts the exposed pixels to source columns and rows, rounding outward. For example, with
    // z = 3 and exposed columns 7 to 20, x0 = 2 and x1 = (20 + 3) / 3 = 7, so columns 2 to 6 are
    // enlarged, covering pixels 6 to 20.
    const int x0 = std::clamp(r.left() / z, 0, kViewWidth);
    const int y0 = std::clamp(r.top() / z, 0, kViewHeight);
    const int x1 = std::clamp((r.right() + z) / z, 0, kViewWidth);
    const int y1 = std::clamp((r.bottom() + z) / z, 0, kViewHeight);
    if (x1 <= x0 || y1 <= y0) return;
    const QSize need((x1 - x0) * z, (y1 - y0) * z);
    // The view is opaque while zoomed: only the margins around the picture are filled.
    const QRegion margins =
        QRegion(exposed) - QRect(origin, QSize(kViewWidth * z, kViewHeight * z));
    for (const QRect& m : margins) painter.fillRect(m, Qt::white);
    // Enlarged a band of rows at a time into a buffer that stays in the cache while it is
    // painted, rather than the whole picture through main memory and back.
    const int bandRows = std::max(1, (256 << 10) / (need.width() * 4 * z));
    // The buffer only ever grows and is reused across paints. Its 32-bit format matches the
    // `uint32_t` writes and a stride of `bytesPerLine() / 4`.
    if (zoomed_.width() < need.width() || zoomed_.height() < bandRows * z)
        zoomed_ = QImage(QSize(need.width(), bandRows * z).expandedTo(zoomed_.size()),
                         QImage::Format_RGB32);
    for (int y = y0; y < y1; y += bandRows) {
        // The last band may be shorter, so only `rows * z` rows of the buffer are drawn.
        const int rows = std::min(bandRows, y1 - y);
        ZoomView(SurfaceOf(viewSurface_), x0, y, x1 - x0, rows, z,
                 reinterpret_cast<uint32_t*>(zoomed_.bits()), zoomed_.bytesPerLine() / 4);
        painter.drawImage(origin + QPoint(x0 * z, y * z), zoomed_,
                          QRect(0, 0, need.width(), rows * z));
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    // Keeps panel 0 no wider than the window less 200 pixels, and never negative, so it cannot
    // force the window wider.
    Panels[0]->setMaximumWidth(std::max(0, width() - 200));
    update();
}

void TMainForm::N1Click() {
    darkBackground_ = !darkBackground_;
    N1->setChecked(darkBackground_);
    // Stored at once, so the next start opens with the same background.
    kui::KrombySettings().setValue("view/dark", darkBackground_);
    RedrawView();
    view_->repaint();
}

void TMainForm::N7Click() {
    // Stopping the timer and clearing the history come before and after the close. `browsePath_`
    // and `dropped_` are kept, so the browsing keys still work from the closed file's place.
    if (!state_.Sprite.Loaded()) return;
    SetLoadedControls(false);
    SetStatus(QString(), 0, 0);
    Timer1->stop();
    state_.Sprite.Close();
    ClearHistory();
    ShowPlaybackStatus();
    RedrawView();
    view_->repaint();
}

void TMainForm::P1Click() {
    if (palForm_) {
        palForm_->show();
        palForm_->raise();
    }
    // Both palette commands stay disabled while the palette window is in use, even when no palette
    // form is attached, until `EnablePaletteCommand` runs.
    P1->setEnabled(false);
    ToolButton9->setEnabled(false);
}

void TMainForm::X1Click() {
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The main window's end is the program's end, whichever other windows are open.
    QCoreApplication::quit();
}

bool TMainForm::MayWrite(const std::string& path) {
    // Asks only about an existing file; writing goes ahead on a missing one or when the user
    // agrees.
    return !FileExists(path) ||
           dialogs_.Question(this, tr("提示").toStdString(), OverwriteQuestion(path));
}

void TMainForm::SaveSprite(const std::string& path) {
    // Saving under the open file's own name (`S1Click`) therefore always asks first while that
    // file exists. The confirmation appears only if `SaveToFile` returns without throwing.
    if (!MayWrite(path)) return;
    state_.Sprite.SaveToFile(path);
    dialogs_.Information(this, tr("保存完毕！").toStdString());
}

void TMainForm::S1Click() {
    SaveSprite(state_.Sprite.FileName());
}

void TMainForm::N2Click() {
    const std::optional<std::string> path = dialogs_.SaveFileIn(
        this, Translated(kSpriteSaveFilters), "was", StartFolder("SaveDialog1"));
    if (!path) return;
    RememberFolder("SaveDialog1", *path);
    SaveSprite(*path);
}

void TMainForm::N1111Click() {
    state_.Sprite.ExportTGA();
    // The notice depends on the `GA1` toggle; the export itself always runs.
    if (exportNotice_) dialogs_.Information(this, tr("TGA图片组导出完毕！").toStdString());
}

void TMainForm::ExportAs1Click() {
    const TWasFile& doc = state_.Sprite;
    if (!doc.Loaded()) return;
    ExportDialog->SetSpriteFile(doc.FileName());
    // A cancelled dialog exports nothing.
    if (!dialogs_.Execute(*ExportDialog)) return;
    const ExportChoice choice = ExportDialog->Choice();
    // An empty folder skips the folder creation, and `ExportBase` receives it as it is.
    const std::string folder = ExportFolder(doc.FileName(), choice.Folder);
    // As kromby-cli --out does: the folder is made with its parents.
    if (!folder.empty()) kd::CreateFolders(kd::PathFromUtf8(folder));
    doc.Export(choice.Kind, {ExportBase(doc.FileName(), folder), choice.Scale, choice.DelayMs});
    if (exportNotice_)
        dialogs_.Information(this, TExportDialog::DoneText(choice.Kind).toStdString());
}

void TMainForm::GA1Click() {
    exportNotice_ = !exportNotice_;
    GA1->setChecked(exportNotice_);
    // The check mark and the text change together, each naming the current state.
    GA1->setText(exportNotice_ ? tr("导出提示开") : tr("导出提示关"));
}

void TMainForm::N4Click() {
    const std::optional<std::string> path =
        dialogs_.OpenFileIn(this, Translated(kSchemeFilters), StartFolder("SlnOpenDialog"));
    if (!path) return;
    RememberFolder("SlnOpenDialog", *path);
    // The whole file is checked before the scheme or a colour changes.
    DyeSegmentList scheme = ReadSchemeFile(*path);
    // `scheme` is captured by reference and moved inside the step. The success notice appears only
    // if the step returns.
    ColourStep(tr("导入配色方案"), [&] {
        state_.DyeScheme = std::move(scheme);
        ApplyScheme(state_.Sprite, state_.DyeScheme);
    });
    dialogs_.Information(this, tr("成功导入配色方案").toStdString());
}

void TMainForm::N5Click() {
    const std::optional<std::string> path =
        dialogs_.SaveFileIn(this, Translated(kSchemeFilters), "wsln", StartFolder("SlnSaveDialog"));
    if (!path) return;
    RememberFolder("SlnSaveDialog", *path);
    // The folder is remembered even when the overwrite is then declined.
    if (!MayWrite(*path)) return;
    WriteSchemeFile(*path, state_.DyeScheme);
    dialogs_.Information(this, tr("成功保存配色方案").toStdString());
}

void TMainForm::Kromby201Click() {
    // Shown modally, and only once the about box is attached.
    if (aboutForm_) dialogs_.Execute(*aboutForm_);
}

void TMainForm::T1Click() {
    dialogs_.OpenUrl(this, kTutorialUrl);
}

void TMainForm::Blog1Click() {
    dialogs_.OpenUrl(this, kBlogUrl);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_B && event->modifiers() == Qt::NoModifier) {
        // Auto-repeat is ignored, so holding B gives one press and one release.
        if (!event->isAutoRepeat()) kui::Guard(dialogs_, this, [this] { SetOriginalHeld(true); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::keyReleaseEvent(QKeyEvent* event) {
    // The release matches regardless of modifiers, so pressing Shift while holding B still ends
    // the hold.
    if (event->key() == Qt::Key_B) {
        if (!event->isAutoRepeat()) kui::Guard(dialogs_, this, [this] { SetOriginalHeld(false); });
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void TMainForm::SetOriginalHeld(bool held) {
    // Repeated calls with the same state do not redraw.
    if (held == originalHeld_) return;
    originalHeld_ = held;
    RedrawView();
    view_->repaint();
}

void TMainForm::Original1Click() {
    originalToggled_ = !originalToggled_;
    Original1->setChecked(originalToggled_);
    RedrawView();
    view_->repaint();
}

void TMainForm::Pause1Click() {
    // Only the status changes. The timer keeps ticking, and `Timer1Timer` stops advancing frames
    // while paused.
    paused_ = !paused_;
    ShowPlaybackStatus();
}

void TMainForm::StepForward1Click() {
    const TWasFile& doc = state_.Sprite;
    paused_ = true;
    if (doc.Loaded()) {
        // Stepping pauses playback. From -1 the step lands on frame 1, because -1 counts as 0;
        // from frame 3 of 4 it wraps to 0.
        currentFrame_ = (std::max(currentFrame_, 0) + 1) % doc.FrameCount();
        RedrawView();
        view_->repaint();
    }
    ShowPlaybackStatus();
}

void TMainForm::StepBack1Click() {
    const TWasFile& doc = state_.Sprite;
    paused_ = true;
    if (doc.Loaded()) {
        const int32_t frames = doc.FrameCount();
        // Adding `frames` before subtracting keeps the modulo non-negative: frame 0 of 4 gives (0
        // + 4 - 1) % 4 = 3.
        currentFrame_ = (std::max(currentFrame_, 0) + frames - 1) % frames;
        RedrawView();
        view_->repaint();
    }
    ShowPlaybackStatus();
}

void TMainForm::Faster1Click() {
    // `SetSpeed` clamps the index, so repeated presses stop at the fastest entry.
    SetSpeed(speed_ + 1);
}

void TMainForm::Slower1Click() {
    SetSpeed(speed_ - 1);
}

void TMainForm::NormalSpeed1Click() {
    // Index 3 is used when 1.0 is not found in `kSpeeds`.
    SetSpeed(IndexOf(kSpeeds, 1.0, 3));
}

void TMainForm::SetSpeed(int index) {
    speed_ = std::clamp(index, 0, int(kSpeeds.size()) - 1);
    // The interval is 100 ms divided by the speed: a speed of 2 gives 50 ms, and 0.5 gives 200 ms.
    Timer1->setInterval(int(std::lround(100 / Speed())));
    // The factor is stored rather than the index, and `IndexOf` maps it back on the next start.
    kui::KrombySettings().setValue("view/speed", Speed());
    ShowPlaybackStatus();
}

void TMainForm::ShowPlaybackStatus() {
    // Panel 3 stays empty and as designed while the animation plays at its own speed.
    QStringList parts;
    if (Speed() != 1) parts << tr("速度 %1×").arg(Speed());
    const TWasFile& doc = state_.Sprite;
    if (paused_)
        parts
            << (doc.Loaded()
                    ? tr("暂停 第%1/%2帧").arg(std::max(currentFrame_, 0) + 1).arg(doc.FrameCount())
                    : tr("暂停"));
    const QString text = parts.join("  ");
    QLabel& panel = *Panels[3];
    panel.setText(text);
    // The panel widens to the text plus 12 pixels, never below the designed 50.
    panel.setFixedWidth(
        text.isEmpty() ? 50 : std::max(50, panel.fontMetrics().horizontalAdvance(text) + 12));
}

void TMainForm::ZoomIn1Click() {
    SetZoom(zoom_ + 1);
}

void TMainForm::ZoomOut1Click() {
    SetZoom(zoom_ - 1);
}

void TMainForm::ZoomReset1Click() {
    SetZoom(0);
}

void TMainForm::SetZoom(int index) {
    index = std::clamp(index, 0, int(kZooms.size()) - 1);
    // Clamped first, so presses beyond either end of `kZooms` do nothing.
    if (index == zoom_) return;
    // The 1x geometry is recorded only when leaving 1x, so every zoomed size is computed from it
    // and not from the previous zoom.
    if (zoom_ == 0) {
        size1x_ = size();
        pos1x_ = pos();
        viewport1x_ = ScrollBox1->viewport()->size();
    }
    zoom_ = index;
    kui::KrombySettings().setValue("view/zoom", Zoom());
    const int z = Zoom();
    // Zoomed, the paint covers every pixel itself: no background fill under the picture.
    view_->setAutoFillBackground(z == 1);
    view_->setAttribute(Qt::WA_OpaquePaintEvent, z > 1);
    if (z == 1) {
        view_->setMinimumSize(0, 0);
        resize(size1x_);
        // The window is moved back only if `SetZoom` itself moved it; a window the user moved
        // while zoomed stays where it is.
        if (moved_) move(pos1x_);  // back from where growing pushed it
        moved_ = false;
        view_->update();
        return;
    }
    view_->setMinimumSize(kViewWidth * z, kViewHeight * z);
    // The window grows to show the whole view, as far as the screen allows.
    QSize want = size1x_ + QSize(std::max(0, kViewWidth * z - viewport1x_.width()),
                                 std::max(0, kViewHeight * z - viewport1x_.height()));
    if (const QScreen* sc = screen()) {
        const QRect room = sc->availableGeometry();
        // `frame` is the window decoration. The size is bounded so that decoration and content
        // together fit the available area.
        const QSize frame = frameGeometry().size() - size();
        want = want.boundedTo(room.size() - frame);
        QPoint at = pos();
        // Shifts the window left and up until its right and bottom edges fit, then never past the
        // screen's top-left.
        at.setX(std::min(at.x(), room.right() + 1 - frame.width() - want.width()));
        at.setY(std::min(at.y(), room.bottom() + 1 - frame.height() - want.height()));
        at = QPoint(std::max(at.x(), room.left()), std::max(at.y(), room.top()));
        if (at != pos()) {
            move(at);
            moved_ = true;
        }
    }
    resize(want);
    view_->update();
}

void TMainForm::PalView1Click() {
    if (!PalView->isVisible()) {
        // Beside the main window where the screen has room, else at the screen's right edge.
        QPoint at = frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* sc = screen()) {
            const QRect room = sc->availableGeometry();
            at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - PalView->width())));
        }
        PalView->move(at);
    }
    PalView->setVisible(!PalView->isVisible());
    // The check mark follows the actual visibility.
    PalView1->setChecked(PalView->isVisible());
}

void TMainForm::NextFile1Click() {
    Browse(+1);
}

void TMainForm::PreviousFile1Click() {
    Browse(-1);
}

void TMainForm::Browse(int step) {
    // Nothing happens before a first open.
    if (browsePath_.empty()) return;
    const std::string next =
        Neighbour(dropped_.empty() ? SpritesBeside(browsePath_) : dropped_, browsePath_, step);
    if (!next.empty()) OpenSprite(next);
}

void TMainForm::Undo1Click() {
    // The stack's command makes the change. `indexChanged` then refreshes the Edit menu through
    // `UpdateUndoItems`.
    state_.History.Stack.undo();
}

void TMainForm::Redo1Click() {
    state_.History.Stack.redo();
}

void TMainForm::ResetPalette1Click() {
    if (!state_.Sprite.Loaded()) return;
    // Recorded as a step, so the reset itself can be undone.
    ColourStep(tr("还原原始调色板"), [this] {
        state_.Sprite.ResetPalette();
        RedrawView();
    });
}

void TMainForm::ClearHistory() {
    state_.History.Stack.clear();
}

void TMainForm::UpdateUndoItems() {
    const QUndoStack& stack = state_.History.Stack;
    Undo1->setEnabled(stack.canUndo());
    Redo1->setEnabled(stack.canRedo());
    // The texts carry the step names given to `ColourStep`.
    Undo1->setText(stack.canUndo() ? tr("撤销 %1").arg(stack.undoText()) : tr("撤销"));
    Redo1->setText(stack.canRedo() ? tr("重做 %1").arg(stack.redoText()) : tr("重做"));
}

void TMainForm::OpenRecent(const std::string& path) {
    // A recent file ends browsing through a dropped set, as the open dialog does.
    dropped_.clear();
    OpenSprite(path);
}

std::vector<std::string> TMainForm::RecentFiles() const {
    std::vector<std::string> files;
    // Read afresh from the settings on each call, newest first.
    for (const QString& f : kui::KrombySettings().value("recent").toStringList())
        files.push_back(f.toStdString());
    return files;
}

void TMainForm::AddRecent(const std::string& path) {
    QStringList files = kui::KrombySettings().value("recent").toStringList();
    const QString p = QString::fromStdString(path);
    // For example, reopening b from [a, b, c] gives [b, a, c]. The list is then cut to
    // `kRecentCount` entries.
    files.removeAll(p);
    files.prepend(p);
    while (files.size() > kRecentCount) files.removeLast();
    kui::KrombySettings().setValue("recent", files);
    FillRecentMenu();
}

void TMainForm::FillRecentMenu() {
    // The menu is rebuilt from scratch. Each action captures its own path by value, and an empty
    // list leaves the submenu disabled.
    Recent1->clear();
    for (const std::string& path : RecentFiles()) {
        // A path is data, shown as it is.
        QAction* a = Recent1->addAction(QString::fromStdString(path));
        kui::OnUser(a, &QAction::triggered, this, dialogs_, [this, path] { OpenRecent(path); });
    }
    Recent1->setEnabled(!Recent1->isEmpty());
}

void TMainForm::RememberFolder(const char* dialog, const std::string& path) {
    // Each dialog keeps its own folder, under "folders/" plus its name.
    kui::KrombySettings().setValue(QString("folders/%1").arg(dialog),
                                   QString::fromStdString(FolderOf(path)));
}

std::string TMainForm::StartFolder(const char* dialog) const {
    // Empty when nothing has been remembered for that dialog.
    return kui::KrombySettings().value(QString("folders/%1").arg(dialog)).toString().toStdString();
}
