/*
 * Builds the windows in the order their constructors need: the main form first, owned through
 * `main_`, then the palette form, the input and palette-library dialogs under it, and the about
 * box. The forms are cross-linked with `Attach` only once all of them exist.
 */
#include "kromby/app/kromby_app.h"

#include <QCoreApplication>

#include "kromby/app/about.h"
#include "kromby/app/main_form.h"
#include "kromby/palette/input.h"
#include "kromby/palette/pal.h"
#include "kromby/palette/wdialog.h"

QString ApplicationTitle() {
    return QCoreApplication::translate("KrombyApp", "Kromby %1").arg(kKrombyVersion);
}

KrombyApp::KrombyApp(kui::Dialogs& dialogs, const std::filesystem::path& programDir,
                     std::vector<std::string> arguments) {
    main_ = std::make_unique<TMainForm>(State, dialogs, std::move(arguments));
    MainForm = main_.get();
    PalForm = new TPalForm(State, *MainForm, dialogs, MainForm);
    InputForm = new TInputForm(*PalForm, dialogs, PalForm);
    AboutForm = new TAboutForm(dialogs, MainForm);
    WpalDialog = new TWpalDialog(programDir, dialogs, PalForm);
    // Attach comes last because the main form and the palette form each point at windows
    // constructed after them.
    MainForm->Attach(PalForm, AboutForm);
    PalForm->Attach(InputForm, WpalDialog);
}

KrombyApp::~KrombyApp() = default;
