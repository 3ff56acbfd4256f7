/*
 * Builds the about dialog by hand with fixed positions: a picture, four labels and an OK button.
 * Label3 is a ClickLabel whose click runs Label3Click inside kui::Guard, which passes the stored
 * address to Dialogs::OpenUrl. The OK button is wired through kui::OnUser to Button1Click, which
 * accepts the dialog. The window background takes the button colour.
 */
#include "kromby/app/about.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "kromby/app/icons.h"
#include "kromby/app/main_form.h"
#include "kromby/ui/guard.h"
#include "kromby/version.h"

namespace {

// A label that reports clicks; the address label is the only one that needs it.
class ClickLabel : public QLabel {
  public:
    ClickLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {}

  protected:
    // A click counts only when the left button is released inside the label, so pressing and then
    // dragging off cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }

  private:
    std::function<void()> onClick_;
};

}  // namespace

TAboutForm::TAboutForm(kui::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      address_(kBlogUrl) {
    setObjectName("AboutForm");
    setWindowTitle(tr("关于 Kromby%1 正式版").arg(kKrombyVersion));
    setFixedSize(401, 129);
    move(332, 359);
    setAutoFillBackground(true);
    // Copies the Button role's colour into the Window role. With auto-fill on, the dialog is
    // painted in that colour.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(AboutPicture());
    Image1->setGeometry(8, 8, 104, 104);

    QFont font("宋体");
    font.setPixelSize(13);
    // Shared setup: every label gets the same font, x=128 and height 16, at width 180. Label3 and
    // Label4 are widened to 265 afterwards.
    auto label = [&](QLabel* l, const char* name, const QString& text, int y) {
        l->setObjectName(name);
        l->setText(text);
        l->setFont(font);
        l->setGeometry(128, y, 180, 16);
        return l;
    };
    Label1 = label(new QLabel(this), "Label1", tr("Kromby Version %1").arg(kKrombyVersion), 16);
    Label2 = label(new QLabel(this), "Label2", tr("作者：Tovik"), 40);
    Label3 = label(
        new ClickLabel(this, [this] { kui::Guard(dialogs_, this, [this] { Label3Click(); }); }),
        "Label3", QString::fromStdString(address_), 72);
    Label3->setGeometry(128, 72, 265, 16);
    Label3->setStyleSheet("color: blue; text-decoration: underline;");
    Label3->setCursor(Qt::PointingHandCursor);
    Label4 = label(new QLabel(this), "Label4", tr("精灵动画查看与调色工具"), 96);
    Label4->setGeometry(128, 96, 265, 16);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(312, 16, 75, 25);
    // Made the default and focused, so Enter closes the dialog through Button1Click.
    Button1->setDefault(true);
    Button1->setFocus();
    kui::OnUser(Button1, &QPushButton::clicked, this, dialogs_, [this] { Button1Click(); });
}

void TAboutForm::Button1Click() {
    accept();
}

void TAboutForm::Label3Click() {
    dialogs_.OpenUrl(this, address_);
}
