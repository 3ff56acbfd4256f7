/*
 * The magic palette window edits WorkScheme, a working copy of the dye scheme, one segment at a
 * time. Nine sliders and nine boxes hold the selected segment's matrix and dye the sprite live. OK
 * commits WorkScheme to the shared state and keeps the colours. Cancel or the close box puts back
 * the palette saved at show time or at the last Apply. LoadPP loads a palette library into four
 * pickers whose entries set the sliders. 自定义 opens the input form. Changes run inside EditHistory
 * steps, and the window registers its own part of the state so undo also restores its segments,
 * labels and selection.
 */
#include "kromby/palette/pal.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <algorithm>

#include "kromby/palette/input.h"
#include "kromby/palette/wdialog.h"
#include "kromby/ui/guard.h"
#include "kromby/ui/quiet.h"

namespace {

// The pickers' captions, one literal each so that each is a text of its own to translate.
const char* const kPickerCaptions[] = {
    QT_TRANSLATE_NOOP("TPalForm", "1号分段"), QT_TRANSLATE_NOOP("TPalForm", "2号分段"),
    QT_TRANSLATE_NOOP("TPalForm", "3号分段"), QT_TRANSLATE_NOOP("TPalForm", "4号分段")};
// The window's fixed client height; the outer width comes from kWideWidth or kNarrowWidth minus
// kFrameWidth.
constexpr int kClientHeight = 241;
// Outer width minus client width of the tool window frame the layout was designed with.
constexpr int kFrameWidth = 8;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A stored weight reaches its slider as a signed 32-bit number, so 2^31 and above read negative.
int64_t SliderValue(uint32_t entry) {
    // For example, a stored 4294967295 reads as -1, which the slider then limits to 0.
    return int32_t(entry);
}

}  // namespace

TPalForm::TPalForm(KrombyState& state, MainView& main, kui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      state_(state),
      main_(main),
      dialogs_(dialogs) {
    setObjectName("PalForm");
    setWindowTitle(tr("神奇调色板"));
    // Keeps this tool window out of the set of windows whose closing ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWideWidth - kFrameWidth, kClientHeight);
    move(73, 344);

    RadioGroup1 = new kui::TRadioGroup(tr("分段"), this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(8, 8, 361, 97);
    // 361 - 272 + 4 = 93 pixels at the group's right end are kept clear for the two buttons.
    RadioGroup1->ReserveRight(361 - (280 - 8) + 4);  // LoadPP and 自定义 sit inside its right end
    RadioGroup1->OnUserSelect(
        [this] { kui::Guard(dialogs_, this, [this] { RadioGroup1Click(); }); });

    // A drag is one step from press to release; a key or a click on the groove is one step.
    auto sliderStep = [this](int n) { return tr("调节第%1个滑块").arg(n); };

    for (int n = 1; n <= 9; ++n) {
        // The sliders form a 3 × 3 grid; for n = 5, row = 1 and col = 1, so the slider sits at
        // (128, 144) and its box at (208, 147).
        const int row = (n - 1) / 3, col = (n - 1) % 3;
        auto* bar = new QSlider(Qt::Horizontal, this);
        bar->setObjectName(QString("TrackBar%1").arg(n));
        // Stored weights outside 0..512 cannot show on the slider; the boxes still show the stored
        // number.
        bar->setRange(0, 512);
        bar->setTickPosition(QSlider::NoTicks);
        bar->setGeometry(8 + 120 * col, 112 + 32 * row, 81, 25);
        TrackBars[size_t(n - 1)] = bar;
        kui::OnUser(bar, &QSlider::valueChanged, this, dialogs_, [this, n, bar, sliderStep] {
            // During a drag, the step opened by sliderPressed collects every value, and
            // sliderReleased closes it; a key or a groove click makes each change its own step.
            if (bar->isSliderDown())
                TrackBarChange(n);
            else
                Step(sliderStep(n), [this, n] { TrackBarChange(n); });
        });
        kui::OnUser(bar, &QSlider::sliderPressed, this, dialogs_,
                    [this] { state_.History.Begin(); });
        kui::OnUser(bar, &QSlider::sliderReleased, this, dialogs_,
                    [this, n, sliderStep] { state_.History.End(sliderStep(n)); });

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("Edit%1").arg(n));
        edit->setGeometry(88 + 120 * col, 115 + 32 * row, 41, 21);
        Edits[size_t(n - 1)] = edit;
        // EditKeyPress acts only on '\r', so the Return key is passed on as that character.
        kui::OnUser(edit, &QLineEdit::returnPressed, this, dialogs_, [this, n] {
            Step(tr("输入第%1个数值").arg(n), [this, n] { EditKeyPress(n, '\r'); });
        });
    }

    // The buttons that change colours or the scheme are undo steps named after themselves.
    auto button = [this](const char* name, const QString& text, int x, int y,
                         void (TPalForm::*handler)(), bool step = false) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(x, y, 75, 25);
        b->setAutoDefault(false);
        // Only OK, Cancel and Apply are wrapped here. LoadPP opens its own step after its file
        // dialog, so a cancelled dialog records nothing. 自定义 records its step through
        // ReplaceSegments.
        kui::OnUser(b, &QPushButton::clicked, this, dialogs_, [this, b, handler, step] {
            if (step)
                Step(b->text(), [&] { (this->*handler)(); });
            else
                (this->*handler)();
        });
        return b;
    };
    Button1 = button("Button1", tr("确定"), 16, 208, &TPalForm::Button1Click, true);
    Button2 = button("Button2", tr("取消"), 104, 208, &TPalForm::Button2Click, true);
    Button3 = button("Button3", tr("应用"), 192, 208, &TPalForm::Button3Click, true);
    Button4 = button("Button4", tr("<<"), 280, 208, &TPalForm::Button4Click);
    Button5 = button("Button5", tr("LoadPP"), 280, 24, &TPalForm::Button5Click);
    Button6 = button("Button6", tr("自定义"), 280, 64, &TPalForm::Button6Click);

    // Pickers sit 136 pixels apart, from x = 376 to x = 784 for k = 3.
    for (int k = 0; k < 4; ++k) {
        auto* picker = new kui::TRadioGroup(tr(kPickerCaptions[k]), this);
        picker->setObjectName(QString("RadioGroup%1").arg(k + 2));
        picker->setGeometry(376 + 136 * k, 8, 129, 225);
        // Choosing a library entry moves all nine sliders; each move dyes the sprite, and every
        // move joins this one step because a step inside a step belongs to the outer one.
        picker->OnUserSelect([this, k] {
            kui::Guard(dialogs_, this,
                       [this, k] { Step(tr("选择配色"), [&] { PickerClick(k); }); });
        });
        Pickers[size_t(k)] = picker;
    }

    // The destructor clears both callbacks, and Capture and Restore check them, so once this
    // window is gone the history skips the window part.
    state_.History.CaptureWindow = [this] {
        return PaletteWindowPart{WorkScheme, segmentLabels_, RadioGroup1->ItemIndex()};
    };
    state_.History.RestoreWindow = [this](const PaletteWindowPart& part) { RestorePart(part); };
}

TPalForm::~TPalForm() {
    state_.History.CaptureWindow = nullptr;
    state_.History.RestoreWindow = nullptr;
}

// Gives no range while the window is hidden or when no valid segment is selected, for example
// index 2 of a two-segment scheme.
std::optional<std::pair<int, int>> TPalForm::CurrentRange() const {
    const int k = RadioGroup1->ItemIndex();
    if (!isVisible() || k < 0 || size_t(k) >= WorkScheme.size()) return std::nullopt;
    return std::pair{WorkScheme[size_t(k)].First, WorkScheme[size_t(k)].Last};
}

void TPalForm::RestorePart(const PaletteWindowPart& part) {
    WorkScheme = part.Work;
    SetSegmentLabels(part.Labels);
    // min caps a saved index at the last item; -1, or an empty list where Count() - 1 is -1,
    // leaves nothing selected.
    RadioGroup1->SetItemIndexSilently(std::min(part.Segment, RadioGroup1->Count() - 1));
    const int k = RadioGroup1->ItemIndex();
    if (k < 0 || size_t(k) >= WorkScheme.size()) return;
    const DyeMatrix& m = WorkScheme[size_t(k)].Matrix;
    for (int n = 1; n <= 9; ++n) {
        QSlider& bar = *TrackBars[size_t(n - 1)];
        // Signals are blocked so that restoring neither dyes the sprite again nor starts a new
        // step.
        const QSignalBlocker block(bar);
        bar.setValue(int(std::clamp<int64_t>(SliderValue(m[size_t(n - 1)]), 0, 512)));
        Edits[size_t(n - 1)]->setText(QString::number(m[size_t(n - 1)]));
    }
}

void TPalForm::Attach(TInputForm* inputForm, TWpalDialog* wpalDialog) {
    inputForm_ = inputForm;
    wpalDialog_ = wpalDialog;
}

bool TPalForm::event(QEvent* event) {
    // Qt lends a tool window its owner's shortcuts: the main window's undo keys work here too,
    // but its plain keys (arrows, space, brackets, page keys) belong to the controls here.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys without Ctrl, Alt or Meta are claimed here, so they reach the focused control
        // instead of firing the main window's shortcut.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TPalForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as a restore from minimised, must not reset the working scheme or
    // the saved palette.
    if (!event->spontaneous()) kui::Guard(dialogs_, this, [this] { FormShow(); });
}

void TPalForm::closeEvent(QCloseEvent* event) {
    // The close box is Cancel; OK and Cancel are already inside their own step.
    kui::Guard(dialogs_, this, [this] { Step(tr("取消"), [this] { FormClose(); }); });
    event->accept();
}

void TPalForm::FormShow() {
    // Each show arms the restore, so closing without OK puts back the palette saved on the next
    // line.
    restoreOnClose_ = true;
    // The title returns to 默认 only when another sprite was opened since the last show; otherwise a
    // loaded library's title stays.
    if (state_.Sprite.FileName() != lastFileName_) setWindowTitle(tr("神奇调色板 - 默认"));
    lastFileName_ = state_.Sprite.FileName();
    savedPalette_ = state_.Sprite.GetPalette();

    WorkScheme = state_.DyeScheme;
    // Before any sprite has been opened the shared scheme is empty, so the default segments are
    // used.
    if (WorkScheme.empty()) WorkScheme = DefaultScheme();
    std::vector<std::string> labels;
    for (const DyeSegment& s : WorkScheme) labels.push_back(SegmentLabel(s.First, s.Last));
    SetSegmentLabels(std::move(labels));
    SelectSegment(0);

    for (kui::TRadioGroup* picker : Pickers) picker->ClearItems();
    // Only the first four libraries get a picker. Unlike LoadLibrary, the items carry no "[j]"
    // index prefix.
    for (size_t k = 0; k < state_.PalLibrary.size() && k < Pickers.size(); ++k) {
        const PalLib& lib = state_.PalLibrary[k];
        for (size_t j = 0; j < lib.Matrices.size(); ++j)
            Pickers[k]->AddItem(Q(SegmentLabel(lib.First, lib.Last)));
    }
}

void TPalForm::FormClose() {
    // If another sprite was opened while the window was visible, its own colours are reset rather
    // than replaced by the saved ones.
    if (state_.Sprite.FileName() != lastFileName_)
        state_.Sprite
            .ResetPalette();  // another sprite is shown now: the saved colours are not its own
    else if (restoreOnClose_)
        state_.Sprite.SetPalette(savedPalette_);
    main_.EnablePaletteCommand();
}

void TPalForm::RadioGroup1Click() {
    const int k = RadioGroup1->ItemIndex();
    if (k < 0 || size_t(k) >= WorkScheme.size()) return;
    // All nine sliders are set first, then the boxes are rewritten from the matrix, so each box
    // ends with the stored value.
    for (int n = 1; n <= 9; ++n)
        SetTrackBar(n, SliderValue(WorkScheme[size_t(k)].Matrix[size_t(n - 1)]));
    // The boxes show what is stored, also where the slider had to limit it.
    for (int n = 1; n <= 9; ++n)
        Edits[size_t(n - 1)]->setText(QString::number(WorkScheme[size_t(k)].Matrix[size_t(n - 1)]));
}

void TPalForm::TrackBarChange(int n) {
    const int k = RadioGroup1->ItemIndex();
    if (k < 0 || size_t(k) >= WorkScheme.size()) return;
    // The position is always within 0..512. It goes to both the box and the matrix, and the whole
    // First..Last range is dyed again.
    const int p = TrackBars[size_t(n - 1)]->value();
    Edits[size_t(n - 1)]->setText(QString::number(p));
    DyeSegment& s = WorkScheme[size_t(k)];
    s.Matrix[size_t(n - 1)] = uint32_t(p);
    state_.Sprite.DyeRange(s.First, s.Last, s.Matrix);
    main_.RedrawView();
}

void TPalForm::EditKeyPress(int n, char key) {
    if (key != '\r') return;
    const int32_t v = StrToInt(Edits[size_t(n - 1)]->text().toStdString());
    // For example, typing 900 moves the slider to 512.
    SetTrackBar(n, v);  // the slider limits it to 0..512
}

void TPalForm::Button1Click() {
    state_.DyeScheme = WorkScheme;
    // Disarms the restore so FormClose keeps the dyed colours.
    restoreOnClose_ = false;
    close();
}

void TPalForm::Button2Click() {
    close();
}

void TPalForm::Button3Click() {
    state_.DyeScheme = WorkScheme;
    // Cancel and the close box will now return to these colours instead of those saved at show
    // time.
    savedPalette_ = state_.Sprite.GetPalette();
}

void TPalForm::Button4Click() {
    wide_ = !wide_;
    SetOuterWidth(wide_ ? kWideWidth : kNarrowWidth);
    Button4->setText(wide_ ? tr("<<") : tr(">>"));
}

void TPalForm::SetOuterWidth(int outer) {
    // The fixed client width is the outer width minus the frame width.
    setFixedSize(outer - kFrameWidth, kClientHeight);
}

void TPalForm::Button5Click() {
    // Nothing happens without an attached dialog or when the user cancels it.
    if (!wpalDialog_ || !wpalDialog_->Execute()) return;
    const std::string path = wpalDialog_->GetSelectedFile();
    // The whole file is checked before anything here changes.
    PalLibraryList library = ReadPalLibraryFile(path);
    // Reading happens before the step, so a file that fails to read leaves neither a change nor an
    // undo step.
    Step(tr("载入调色板库"), [&] { LoadLibrary(std::move(library), path); });
}

void TPalForm::LoadLibrary(PalLibraryList library, const std::string& path) {
    state_.PalLibrary = std::move(library);

    for (kui::TRadioGroup* picker : Pickers) picker->ClearItems();
    for (size_t k = 0; k < state_.PalLibrary.size() && k < Pickers.size(); ++k) {
        const PalLib& lib = state_.PalLibrary[k];
        for (size_t j = 0; j < lib.Matrices.size(); ++j)
            Pickers[k]->AddItem(QString("[%1]   ").arg(j) + Q(SegmentLabel(lib.First, lib.Last)));
    }

    WorkScheme.clear();
    std::vector<std::string> labels;
    for (const PalLib& lib : state_.PalLibrary) {
        // Each library becomes one segment over its range, starting from the library's first
        // entry; the old segments are dropped.
        WorkScheme.push_back(DyeSegment{lib.First, lib.Last, lib.FirstEntry()});
        labels.push_back(SegmentLabel(lib.First, lib.Last));
    }
    SetSegmentLabels(std::move(labels));

    for (int k = 0; k < int(Pickers.size()); ++k)
        if (Pickers[size_t(k)]->Count() > 0) SelectPickerItem(k, 0);
    setWindowTitle(tr("神奇调色板 - %1").arg(Q(path)));
}

void TPalForm::Button6Click() {
    if (inputForm_) dialogs_.Execute(*inputForm_);
}

void TPalForm::PickerClick(int k) {
    const int j = Pickers[size_t(k)]->ItemIndex();
    if (j < 0) return;
    // A picker's index k is also the index of the segment it feeds.
    SelectSegment(k);
    // The pickers mirror the library, so the entry exists; the check only keeps that promise local.
    if (size_t(k) >= state_.PalLibrary.size() ||
        size_t(j) >= state_.PalLibrary[size_t(k)].Matrices.size())
        return;
    const DyeMatrix entry = state_.PalLibrary[size_t(k)].Matrices[size_t(j)];
    for (int t = 1; t <= 9; ++t) SetTrackBar(t, SliderValue(entry[size_t(t - 1)]));
}

void TPalForm::ClearPalLibrary() {
    state_.PalLibrary.clear();
    for (kui::TRadioGroup* picker : Pickers) picker->ClearItems();
}

void TPalForm::ReplaceSegments(const TypedSegments& typed) {
    // Called by TInputForm after its lines have parsed; the step makes the replacement undoable as
    // a whole.
    Step(tr("自定义分段"), [&] { ReplaceSegmentsNow(typed); });
}

void TPalForm::ReplaceSegmentsNow(const TypedSegments& typed) {
    WorkScheme = typed.Segments;
    SetSegmentLabels(typed.Items);
    // The new scheme dyes the sprite at once, before any slider is touched.
    ApplyScheme(state_.Sprite, WorkScheme);
    SelectSegment(0);
    ClearPalLibrary();  // its pickers no longer fit the new segments
    main_.RedrawView();
}

void TPalForm::SetSegmentLabels(std::vector<std::string> labels) {
    // The labels are kept for the history's window part and for SegmentLabels.
    segmentLabels_ = std::move(labels);
    RadioGroup1->ClearItems();
    for (const std::string& label : segmentLabels_) RadioGroup1->AddItem(Q(label));
}

void TPalForm::SetTrackBar(int n, int64_t position) {
    // kui::SetPosition takes the callback so that moving the slider from code dyes the sprite like
    // a user move.
    kui::SetPosition(*TrackBars[size_t(n - 1)], position, [this, n] { TrackBarChange(n); });
}

void TPalForm::SelectSegment(int index) {
    // Selecting through this helper runs RadioGroup1Click, so the sliders follow the selected
    // segment.
    kui::SelectItem(*RadioGroup1, index, [this] { RadioGroup1Click(); });
}

void TPalForm::SelectPickerItem(int k, int index) {
    kui::SelectItem(*Pickers[size_t(k)], index, [this, k] { PickerClick(k); });
}
