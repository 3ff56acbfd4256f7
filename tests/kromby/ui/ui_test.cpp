/*
 * Tests the viewer's window helpers. Guard and OnUser turn anything an action throws into one
 * error box and end that action. SetPosition and SelectItem move a slider or radio group without
 * its own signal, and run their handler only on a real change. InstallQtTranslation loads Qt's own
 * translation, and FilterString and DisplayText shape texts for Qt's dialogs. Each fixture shares
 * the single offscreen application through QtTest, and ScriptedDialogs records each error instead
 * of showing it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <new>
#include <stdexcept>

#include "kd/file_io.h"
#include "kromby/sprite/was_types.h"
#include "kromby/ui/guard.h"
#include "kromby/ui/qt_dialogs.h"
#include "kromby/ui/qt_translation.h"
#include "kromby/ui/quiet.h"
#include "tests/kromby/ui/gui_test_util.h"

using namespace fixture;

namespace {

using GuardTest = QtTest;

// Each row throws a different kind of value. Guard must return false and show exactly one error:
// the exception's own message, or the fixed unknown-error text for a thrown int. An action that
// throws nothing returns true and shows no box.
TEST_F(GuardTest, AnExceptionEndsTheActionAndReachesTheErrorBoxWithItsMessage) {
    struct Row {
        std::function<void()> Throw;
        std::string Shown;
    };
    const std::vector<Row> rows{
        {[] { throw KrombyError("错误的文件标识！"); }, "错误的文件标识！"},
        {[] { throw kd::IoError("cannot open /x: No such file"); }, "cannot open /x: No such file"},
        {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {[] { throw 42; }, "未知错误"},
    };
    for (const Row& row : rows) {
        ScriptedDialogs dialogs;
        bool after = false;
        EXPECT_FALSE(kui::Guard(dialogs, nullptr, [&] {
            row.Throw();
            after = true;
        }));
        // `after` staying false proves that the action stopped at the throw and did not continue
        // past it.
        EXPECT_FALSE(after);
        EXPECT_EQ(dialogs.Errors, std::vector<std::string>{row.Shown});
    }
    ScriptedDialogs quiet;
    EXPECT_TRUE(kui::Guard(quiet, nullptr, [] {}));
    EXPECT_TRUE(quiet.Errors.empty());
}

// The bracketing wraps the whole filled-in text, so the table text is translated first. The "%1"
// inside the second row's argument survives, so arguments are filled in afterwards and never
// substituted again. IoError text passes through untranslated, while the unknown-error text is
// translated.
TEST_F(GuardTest, TheErrorBoxTranslatesTheTableTextAndFillsInTheArgumentsAfterwards) {
    const BracketingTranslator translation;
    struct Row {
        std::function<void()> Throw;
        std::string Shown;
    };
    const std::vector<Row> rows{
        {[] { throw KrombyError(kmsg::Msg::BadRow, 7); }, "‹第7行遇到错误数据啦！›"},
        {[] { throw KrombyError(kmsg::Msg::NoLibraryFolder, "/opt/%1/梦幻调色板"); },
         "‹找不到调色板文件夹：/opt/%1/梦幻调色板›"},
        // file errors name their path and the system's reason as they are
        {[] { throw kd::IoError("cannot open /x: No such file"); }, "cannot open /x: No such file"},
        {[] { throw 42; }, "‹未知错误›"},
    };
    for (const Row& row : rows) {
        ScriptedDialogs dialogs;
        kui::Guard(dialogs, nullptr, row.Throw);
        EXPECT_EQ(dialogs.Errors, std::vector<std::string>{row.Shown});
    }
    // The translation was asked for the table's constant text, placeholders and all.
    const std::pair<std::string, std::string> row{"KrombyMessages", "第%1行遇到错误数据啦！"};
    // The recorded source text still holds its "%1" placeholder, so translation saw the constant
    // text and not the filled-in message.
    EXPECT_NE(std::find(translation.Asked.begin(), translation.Asked.end(), row),
              translation.Asked.end());
}

TEST_F(GuardTest, AThrowingClickHandlerDoesNotUnwindThroughTheSignal) {
    ScriptedDialogs dialogs;
    QPushButton button;
    int runs = 0;
    // OnUser wraps the handler so that a throw inside it ends in an error box, not in the signal
    // machinery.
    kui::OnUser(&button, &QPushButton::clicked, &button, dialogs, [&] {
        ++runs;
        throw KrombyError("只有0~255号调色板是可用的!");
    });
    button.click();
    button.click();
    // Both clicks ran the handler and each showed its own error, so the first throw left the
    // connection working.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialogs.Errors, (std::vector<std::string>{"只有0~255号调色板是可用的!",
                                                        "只有0~255号调色板是可用的!"}));
}

using QuietSetterTest = QtTest;

// The rows trace clamping to 0..512. 600 clamps to 512 and moves the slider; 700 clamps to 512
// again, so nothing changes and no handler runs. -5 and INT32_MIN both clamp to 0, and only the
// first of them moves it.
TEST_F(QuietSetterTest, SliderRunsItsHandlerOnlyForARealChangeAndNeverThroughItsSignal) {
    QSlider slider;
    slider.setRange(0, 512);
    slider.setValue(256);
    int signalled = 0, handled = 0;
    QObject::connect(&slider, &QSlider::valueChanged, [&] { ++signalled; });
    struct Row {
        int64_t Set;
        int Expected;
        bool Moves;
    };
    for (const Row& row : std::vector<Row>{{256, 256, false},
                                           {600, 512, true},
                                           {700, 512, false},
                                           {-5, 0, true},
                                           {int64_t(INT32_MIN), 0, false},
                                           {3, 3, true}}) {
        // Labels any failure inside the loop with the value being set.
        SCOPED_TRACE(row.Set);
        const int before = handled;
        EXPECT_EQ(kui::SetPosition(slider, row.Set,
                                   [&] {
                                       ++handled;
                                       EXPECT_EQ(slider.value(),
                                                 row.Expected);  // already moved when it runs
                                   }),
                  row.Moves);
        EXPECT_EQ(slider.value(), row.Expected);
        EXPECT_EQ(handled - before, row.Moves ? 1 : 0);
    }
    // No row reached valueChanged, although five of them changed the value.
    EXPECT_EQ(signalled, 0);
}

TEST_F(QuietSetterTest, RadioGroupSelectionFollowsTheEventRule) {
    kui::TRadioGroup group("分段");
    int user = 0, code = 0;
    group.OnUserSelect([&] { ++user; });
    auto select = [&](int i) { return kui::SelectItem(group, i, [&] { ++code; }); };

    // With no items, selecting fails and the index stays at -1.
    EXPECT_FALSE(select(0));  // no items: nothing to select
    EXPECT_EQ(group.ItemIndex(), -1);

    group.SetItems({"0~63", "64~127", "128~255"});
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_TRUE(select(1));
    EXPECT_FALSE(select(1));  // already selected
    // An index past the end clamps to the last item, index 2 of three.
    EXPECT_TRUE(select(9));   // beyond the last item: the last item
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(user, 0);  // code never goes through the user's signal

    // ClickItem acts as the user. Clicking the item that is already selected does not count as a
    // user selection.
    group.ClickItem(2);  // the selected item again
    EXPECT_EQ(user, 0);
    group.ClickItem(0);
    EXPECT_EQ(user, 1);
    EXPECT_EQ(group.ItemIndex(), 0);

    // Clearing the selection silently first means the SetItems that follows is checked from no
    // selection at all.
    group.SetItemIndexSilently(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItems({"a"});
    EXPECT_EQ(group.ItemIndex(), -1);  // emptied items leave no selection
    EXPECT_EQ(group.Items(), QStringList{"a"});
}

TEST_F(QuietSetterTest, ASelectionMadeByCodeScrollsItsItemIntoTheBox) {
    kui::TRadioGroup group("分段");
    // The box is small enough that item 7 starts outside the visible rows.
    group.setGeometry(0, 0, 361, 97);  // the segment list's size: room for about three rows
    group.show();  // items arrive while the window is up, as a library load's do
    QApplication::processEvents();
    QStringList items;
    for (int i = 0; i < 8; ++i) items << QString("%1~%2").arg(32 * i).arg(32 * i + 31);
    group.SetItems(items);
    auto* last = group.findChildren<QRadioButton*>().back();
    ASSERT_EQ(last->text(), "224~255");
    kui::SelectItem(group, 7, [] {});
    // Queued calls first (the new rows show, then the deferred scroll), layouts after: the order
    // in which a desktop session ran them and the selection stayed hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QApplication::processEvents();
    // A non-empty visible region means the scroll really brought the last row into view after the
    // layouts ran.
    EXPECT_FALSE(last->visibleRegion().isEmpty());
    EXPECT_EQ(group.ItemIndex(), 7);
}

using QtTranslationTest = QtTest;

TEST_F(QtTranslationTest, QtsOwnDialogButtonsSpeakChineseOnceInstalled) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Skips when the system lacks Qt's Chinese base translation, since nothing could be installed.
    if (!QFile::exists(folder + "/qtbase_zh_CN.qm"))
        GTEST_SKIP() << "no qtbase_zh_CN.qm in " << folder.toStdString()
                     << " (Debian package qt6-translations-l10n)";
    // An unknown locale reports failure and leaves Qt's texts in English.
    EXPECT_FALSE(kui::InstallQtTranslation("xx_XX"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

    ASSERT_TRUE(kui::InstallQtTranslation("zh_CN"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
    QMessageBox box(QMessageBox::Question, "提示", "?", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");

    // Removes and deletes the installed translators so later tests in this process see
    // untranslated Qt texts again.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

TEST(QtDialogsText, FiltersAndLoneCarriageReturnsBecomeWhatQtShows) {
    // Each filter becomes "label (patterns)", with the ';' between patterns turned into spaces and
    // the entries joined by ";;".
    EXPECT_EQ(kui::FilterString({{"*.was;*.wap;*.tcp", "*.was;*.wap;*.tcp"}, {"*.*", "*.*"}}),
              "*.was;*.wap;*.tcp (*.was *.wap *.tcp);;*.* (*.*)");
    // A lone carriage return and a "\r\n" pair both become a single "\n".
    EXPECT_EQ(kui::DisplayText("文件a已存在\r是否覆盖？"), QString("文件a已存在\n是否覆盖？"));
    EXPECT_EQ(kui::DisplayText("a\r\nb"), QString("a\nb"));
}

}  // namespace
