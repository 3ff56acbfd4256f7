/*
 * Shows the export choices, reloads the remembered ones at each showing and saves them on OK.
 * kFormats ties each ExportKind to its combo item, its settings name and its done message, all by
 * the same index. ReadExportChoice and WriteExportChoice convert between QSettings and
 * ExportChoice. ExportFolder resolves a relative folder against the sprite's folder. ShowChoice
 * fills the controls, and Choice reads them back.
 */
#include "kromby/app/export_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "kd/file_io.h"
#include "kromby/ui/guard.h"
#include "kromby/ui/settings.h"

namespace {

// Every export kind, in the order of ExportKind and of the format list. Name is kromby-cli's
// name for it, which is also how the settings remember it.
struct Format {
    ExportKind Kind;
    const char* Name;
    const char* Label;
    // The message shown after an export of this kind, passed through tr by DoneText.
    const char* Done;
};
constexpr Format kFormats[] = {
    {ExportKind::Tga, "tga", QT_TRANSLATE_NOOP("TExportDialog", "TGA 图片组"),
     QT_TRANSLATE_NOOP("TExportDialog", "TGA图片组导出完毕！")},
    {ExportKind::Png, "png", QT_TRANSLATE_NOOP("TExportDialog", "PNG 图片组"),
     QT_TRANSLATE_NOOP("TExportDialog", "PNG图片组导出完毕！")},
    {ExportKind::Apng, "apng", QT_TRANSLATE_NOOP("TExportDialog", "APNG 动画（每个方向一个）"),
     QT_TRANSLATE_NOOP("TExportDialog", "APNG动画导出完毕！")},
    {ExportKind::Gif, "gif", QT_TRANSLATE_NOOP("TExportDialog", "GIF 动画（每个方向一个）"),
     QT_TRANSLATE_NOOP("TExportDialog", "GIF动画导出完毕！")},
    {ExportKind::Sheet, "sheet", QT_TRANSLATE_NOOP("TExportDialog", "精灵表（PNG + JSON）"),
     QT_TRANSLATE_NOOP("TExportDialog", "精灵表导出完毕！")},
};

// Indexes the array by the enum's value, so the entries must stay in ExportKind order.
const Format& FormatOf(ExportKind kind) {
    return kFormats[size_t(kind)];
}

constexpr char kFormatKey[] = "ExportAs/Format";
constexpr char kScaleKey[] = "ExportAs/Scale";
constexpr char kDelayKey[] = "ExportAs/DelayMs";
constexpr char kFolderKey[] = "ExportAs/Folder";

// The whole number stored under `key` when it lies in [low, high], else `fallback`.
int32_t StoredNumber(QSettings& settings, const char* key, int low, int high, int32_t fallback) {
    bool ok = false;
    // A missing or non-numeric value leaves ok false, so the fallback is used.
    const int v = settings.value(key).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

}  // namespace

ExportChoice ReadExportChoice(QSettings& settings) {
    ExportChoice choice;
    // A name that ExportKindNamed does not recognise keeps the default, Tga.
    if (const auto kind = ExportKindNamed(settings.value(kFormatKey).toString().toStdString()))
        choice.Kind = *kind;
    choice.Scale = StoredNumber(settings, kScaleKey, 1, ExportPlan::kMaxScale, choice.Scale);
    choice.DelayMs = StoredNumber(settings, kDelayKey, 1, ExportPlan::kMaxDelayMs, choice.DelayMs);
    // Taken as stored; an absent key gives an empty string, meaning beside the sprite.
    choice.Folder = settings.value(kFolderKey).toString().toStdString();
    return choice;
}

void WriteExportChoice(QSettings& settings, const ExportChoice& choice) {
    // The format is stored by its name, which ReadExportChoice maps back through ExportKindNamed.
    settings.setValue(kFormatKey, FormatOf(choice.Kind).Name);
    settings.setValue(kScaleKey, choice.Scale);
    settings.setValue(kDelayKey, choice.DelayMs);
    settings.setValue(kFolderKey, QString::fromStdString(choice.Folder));
}

// Examples: "" gives "". "/out" stays "/out". "out" with sprite "/s/a.was" gives "/s/out".
std::string ExportFolder(const std::string& spriteFileName, const std::string& folder) {
    if (folder.empty()) return {};
    const std::filesystem::path path = kd::PathFromUtf8(folder);
    if (path.is_absolute()) return folder;
    return kd::PathToUtf8(kd::PathFromUtf8(spriteFileName).parent_path() / path);
}

TExportDialog::TExportDialog(kui::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName("ExportDialog");
    setWindowTitle(tr("导出为"));

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    FormatLabel = label("FormatLabel", tr("格式："));
    ScaleLabel = label("ScaleLabel", tr("放大倍数："));
    DelayLabel = label("DelayLabel", tr("帧间隔（毫秒）："));
    FolderLabel = label("FolderLabel", tr("输出文件夹："));

    FormatBox = new QComboBox(this);
    FormatBox->setObjectName("FormatBox");
    // Items are added in kFormats order, so the combo index is the position in kFormats.
    for (const Format& f : kFormats) FormatBox->addItem(tr(f.Label));
    kui::OnUser(FormatBox, &QComboBox::currentIndexChanged, this, dialogs_,
                [this] { FormatBoxChange(); });

    ScaleBox = new QSpinBox(this);
    ScaleBox->setObjectName("ScaleBox");
    ScaleBox->setRange(1, ExportPlan::kMaxScale);
    DelayBox = new QSpinBox(this);
    DelayBox->setObjectName("DelayBox");
    DelayBox->setRange(1, ExportPlan::kMaxDelayMs);
    // Both spin boxes get the delay box's width, so the shorter range does not make a narrower
    // box.
    ScaleBox->setMinimumWidth(DelayBox->sizeHint().width());

    FolderEdit = new QLineEdit(this);
    FolderEdit->setObjectName("FolderEdit");
    FolderEdit->setPlaceholderText(tr("留空：与精灵文件放在同一文件夹"));
    FolderEdit->setMinimumWidth(280);
    BrowseButton = new QPushButton(tr("浏览 ..."), this);
    BrowseButton->setObjectName("BrowseButton");
    // Only OK is a default button, so Enter confirms instead of browsing or cancelling.
    BrowseButton->setAutoDefault(false);
    kui::OnUser(BrowseButton, &QPushButton::clicked, this, dialogs_,
                [this] { BrowseButtonClick(); });

    OkButton = new QPushButton(tr("确定"), this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    kui::OnUser(OkButton, &QPushButton::clicked, this, dialogs_, [this] { OkButtonClick(); });
    CancelButton = new QPushButton(tr("取消"), this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setAutoDefault(false);
    kui::OnUser(CancelButton, &QPushButton::clicked, this, dialogs_,
                [this] { CancelButtonClick(); });

    auto* grid = new QGridLayout;
    grid->addWidget(FormatLabel, 0, 0);
    grid->addWidget(FormatBox, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(ScaleLabel, 1, 0);
    grid->addWidget(ScaleBox, 1, 1, Qt::AlignLeft);
    grid->addWidget(DelayLabel, 2, 0);
    grid->addWidget(DelayBox, 2, 1, Qt::AlignLeft);
    grid->addWidget(FolderLabel, 3, 0);
    grid->addWidget(FolderEdit, 3, 1);
    grid->addWidget(BrowseButton, 3, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Defaults until FormShow replaces them with the remembered choice.
    ShowChoice(ExportChoice{});
}

ExportChoice TExportDialog::Choice() const {
    // The folder is trimmed, so a text of only spaces counts as empty, meaning beside the sprite.
    return ExportChoice{kFormats[size_t(FormatBox->currentIndex())].Kind, ScaleBox->value(),
                        DelayBox->value(), FolderEdit->text().trimmed().toStdString()};
}

QString TExportDialog::DoneText(ExportKind kind) {
    return tr(FormatOf(kind).Done);
}

void TExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows started by the program, such as show or exec, reload the settings. Shows from the
    // window system, such as restoring a minimised window, keep any edits made so far.
    if (!event->spontaneous()) kui::Guard(dialogs_, this, [this] { FormShow(); });
}

void TExportDialog::FormShow() {
    // Read at every showing, so that a cancelled change is forgotten.
    QSettings settings = kui::KrombySettings();
    ShowChoice(ReadExportChoice(settings));
    FormatBox->setFocus();
}

void TExportDialog::ShowChoice(const ExportChoice& choice) {
    {
        // Blocks the combo's signal so the OnUser handler does not run. FormatBoxChange is called
        // at the end instead, which also covers an index that did not change.
        const QSignalBlocker block(FormatBox);
        FormatBox->setCurrentIndex(int(choice.Kind));
    }
    ScaleBox->setValue(choice.Scale);
    DelayBox->setValue(choice.DelayMs);
    FolderEdit->setText(QString::fromStdString(choice.Folder));
    FormatBoxChange();
}

void TExportDialog::FormatBoxChange() {
    const ExportKind kind = kFormats[size_t(FormatBox->currentIndex())].Kind;
    // Only Apng, Gif and Sheet use the delay.
    const bool timed = kind != ExportKind::Tga && kind != ExportKind::Png;
    DelayLabel->setEnabled(timed);
    DelayBox->setEnabled(timed);
}

void TExportDialog::BrowseButtonClick() {
    // Starts from the chosen folder resolved against the sprite. When that is empty, the sprite's
    // own folder is used, which is itself empty if no sprite was set.
    std::string start = ExportFolder(spriteFileName_, Choice().Folder);
    if (start.empty()) start = kd::PathToUtf8(kd::PathFromUtf8(spriteFileName_).parent_path());
    const std::optional<std::string> folder =
        dialogs_.ChooseFolder(this, tr("选择输出文件夹").toStdString(), start);
    // Cancelling the chooser leaves the text unchanged.
    if (folder) FolderEdit->setText(QString::fromStdString(*folder));
}

void TExportDialog::OkButtonClick() {
    // A choice that cannot be remembered (a read-only settings file) still exports.
    QSettings settings = kui::KrombySettings();
    // Saved before accept, so the next FormShow reads this choice.
    WriteExportChoice(settings, Choice());
    accept();
}

void TExportDialog::CancelButtonClick() {
    reject();
}
