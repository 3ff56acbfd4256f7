/*
 * The custom segmentation dialog lists the magic palette window's current segment labels, one per
 * line, whenever the program shows it. On OK, it parses the edited lines and hands them to
 * TPalForm::ReplaceSegments, which records the change as one undo step. Every handler runs through
 * kui::OnUser or kui::Guard with the shared Dialogs object.
 */
#include "kromby/palette/input.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "kromby/palette/pal.h"
#include "kromby/ui/guard.h"

TInputForm::TInputForm(TPalForm& palForm, kui::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), palForm_(palForm), dialogs_(dialogs) {
    setObjectName("InputForm");
    setWindowTitle(tr("自定义分段"));
    setFixedSize(274, 215);
    move(472, 324);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 257, 137);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    Button1 = new QPushButton(tr("确定"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(56, 168, 75, 25);
    Button1->setAutoDefault(false);
    kui::OnUser(Button1, &QPushButton::clicked, this, dialogs_, [this] { Button1Click(); });
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(144, 168, 75, 25);
    Button2->setAutoDefault(false);
    kui::OnUser(Button2, &QPushButton::clicked, this, dialogs_, [this] { Button2Click(); });
}

void TInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the window, does not refill the
    // text, so typing in progress survives it; a show by the program reloads the labels.
    if (!event->spontaneous()) kui::Guard(dialogs_, this, [this] { FormShow(); });
}

void TInputForm::FormShow() {
    Memo1->clear();
    QStringList lines;
    for (const std::string& label : palForm_.SegmentLabels())
        lines << QString::fromStdString(label);
    Memo1->setPlainText(lines.join('\n'));
}

void TInputForm::Button1Click() {
    std::vector<std::string> lines;
    for (QString line : Memo1->toPlainText().split('\n')) {
        // Text with "\r\n" line ends leaves a '\r' after splitting on '\n', so "1~5\r" becomes
        // "1~5".
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(line.toStdString());
    }
    // Every line is converted and checked first; a bad one leaves everything as it was and the
    // window open for correction.
    const TypedSegments typed = ParseSegmentLines(lines);
    // If parsing throws, accept() is never reached and the dialog stays open.
    palForm_.ReplaceSegments(typed);
    accept();
}

void TInputForm::Button2Click() {
    reject();
}
