// The about box: name, version, author, a clickable address and one more line.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

#include "kromby/ui/dialogs.h"

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TAboutForm)

  public:
    TAboutForm(kui::Dialogs& dialogs, QWidget* parent = nullptr);

    void Button1Click();
    void Label3Click();

    // The address that Label3 shows and a click opens.
    const std::string& Address() const { return address_; }

    QLabel* Image1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QPushButton* Button1;

  private:
    kui::Dialogs& dialogs_;
    std::string address_;
};
