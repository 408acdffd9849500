// The one-line status line: a message too long for it is cut with "…" and
// shown whole in its tooltip, and every message stays in the history the
// user opens from the line or the Help menu.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "pages/DevicePage.h"
#include "ui/MessageHistory.h"
#include "ui/StatusLine.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;

class StatusLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        ASSERT_TRUE(modules.Add(3, Model::Kite3g));
        w = MakeWindow(modules);
        // Waiting for the version in the page header as well lets the module's identification
        // finish, so its messages do not mix with those the tests post.
        ASSERT_TRUE(WaitUntil([&] {
            return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                   w->VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        }));
        label = w->findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"));
        line = label->findChild<StatusLine*>();
        ASSERT_TRUE(label && line);
    }
    // The history dialog is a top-level window found through the application, so it is closed
    // here, while the fixture's main window still exists, and cannot be picked up by the next
    // test.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "mMessageHistoryDialog")
                top->close();
    }

    // The history dialog once it shows, else null.
    static QDialog* HistoryDialog()
    {
        // Visibility is part of the condition because a closed dialog can remain among the
        // top-level widgets; it must count as gone.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "mMessageHistoryDialog" && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }
    // Without an open dialog this gives an empty string, so a check on it fails instead of
    // dereferencing null.
    static QString HistoryText()
    {
        QDialog* d = HistoryDialog();
        return d ? d->findChild<QPlainTextEdit*>("mMessageHistoryText")->toPlainText() : QString();
    }

    // Members are destroyed in reverse order, so the window goes before the modules it talks to.
    // The two pointers below belong to the window and are valid only as long as it is.
    VirtualModules modules;
    std::unique_ptr<MainWindow> w;
    QLabel* label = nullptr;
    StatusLine* line = nullptr;
};

TEST_F(StatusLineTest, ALongMessageIsCutWithTheWholeTextInItsTooltip)
{
    // A name the module cannot store: the reason is longer than the line.
    auto* name = w->VisiblePage()->findChild<QLineEdit*>("mInfoNameLineEdit");
    name->setText(QString::fromUtf8("Café"));
    QTest::mouseClick(w->VisiblePage()->findChild<QPushButton*>("mInfoSetNamePushButton"), Qt::LeftButton);
    // The label's own text stays complete; only what the line draws, ShownText(), is cut.
    const QString whole = label->text();
    ASSERT_TRUE(whole.startsWith(QString::fromUtf8("The module cannot store \"é\""))) << whole.toStdString();
    // A precondition: if the message fitted the line, the checks on cutting below would be
    // meaningless.
    ASSERT_GT(label->fontMetrics().horizontalAdvance(whole), label->contentsRect().width()) << "fits the line";
    const QString shown = line->ShownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // The ellipsis is a single character, so dropping the last one leaves what must be the exact
    // beginning of the message.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
    EXPECT_EQ(label->toolTip(), whole);

    // A short message is shown whole, without a tooltip.
    w->PostAppStatusMessage("Settings saved.");
    EXPECT_EQ(line->ShownText(), "Settings saved.");
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(StatusLineTest, TheHistoryOpensFromTheLineAndTheHelpMenu)
{
    w->PostAppStatusMessage("First message.");
    w->PostAppStatusMessage("Second message.");
    // The same text twice in a row must become one entry with a count, which is why the last line
    // below ends in "(×2)" and "First message." stands directly before it.
    w->PostAppStatusMessage("Second message.");

    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return HistoryDialog() != nullptr; }));
    QStringList lines = HistoryText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith("  First message.")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.last().endsWith(QString::fromUtf8("  Second message. (×2)"))) << lines.join('|').toStdString();
    // The message before them, from the module's identification, is there too.
    EXPECT_TRUE(HistoryText().contains("Connected to module")) << HistoryText().toStdString();

    // A message shown while it is open joins it.
    w->PostAppStatusMessage("Third message.");
    // No wait here: the open dialog has to take up a new message at once.
    EXPECT_TRUE(HistoryText().split('\n').last().endsWith("  Third message."));
    HistoryDialog()->close();
    // The dialog must be gone before the menu is tried, or the wait after Trigger would be met by
    // the one opened from the line.
    ASSERT_TRUE(WaitUntil([] { return HistoryDialog() == nullptr; }));

    ASSERT_TRUE(Trigger(w.get(), "mMessageHistoryAction"));
    ASSERT_TRUE(WaitUntil([] { return HistoryDialog() != nullptr; }));
    EXPECT_TRUE(HistoryText().split('\n').last().endsWith("  Third message."));
}

TEST(MessageHistoryTest, KeepsTheNewestAndCountsRepeats)
{
    MessageHistory history;
    const QDateTime t0(QDate(2026, 1, 2), QTime(10, 0, 5));
    history.Add(QString(), t0);
    EXPECT_TRUE(history.Entries().isEmpty()) << "no empty messages";
    history.Add("A", t0);
    // A repeat raises the count but keeps the time of the first: the line below shows 10:00:05,
    // not 10:00:06.
    history.Add("A", t0.addSecs(1));
    ASSERT_EQ(history.Entries().size(), 1);
    EXPECT_EQ(MessageHistory::LineText(history.Entries().first()), QString::fromUtf8("10:00:05  A (×2)"));
    // Successive numbers differ, so none are merged. With the "A" from before, that makes
    // kCapacity + 11 entries; the 11 oldest, "A" and "0" to "9", drop out and "10" becomes the
    // first.
    for (int i = 0; i < MessageHistory::kCapacity + 10; ++i)
        history.Add(QString::number(i), t0);
    ASSERT_EQ(history.Entries().size(), MessageHistory::kCapacity);
    EXPECT_EQ(history.Entries().first().text, "10");
    EXPECT_EQ(history.Entries().last().text, QString::number(MessageHistory::kCapacity + 9));
}

}
