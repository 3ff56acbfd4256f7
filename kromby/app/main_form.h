// The viewer's main window: opens a sprite, plays its directions side by side, and leads to the
// save, export, scheme and palette commands.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <array>
#include <string>
#include <vector>

#include "kromby/palette/kromby_state.h"
#include "kromby/palette/main_view.h"
#include "kromby/ui/dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTimer;
class QToolBar;
class TAboutForm;
class TExportDialog;
class TPalForm;
class TPalView;

inline constexpr char kTutorialUrl[] = "https://example.org/kromby/tutorial.html";
inline constexpr char kBlogUrl[] = "https://blog.example.org/tovik/";

class TMainForm : public QMainWindow, public MainView {
    Q_DECLARE_TR_FUNCTIONS(TMainForm)

  public:
    // `arguments` are the command line's arguments after the program name.
    TMainForm(KrombyState& state, kui::Dialogs& dialogs, std::vector<std::string> arguments,
              QWidget* parent = nullptr);
    ~TMainForm() override;
    // The windows this one opens; they are created after it.
    void Attach(TPalForm* palForm, TAboutForm* aboutForm);

    void RedrawView() override;
    void EnablePaletteCommand() override;

    // Handlers, named after the window's components.
    void FormShow();
    void FormResize();
    void Timer1Timer();
    void O1Click();
    void ToolButton2Click() { O1Click(); }
    void WMDropFiles(const std::vector<std::string>& files);
    void N7Click();
    void N1Click();
    void P1Click();
    void ToolButton9Click() { P1Click(); }
    void X1Click();
    void S1Click();
    void N2Click();
    void ToolButton3Click() { N2Click(); }
    void GA1Click();
    void N1111Click();
    void ExportAs1Click();
    void N4Click();
    void N5Click();
    void Kromby201Click();
    void ToolButton13Click() { Kromby201Click(); }
    void T1Click();
    void Blog1Click();

    // The workbench's commands, beyond the designed ones.
    void Pause1Click();        // Space: pause or play
    void StepForward1Click();  // Right
    void StepBack1Click();     // Left
    void Faster1Click();       // ]
    void Slower1Click();       // [
    void NormalSpeed1Click();  // backslash
    void ZoomIn1Click();
    void ZoomOut1Click();
    void ZoomReset1Click();
    void Original1Click();  // the toggle; holding B does the same while held
    void PalView1Click();
    void NextFile1Click();      // Page Down
    void PreviousFile1Click();  // Page Up
    void Undo1Click();
    void Redo1Click();
    void ResetPalette1Click();
    void OpenRecent(const std::string& path);

    // The speeds `]` and `[` step through, as factors of the designed 100 ms tick.
    static constexpr std::array<double, 8> kSpeeds{0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};
    static constexpr std::array<int, 6> kZooms{1, 2, 3, 4, 6, 8};
    static constexpr int kRecentCount = 10;

    // Writes the sprite to `path`, asking first when a file is there.
    void SaveSprite(const std::string& path);

    // Where the view surface's top left lands, in the window's client coordinates (below the
    // menu bar): centred between the toolbar and the status bar.
    static QPoint PaintOrigin(int clientWidth, int clientHeight, int toolBarHeight,
                              int statusBarHeight);

    QAction *O1, *S1, *N2, *GA1, *N1111, *ExportAs1, *N4, *N5, *N7, *X1, *N1, *P1, *T1, *Blog1,
        *Kromby201;
    QAction *ToolButton2, *ToolButton3, *ToolButton9, *ToolButton13;
    QAction *Pause1, *StepForward1, *StepBack1, *Faster1, *Slower1, *NormalSpeed1, *ZoomIn1,
        *ZoomOut1, *ZoomReset1, *Original1, *PalView1, *NextFile1, *PreviousFile1, *Undo1, *Redo1,
        *ResetPalette1;
    QMenu *E1, *Recent1;
    QScrollArea* ScrollBox1;
    TPalView* PalView;
    QToolBar* ToolBar1;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 4> Panels{};
    QTimer* Timer1;
    TExportDialog* ExportDialog;

    // The controls that need a loaded sprite: the designed nine and "export as".
    std::vector<QAction*> LoadedStateControls() const;

    const QImage& ViewSurface() const { return viewSurface_; }
    int32_t CurrentFrame() const { return currentFrame_; }
    bool DarkBackground() const { return darkBackground_; }
    bool ExportNotice() const { return exportNotice_; }
    bool Paused() const { return paused_; }
    double Speed() const { return kSpeeds[size_t(speed_)]; }
    int Zoom() const { return kZooms[size_t(zoom_)]; }
    bool ShowingOriginal() const { return originalHeld_ || originalToggled_; }
    // Where the browsing keys go from: the last file opened or tried, and the dropped list.
    const std::string& BrowsePath() const { return browsePath_; }
    const std::vector<std::string>& DroppedFiles() const { return dropped_; }
    std::vector<std::string> RecentFiles() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    class ViewWidget;

    void FormCreate();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The open sequence of all three entry points.
    void OpenSprite(const std::string& path);
    // Controls, status bar and timer follow the document, whether the open worked or not.
    void SyncWithDocument();
    void SetLoadedControls(bool enabled);
    void SetStatus(const QString& file, int directions, int frames);
    bool MayWrite(const std::string& path);
    void PaintView(QWidget& target, const QRect& exposed);
    void CreateWorkbenchMenus(QMenu* file, QMenu* view);
    void SetSpeed(int index);
    void SetZoom(int index);
    void SetOriginalHeld(bool held);
    void ShowPlaybackStatus();
    void RememberFolder(const char* dialog, const std::string& path);
    std::string StartFolder(const char* dialog) const;
    void AddRecent(const std::string& path);
    void FillRecentMenu();
    void Browse(int step);
    void ClearHistory();
    void UpdateUndoItems();
    // Runs a user's colour change as one undo step.
    template <class F>
    void ColourStep(const QString& name, F&& action);

    KrombyState& state_;
    kui::Dialogs& dialogs_;
    std::vector<std::string> arguments_;
    TPalForm* palForm_ = nullptr;
    TAboutForm* aboutForm_ = nullptr;
    ViewWidget* view_ = nullptr;

    QImage viewSurface_;
    int32_t currentFrame_ = -1;
    bool darkBackground_ = false;
    bool exportNotice_ = true;
    bool paused_ = false;
    bool originalHeld_ = false;
    bool originalToggled_ = false;
    int speed_ = 3;  // index of 1 in kSpeeds
    int zoom_ = 0;
    QSize size1x_;  // the window's size when it last left 1x, and what Ctrl+0 gives back
    QSize viewport1x_;
    QPoint pos1x_;
    bool moved_ = false;
    std::string browsePath_;
    std::vector<std::string> dropped_;
    QImage zoomed_;  // reused by every zoomed paint
};

// "文件" + path + "已存在" + CR + "是否覆盖？"
std::string OverwriteQuestion(const std::string& path);
