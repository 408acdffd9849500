// File > Compare with Settings File... and Help > Module History... driven
// as a user does, against a virtual module.
#include "app/ModuleSettings.h"
#include "GuiTestSupport.h"
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "app/ModuleHistory.h"
#include "pages/DevicePage.h"
#include "ui/CompareSettingsDialog.h"
#include "ui/CompareSettingsText.h"
#include "support/QtPrinters.h"
#include "ui/HistoryDialog.h"
#include "ui/DialogColors.h"
#include "ui/StatusLine.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;

// Drives the Compare, update question and history dialogs against a simulated module, and checks
// the module's bytes, the dialog texts and the history records. The tests that use a module add it
// first, then create the window and wait in WaitConnected, because an action needs the settings
// block to be read and no other action to be running. Compare then answers the two modal dialogs
// in turn and runs the test's own checks while the second is open. The window is a local of each
// test body, so it is destroyed before the simulator and the temporary directory held here.
class CompareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both steps must precede MakeWindow. The state directory is an environment variable of
        // the whole process, so each test points it at its own temporary directory; a test that
        // counts history records then starts with none.
        ClearPreferences();
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("state")));
    }

    QString Write(const char* name, const QByteArray& text)
    {
        // The file is flushed and closed when f goes out of scope, so the caller gets the path of
        // a complete file. An existing file of the same name is replaced. A failed open is
        // reported by EXPECT, since ASSERT cannot be used in a function that returns a value.
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    }

    static bool WaitConnected(MainWindow& w)
    {
        // Being connected is not enough: the comparison needs the module's configuration block,
        // which may arrive later, and an action started while another runs is refused as busy.
        return WaitUntil([&] {
            return w.Session().IsConnected() && !w.Locator().IsDiscovering() && w.Session().Settings().ConfigBlock() &&
                   !w.Session().ActionRunning();
        });
    }

    // Opens the Compare dialog on file and hands it to act before closing it.
    static bool Compare(MainWindow& w, const QString& file, const std::function<void(CompareSettingsDialog&)>& act)
    {
        // Both answers are set up before the action is triggered, because the modal dialogs run
        // inside Trigger and nothing after that call executes until they have closed. The file
        // chooser comes first, then the Compare dialog.
        ModalAnswer choose(ChooseFile(file));
        ModalAnswer dialog([act](QWidget* d) {
            auto* compare = qobject_cast<CompareSettingsDialog*>(d);
            // A widget of another class yields false, so act runs on nothing but a
            // CompareSettingsDialog.
            if (!compare)
                return false;
            // An ASSERT that fails inside act leaves only act, so the Close click below still
            // follows and the modal dialog cannot keep the test waiting. For the same reason act
            // must return void.
            act(*compare);
            compare->findChild<QPushButton*>("mCompareCloseButton")->click();
            return true;
        });
        // The operands are evaluated from left to right, so both Done calls come after the action
        // has returned. A true result means that both dialogs were met and answered, not that the
        // checks in act passed.
        return Trigger(&w, "mCompareAction") && choose.Done() && dialog.Done();
    }

    VirtualModules modules;
    QTemporaryDir dir;
};

TEST_F(CompareTest, ApplyWritesOnlyTheCheckedRows)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    // Taken before any write, so that byte 2 can be shown below to have kept its output protocol
    // bits.
    const QByteArray before = modules.Sim().State(3).blocks.at({0, 0}).data;
    // Three settings differ: input format (byte 0), output protocol (byte 2), analog audio (byte 3).
    const QString file = Write("kite.ini", "[KITE-3G]\n_inputVideoFormat=2\n_outputVideoMode=2\n_outputAnalogAudio=1\n");

    QStringList shown;
    ASSERT_TRUE(Compare(*w, file, [&](CompareSettingsDialog& d) {
        auto* table = d.findChild<QTableWidget*>("mCompareTable");
        ASSERT_EQ(table->rowCount(), 13);
        // The names are collected before Apply, as the order of the rows changes with it; they are
        // compared after the dialog has closed.
        for (int i = 0; i < table->rowCount(); ++i)
            shown << table->item(i, 1)->text();
        // The differing rows come first, marked and checked; the others have no checkbox.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(table->item(i, 0)->checkState(), Qt::Checked) << i;
        EXPECT_FALSE(table->item(3, 0)->flags() & Qt::ItemIsUserCheckable);
        // Column 2 holds the module's value and column 3 the file's: the module has 0 and the file
        // asks for 2.
        EXPECT_EQ(table->item(0, 2)->text(), "Auto (0)");
        EXPECT_EQ(table->item(0, 3)->text(), "Interlaced (2)");
        // Leave out the output protocol.
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        d.findChild<QPushButton*>("mCompareApplyButton")->click();
        // The write runs off the GUI thread, so the table still shows the old comparison until the
        // action has ended.
        ASSERT_TRUE(ActionsEnded(&d));
        // Read back: only the unchecked row still differs.
        EXPECT_EQ(table->item(0, 1)->text(), "outputVideoMode");
        // Rows are fetched again by position, since the remaining difference has moved from row 1
        // to row 0. Its box is checked again although it was cleared before Apply.
        EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
        EXPECT_FALSE(table->item(1, 0)->flags() & Qt::ItemIsUserCheckable);
        // Three differing rows less the one left out makes two written settings.
        EXPECT_EQ(d.WrittenCount(), 2);
    }));
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"inputVideoFormat", "outputVideoMode", "outputAnalogAudio"}));
    const QByteArray after = modules.Sim().State(3).blocks.at({0, 0}).data;
    EXPECT_EQ(static_cast<unsigned char>(after[0]) & 3, 2);
    EXPECT_EQ(static_cast<unsigned char>(after[2]) & 3, static_cast<unsigned char>(before[2]) & 3);
    // Analog audio occupies bits 2 and 3 of byte 3: the file's value 1 is stored as 0x04, and
    // shifting right by two gives 1 again.
    EXPECT_EQ((static_cast<unsigned char>(after[3]) >> 2) & 3, 1);

    // Close without Apply leaves the module as it is.
    ASSERT_TRUE(Compare(*w, file, [](CompareSettingsDialog&) {}));
    EXPECT_EQ(modules.Sim().State(3).blocks.at({0, 0}).data, after);

    // The history has the write, with the keys that were applied.
    const QList<HistoryRecord> history = ModuleHistory::Read(ModuleHistory::FilePath(), "KG000001");
    // One Apply makes one record, however many settings it wrote, and the second visit, closed
    // without Apply, adds none.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].action, "settings-compare");
    EXPECT_EQ(history[0].result, "succeeded");
    // The two keys are matched as one string, so the unchecked _outputVideoMode cannot stand
    // between them.
    EXPECT_TRUE(history[0].message.contains("_inputVideoFormat, _outputAnalogAudio")) << history[0].message;
    w->close();
}

// The palettes of a light and of a dark desktop theme.
QPalette LightPalette()
{
    // The two-colour constructor derives the other roles from button and window colours. The roles
    // set below are fixed explicitly, so the contrast checks rest on known values.
    QPalette p(QColor(239, 239, 239), QColor(239, 239, 239));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    return p;
}

QPalette DarkPalette()
{
    QPalette p(QColor(53, 53, 53), QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return p;
}

TEST(DialogColorsTest, EveryMarkedTextIsLegibleOnItsGround)
{
    const struct
    {
        const char* theme;
        QPalette palette;
    } themes[] = {{"light", LightPalette()}, {"dark", DarkPalette()}, {"default", QPalette()}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.theme);
        const DialogColors::Colors c = DialogColors::For(t.palette);
        // Each text colour is measured against the ground it is drawn on: the window for warnings,
        // the table's base for failed and agreeing entries, and its own background for a differing
        // row. A ratio of 4.5 is the WCAG AA minimum for normal text.
        EXPECT_GE(DialogColors::Contrast(c.warning, t.palette.color(QPalette::Window)), 4.5);
        EXPECT_GE(DialogColors::Contrast(c.failed, t.palette.color(QPalette::Base)), 4.5);
        EXPECT_GE(DialogColors::Contrast(c.differsText, c.differsBackground), 4.5);
        EXPECT_GE(DialogColors::Contrast(c.sameText, t.palette.color(QPalette::Base)), 4.5);
        // Marked rows stand out from the others; warnings are not plain text.
        EXPECT_NE(c.differsBackground, t.palette.color(QPalette::Base));
        EXPECT_NE(c.warning, t.palette.color(QPalette::WindowText));
    }
    // The dark red of old on the dark ground was 1.8:1.
    EXPECT_LT(DialogColors::Contrast(QColor(0xb0, 0, 0), QColor(0x35, 0x35, 0x35)), 2.0);
    // A colour legible as it is stays; one that cannot be made legible gives the fallback.
    EXPECT_EQ(DialogColors::Legible(Qt::black, Qt::white, Qt::black), QColor(Qt::black));
    EXPECT_EQ(DialogColors::Legible(Qt::gray, Qt::gray, Qt::gray), QColor(Qt::gray));
}

TEST_F(CompareTest, RowsAndWarningsTakeTheThemesColours)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    const QString file = Write("kite.ini", "[KITE-3G]\n_inputVideoFormat=2\n");
    ASSERT_TRUE(Compare(*w, file, [&](CompareSettingsDialog& d) {
        for (const QPalette& palette : {DarkPalette(), LightPalette()}) {
            // The palette changes while the dialog is open and the colours are read with no wait
            // in between, so the dialog has to recolour its rows and warning within this call.
            d.setPalette(palette);
            auto* table = d.findChild<QTableWidget*>("mCompareTable");
            const QColor base = palette.color(QPalette::Base);
            // Row 0 differs, the last agrees.
            const QTableWidgetItem* differs = table->item(0, 2);
            const QTableWidgetItem* same = table->item(table->rowCount() - 1, 2);
            EXPECT_GE(DialogColors::Contrast(differs->foreground().color(), differs->background().color()), 4.5);
            EXPECT_GE(DialogColors::Contrast(same->foreground().color(), base), 4.5);
            // The label is coloured through its style sheet, not its palette, so the check looks
            // for the colour's #rrggbb name there.
            EXPECT_TRUE(d.findChild<QLabel*>("mCompareWarningLabel")->styleSheet().contains(
                DialogColors::For(palette).warning.name()));
        }
    }));
    w->close();
}

TEST_F(CompareTest, AnUnpluggedModuleIsNamedSoAndCloseRepeatsNothing)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    const QString file = Write("kite.ini", "[KITE-3G]\n_inputVideoFormat=2\n");
    ASSERT_TRUE(Compare(*w, file, [&](CompareSettingsDialog& d) {
        // The module goes after the comparison has been shown, so Apply is the step that meets the
        // missing port.
        ASSERT_TRUE(modules.Sim().Unplug(3));
        d.findChild<QPushButton*>("mCompareApplyButton")->click();
        ASSERT_TRUE(ActionsEnded(&d, std::chrono::seconds(30)));
        auto* warning = d.findChild<QLabel*>("mCompareWarningLabel");
        EXPECT_EQ(warning->text(), CompareSettingsText::UnpluggedMessage());
        EXPECT_EQ(d.LastMessage(), CompareSettingsText::UnpluggedMessage());
    }));
    // Nothing of the failure is said again once the dialog has closed.
    const auto* status = w->findChild<QLabel*>("mGlobalStatusLabel");
    const auto& entries = w->findChild<StatusLine*>()->History().Entries();
    // The entry count once the dialog has closed; starting the loop here leaves out what was said
    // while it was open. Plugging the module in and waiting for the connection gives a late
    // message time to appear.
    const int closedAt = int(entries.size());
    ASSERT_TRUE(modules.Sim().Plug(3));
    ASSERT_TRUE(WaitConnected(*w));
    ASSERT_TRUE(WaitUntil([&] { return status->text().startsWith("Connected to module"); }))
        << status->text().toStdString();
    for (int i = closedAt; i < entries.size(); ++i)
        EXPECT_FALSE(entries[i].text.contains("did not answer in time")) << entries[i].text.toStdString();
    w->close();
}

TEST_F(CompareTest, AFileOfAnotherModelIsAWarningWithNothingToApply)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    const QString file = Write("moth.ini", "[MOTH2]\n_outputFormat=9\n");
    ASSERT_TRUE(Compare(*w, file, [](CompareSettingsDialog& d) {
        auto* warning = d.findChild<QLabel*>("mCompareWarningLabel");
        EXPECT_TRUE(warning->isVisible());
        EXPECT_TRUE(warning->text().contains("MOTH2") && warning->text().contains("KITE-3G")) << warning->text().toStdString();
        // The dialog still opens for a file of another model, but it has no rows and Apply is
        // disabled, so no value can reach a module it was not meant for.
        EXPECT_EQ(d.findChild<QTableWidget*>("mCompareTable")->rowCount(), 0);
        EXPECT_FALSE(d.findChild<QPushButton*>("mCompareApplyButton")->isEnabled());
    }));
    w->close();
}

TEST_F(CompareTest, TheUpdateQuestionNamesTheInputsWithLiveVideo)
{
    // The virtual Kite-3G has video on link A; with its input off there is none.
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    // Clicks Update, cancels the question and returns its text, so it can be asked repeatedly
    // without starting an update. The extra ask() calls streamed after the expectations run only
    // when one fails.
    const auto ask = [&] {
        ModalAnswer question(PressButton(QMessageBox::Cancel));
        QTest::mouseClick(w->VisiblePage()->findChild<QPushButton*>("mUpdatePushButton"), Qt::LeftButton);
        EXPECT_TRUE(question.Done());
        return question.Text();
    };
    EXPECT_TRUE(ask().contains("Live video on SDI link A stops while the converter restarts.")) << ask().toStdString();
    ASSERT_TRUE(modules.Sim().SetInput(3, {"video=off"}));
    EXPECT_FALSE(ask().contains("Live video")) << ask().toStdString();
    EXPECT_FALSE(w->Session().Chain().UpdateInProgress());
    w->close();
}

TEST_F(CompareTest, HistoryDialogShowsTheModulesRecordsNewestFirst)
{
    const QString path = dir.filePath("h.jsonl");
    HistoryRecord r;
    r.serial = "KG000001";
    r.action = "revert";
    r.result = "succeeded";
    r.time = QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate);
    ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
    r.action = "update";
    r.result = "failed";
    // Records are appended oldest first, so the expected order below is the reverse of the file's.
    r.time = r.time.addDays(1);
    ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
    // The same record under another serial number: without the filter by serial the table would
    // have three rows instead of two.
    r.serial = "OTHER";
    ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());

    HistoryDialog dialog("KG000001", path);
    auto* table = dialog.findChild<QTableWidget*>("mHistoryTable");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), "update");
    EXPECT_EQ(table->item(1, 1)->text(), "revert");
    EXPECT_EQ(CompareSettingsText::HistoryCaption("KG000001", path, 2), "Module KG000001: 2 record(s) in " + path);
}

TEST_F(CompareTest, HistoryDialogShowsTheWholeMessageOfTheChosenRecord)
{
    const QString path = dir.filePath("h.jsonl");
    HistoryRecord r;
    r.serial = "KG000001";
    r.action = "update";
    r.result = "failed";
    r.time = QDateTime::currentDateTimeUtc();
    // Twelve copies of 25 characters, less the trailing space, make 299 characters, far more than
    // a table cell shows.
    r.message = QString("Update Failed: Error=-10 ").repeated(12).trimmed();
    ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
    r.message = "second";
    // One second later, so this record is certainly the newer and takes row 0. Its message is the
    // one shown before any row is chosen.
    r.time = r.time.addSecs(1);
    ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());

    HistoryDialog dialog("KG000001", path);
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>("mHistoryTable");
    auto* message = dialog.findChild<QLabel*>("mHistoryMessageLabel");
    ASSERT_TRUE(table && message);
    EXPECT_TRUE(message->text().endsWith("second")) << message->text().toStdString();
    table->setCurrentCell(1, 0);
    EXPECT_TRUE(message->text().endsWith(QString("Update Failed: Error=-10 ").repeated(12).trimmed()))
        << message->text().toStdString();
    EXPECT_TRUE(message->wordWrap());
    // However narrow the column, the cell's tooltip holds the whole message.
    QTextDocument tip;
    // The tooltip is markup, so it is parsed back to plain text before it is compared with the
    // message.
    tip.setHtml(table->item(1, 5)->toolTip());
    EXPECT_EQ(tip.toPlainText(), QString("Update Failed: Error=-10 ").repeated(12).trimmed());
    // The failed result in the theme's colours.
    dialog.setPalette(DarkPalette());
    // Row 0 is the "second" record, which kept the failed result because r is reused. The ground
    // is the Base colour of DarkPalette.
    EXPECT_GE(DialogColors::Contrast(table->item(0, 4)->foreground().color(), QColor(35, 35, 35)), 4.5);
}

TEST(HistoryTextTest, CellToolTipsShowTheTextAsItStandsAndWrapLongLines)
{
    // Qt shows no tooltip for an empty string, so an empty cell must not get empty markup.
    EXPECT_TRUE(CompareSettingsText::CellToolTip(QString()).isEmpty());
    // Text from the history file is never read as markup; the tooltip is
    // markup itself, which breaks a long text into lines.
    const QString text = "Update <b>Failed</b> & \"cut\"  short";
    // The sample holds a tag, an ampersand, quotes and a double space. Markup would interpret the
    // first two and collapse the spaces, so the round trip below succeeds only if all are
    // preserved.
    const QString tip = CompareSettingsText::CellToolTip(text);
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_FALSE(tip.contains("<b>"));
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText(), text);
}

}
