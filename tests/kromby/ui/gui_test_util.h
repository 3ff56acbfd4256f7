// Shared by the window tests: one offscreen application per test program, and a dialogs seam
// that answers from a script and records everything it was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kromby/ui/dialogs.h"
#include "tests/support/temp_dir.h"

namespace fixture {

inline void EnsureQtApp() {
    if (QApplication::instance()) return;
    // Whatever a window remembers goes to Qt's test locations, never to the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char name[] = "kromby-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Settings of the test's own, in a fresh folder, so that nothing one test remembers reaches
// another.
class OwnSettings {
  public:
    OwnSettings() {
        EnsureQtApp();
        const QString path = QString::fromStdString(dir_.Path().string());
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, path);
    }
    // Back to Qt's test location, so nothing later writes into the removed folder.
    ~OwnSettings() {
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, path);
    }
    const std::filesystem::path& Path() const { return dir_.Path(); }

  private:
    TempDir dir_;
};

class QtTest : public ::testing::Test {
  protected:
    QtTest() { EnsureQtApp(); }
};

// A stand-in translation that brackets every text of the viewer's own contexts, "‹…›", so a
// test sees which shown texts went through translation. Qt's own texts stay as they are.
class BracketingTranslator : public QTranslator {
  public:
    BracketingTranslator() { QCoreApplication::installTranslator(this); }
    ~BracketingTranslator() override { QCoreApplication::removeTranslator(this); }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        if (context[0] == 'Q') return {};
        Asked.push_back({context, source});
        return "‹" + QString::fromUtf8(source) + "›";
    }
    // Every (context, source text) asked for, in order.
    mutable std::vector<std::pair<std::string, std::string>> Asked;
    bool isEmpty() const override { return false; }

    static bool Bracketed(const QString& text) {
        return text.startsWith(QString("‹")) && text.endsWith(QString("›"));
    }
};

struct AskedQuestion {
    std::string Caption, Text;
};

struct AskedFolder {
    std::string Caption, Start;
};

class ScriptedDialogs : public kui::Dialogs {
  public:
    // Answers, used front first; an empty queue means the user cancels.
    std::deque<std::string> OpenAnswers, SaveAnswers, FolderAnswers;
    std::deque<bool> QuestionAnswers;
    // Runs while a modal window is "open": it is shown (so its show handler ran) and this
    // plays the user's part. Without it the window is closed at once with the close box.
    std::function<void(QDialog&)> OnExecute;

    // What was shown, in order.
    std::vector<std::string> Infos, Errors, Urls, Executed;
    std::vector<AskedQuestion> Questions;
    std::vector<std::vector<kui::FileFilter>> OpenFilters, SaveFilters;
    std::vector<std::string> DefaultExtensions;
    std::vector<AskedFolder> Folders;

    std::optional<std::string> OpenFile(QWidget*,
                                        const std::vector<kui::FileFilter>& filters) override {
        OpenFilters.push_back(filters);
        return Next(OpenAnswers);
    }
    std::optional<std::string> SaveFile(QWidget*, const std::vector<kui::FileFilter>& filters,
                                        const std::string& ext) override {
        SaveFilters.push_back(filters);
        DefaultExtensions.push_back(ext);
        return Next(SaveAnswers);
    }
    std::optional<std::string> ChooseFolder(QWidget*, const std::string& caption,
                                            const std::string& startFolder) override {
        Folders.push_back({caption, startFolder});
        return Next(FolderAnswers);
    }
    void Information(QWidget*, const std::string& text) override { Infos.push_back(text); }
    bool Question(QWidget*, const std::string& caption, const std::string& text) override {
        Questions.push_back({caption, text});
        if (QuestionAnswers.empty()) return false;
        const bool ok = QuestionAnswers.front();
        QuestionAnswers.pop_front();
        return ok;
    }
    void Error(QWidget*, const std::string& text) override { Errors.push_back(text); }
    bool Execute(QDialog& dialog) override {
        Executed.push_back(dialog.objectName().toStdString());
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (OnExecute) OnExecute(dialog);
        const bool accepted = dialog.result() == QDialog::Accepted;
        dialog.hide();
        return accepted;
    }
    void OpenUrl(QWidget*, const std::string& url) override { Urls.push_back(url); }

  private:
    static std::optional<std::string> Next(std::deque<std::string>& answers) {
        if (answers.empty()) return std::nullopt;
        std::string s = answers.front();
        answers.pop_front();
        return s;
    }
};

}  // namespace fixture
