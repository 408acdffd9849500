// The window in the pseudo-translation (LANGUAGE=en_XA): every text that
// goes through the translation comes out accented, so a plain English word
// in a dialog, a table, a list or the status line is a text that does not.
// Looks at the Compare and History dialogs, the status line after Apply
// and the settings lists and channel texts of the model pages.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleHistory.h"
#include "app/ModuleSession.h"
#include "app/ModuleSettings.h"
#include "pages/DevicePage.h"
#include "ui/CompareSettingsDialog.h"
#include "ui/HistoryDialog.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;

// The words of `text` that the pseudo-translation would have accented:
// words with one of its letters, other than those it keeps as a program
// reads them (options, paths, words in capitals). `data` (file names,
// serial numbers) is left out first.
QStringList EnglishWords(QString text, const QStringList& data = {})
{
    // Each piece of data becomes a space instead of vanishing, so the words on either side of it
    // do not join into one. An empty entry is passed over because it would match at every position
    // of the text.
    for (const QString& d : data)
        if (!d.isEmpty())
            text.replace(d, QStringLiteral(" "));
    static const QRegularExpression verbatim(QStringLiteral("^--?[a-z]|[*/\\\\=_]|^[A-Z0-9.-]{2,}$"));
    // Accented letters lie outside this class, so a translated word passes, while one plain letter
    // left in it is enough to report it. A word with none of these letters, such as "dB", cannot
    // be judged and passes.
    static const QRegularExpression accentable(QStringLiteral("[aceinosuyzACEINOSUYZ]"));
    static const QRegularExpression edge(QStringLiteral("^[(\\[\"'„“«:;,.!?…]+|[)\\]\"'“”»:;,.!?…]+$"));
    QStringList words;
    for (QString word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Punctuation has to go before the verbatim test, which looks at the whole word: "(HDMI),"
        // becomes "HDMI" and is then recognised as capitals. A word of punctuation alone ends up
        // empty and is dropped.
        word.remove(edge);
        if (word.isEmpty() || verbatim.match(word).hasMatch())
            continue;
        if (accentable.match(word).hasMatch())
            words << word;
    }
    return words;
}

// Records a failure without ending the test, so one run reports all the plain words a caller's
// loop comes across. `where` tells which widget or row showed the text.
void ExpectTranslated(const QString& where, const QString& text, const QStringList& data = {})
{
    const QStringList words = EnglishWords(text, data);
    EXPECT_TRUE(words.isEmpty()) << where.toStdString() << ": \"" << text.toStdString() << "\" shows "
                                 << words.join(QStringLiteral(", ")).toStdString();
}

TEST(EnglishWordsTest, TheDetectorFindsPlainEnglish)
{
    // "(0)" is stripped to "0", which has no letter to accent, so only "Auto" remains.
    EXPECT_EQ(EnglishWords(QStringLiteral("Auto (0)")), QStringList{QStringLiteral("Auto")});
    EXPECT_TRUE(EnglishWords(QStringLiteral("Åüţö (0) ŀö")).isEmpty());
    // Each word passes for a different reason: "HDMI" is all capitals, "1080p" has no accentable
    // letter, and "24/23.98" contains a slash.
    EXPECT_TRUE(EnglishWords(QStringLiteral("HDMI 1080p 24/23.98")).isEmpty());
    EXPECT_TRUE(EnglishWords(QStringLiteral("Ŕéçöŕðš îñ /tmp/x.jsonl"), {QStringLiteral("/tmp/x.jsonl")}).isEmpty());
}

class PseudoTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        // Has to be set before Open makes the window, so that whatever follows XDG_STATE_HOME
        // lands in the temporary directory and not in the user's own state.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    }

    std::unique_ptr<MainWindow> Open(Model model, int pageType)
    {
        // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which does not
        // compile in a function that returns the window. After a failure the caller still gets the
        // window and goes on.
        EXPECT_TRUE(modules.Add(3, model));
        auto w = MakeWindow(modules);
        EXPECT_TRUE(WaitUntil([&] {
            // The page type alone is not enough: the texts are looked at only once discovery is
            // over, the configuration block is there and no action is running that could still
            // change them.
            return w->CurrentPageType() == pageType && w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                   w->Session().Settings().ConfigBlock() && !w->Session().ActionRunning();
        }));
        return w;
    }

    // Every entry of every settings list of the visible page.
    static void CheckLists(DevicePage* page)
    {
        // The search goes through all descendants, so lists on tabs that are not in front are
        // checked as well. A list without entries adds no check.
        for (QComboBox* combo : page->TabWidget()->findChildren<QComboBox*>()) {
            if (combo->objectName() == QLatin1String("mRecoveryTypeComboBox"))
                continue;
            for (int i = 0; i < combo->count(); ++i)
                ExpectTranslated(combo->objectName(), combo->itemText(i));
        }
    }

    // A failed ASSERT leaves only this function: the names after it go unchecked, but the calling
    // test continues.
    static void CheckLabels(DevicePage* page, const QStringList& names)
    {
        for (const QString& name : names) {
            auto* label = page->findChild<QLabel*>(name);
            ASSERT_TRUE(label) << name.toStdString();
            // An empty label would pass the word check without proving anything, so its text has
            // to arrive first.
            ASSERT_TRUE(WaitUntil([&] { return !label->text().isEmpty(); })) << name.toStdString();
            ExpectTranslated(name, label->text());
        }
    }

    // The window is a local of each test, so it is destroyed before these members, while its
    // virtual modules and the temporary directory still exist.
    VirtualModules modules;
    QTemporaryDir dir;
};

TEST_F(PseudoTextsTest, CompareDialogAndTheStatusLineAfterApply)
{
    auto w = Open(Model::Kite3g, 1);
    const QString file = dir.filePath(QStringLiteral("kite.ini"));
    {
        // The inner block closes the file, which puts its content on disk before the dialog reads
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[KITE-3G]\n_inputVideoFormat=2\n_outputAnalogAudio=1\n_inputVideoBitDepth=0\n");
    }
    // The full path comes before the bare name. The other way round, replacing "kite.ini" first
    // would break up the path, and it would no longer match as a whole.
    const QStringList data{file, QFileInfo(file).fileName()};
    // Both answers are in place before the action is triggered, as the dialogs come up while it
    // runs. The second one returns false for any dialog other than the comparison, leaving that
    // one to the first.
    ModalAnswer choose(ChooseFile(file));
    ModalAnswer dialog([&](QWidget* d) {
        auto* compare = qobject_cast<CompareSettingsDialog*>(d);
        if (!compare)
            return false;
        ExpectTranslated(QStringLiteral("title"), compare->windowTitle(), data);
        // Hidden labels are left out, since the user does not see their text.
        for (QLabel* label : compare->findChildren<QLabel*>())
            if (label->isVisible())
                ExpectTranslated(label->objectName(), label->text(), data);
        auto* table = compare->findChild<QTableWidget*>(QStringLiteral("mCompareTable"));
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* header = table->horizontalHeaderItem(c))
                ExpectTranslated(QStringLiteral("header"), header->text());
        // The values; the setting column names the file's keys.
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 2; c < table->columnCount(); ++c)
                ExpectTranslated(QStringLiteral("row %1").arg(r), table->item(r, c)->text());
        // Close is Qt's own standard button (German from Qt's translations).
        ExpectTranslated(QStringLiteral("Apply"),
                         compare->findChild<QPushButton*>(QStringLiteral("mCompareApplyButton"))->text());
        compare->findChild<QPushButton*>(QStringLiteral("mCompareApplyButton"))->click();
        // Apply has to finish before the dialog is closed, because the status line read after
        // Trigger is meant to show its outcome.
        EXPECT_TRUE(ActionsEnded(compare));
        compare->findChild<QPushButton*>(QStringLiteral("mCompareCloseButton"))->click();
        return true;
    });
    ASSERT_TRUE(Trigger(w.get(), "mCompareAction"));
    ASSERT_TRUE(dialog.Done());
    const auto* status = w->findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"));
    ExpectTranslated(QStringLiteral("status line"), status->text(), data);
    w->close();
}

TEST_F(PseudoTextsTest, HistoryDialog)
{
    const QString path = dir.filePath(QStringLiteral("h.jsonl"));
    HistoryRecord r;
    r.serial = QStringLiteral("KG000001");
    r.time = QDateTime::currentDateTimeUtc();
    // One record for each pair of action and result, 6 × 4 = 24, so each wording gets a row of its
    // own.
    for (const char* action : {"update", "settings-file", "settings-compare", "revert", "identity", "enforce"}) {
        for (const char* result : {"succeeded", "failed", "cancelled", "skipped"}) {
            r.action = QString::fromLatin1(action);
            r.result = QString::fromLatin1(result);
            // AppendTo returns a text, and an empty one means the record was written.
            ASSERT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
        }
    }
    // The dialog is never shown: its widgets are read straight after construction.
    HistoryDialog dialog(r.serial, path);
    ExpectTranslated(QStringLiteral("title"), dialog.windowTitle(), {r.serial});
    ExpectTranslated(QStringLiteral("caption"), dialog.findChild<QLabel*>(QStringLiteral("mHistoryCaptionLabel"))->text(),
                     {r.serial, path});
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("mHistoryTable"));
    // Guards the loop below: with rows missing, it would pass without having seen all the
    // wordings.
    ASSERT_EQ(table->rowCount(), 24);
    for (int c = 0; c < table->columnCount(); ++c)
        ExpectTranslated(QStringLiteral("header"), table->horizontalHeaderItem(c)->text());
    for (int row = 0; row < table->rowCount(); ++row)
        for (int c : {1, 4})
            ExpectTranslated(QStringLiteral("row %1").arg(row), table->item(row, c)->text());
}

TEST_F(PseudoTextsTest, Kite3gListsAndChannels)
{
    auto w = Open(Model::Kite3g, 1);
    CheckLists(w->VisiblePage());
    CheckLabels(w->VisiblePage(), {QStringLiteral("mOutputAnalogAudioStatusLabel"), QStringLiteral("mOutputHdmiAudioStatusLabel")});
    // The status names the analog pair as the list does.
    auto* list = w->VisiblePage()->findChild<QComboBox*>(QStringLiteral("mOutputAnalogAudioComboBox"));
    auto* status = w->VisiblePage()->findChild<QLabel*>(QStringLiteral("mOutputAnalogAudioStatusLabel"));
    // CheckLabels has already waited for this label to fill, so the text can be compared directly
    // with the first list entry.
    EXPECT_EQ(status->text(), list->itemText(0));
    w->close();
}

TEST_F(PseudoTextsTest, Kite3dListsAndChannels)
{
    auto w = Open(Model::Kite3d, 3);
    CheckLists(w->VisiblePage());
    CheckLabels(w->VisiblePage(), {QStringLiteral("mAudioSelectStatusLabel"), QStringLiteral("mImageHdmiOutAudioChannelsLabel")});
    w->close();
}

// Checks the lists only; no channel labels are named for this page.
TEST_F(PseudoTextsTest, Moth2Lists)
{
    auto w = Open(Model::Moth2, 2);
    CheckLists(w->VisiblePage());
    w->close();
}

}
