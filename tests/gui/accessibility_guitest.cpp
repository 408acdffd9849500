// The window as a screen reader and a keyboard user meet it: the
// accessibility tree of every page in each main state, the words for the
// pictures' states as they change, the tab order and the menus' keys.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "pages/DevicePage.h"
#include "ui/HistoryDialog.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

// The roles that must have a name. A progress bar is among them although it cannot be operated:
// without a name its value would say nothing.
bool Interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

QString Describe(QAccessibleInterface* iface)
{
    // An element without a QObject behind it can be told only by its role number, in hex; the
    // others are reported as object name and class.
    QString what = QString::number(iface->role(), 16);
    if (QObject* o = iface->object())
        what = QStringLiteral("%1 (%2)").arg(o->objectName(), QString::fromLatin1(o->metaObject()->className()));
    return what;
}

// Every shown element: interactive ones need a name, pictures a name or a
// description in words.
void Walk(QAccessibleInterface* iface, QStringList& problems, int* interactive, int depth = 0)
{
    // The depth limit ends the walk even if the tree should lead back into itself.
    if (!iface || !iface->isValid() || depth > 40)
        return;
    const QAccessible::State state = iface->state();
    // A hidden element ends its whole branch, children included. Controls on a tab that is not
    // current are therefore not seen, which is why WalkPages() selects the tabs one after the
    // other.
    if (state.invisible)
        return;
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString description = iface->text(QAccessible::Description).trimmed();
    // Counted whether named or not. Example: a list whose name and value are both "10 bit" fails,
    // as the name says only what is selected; with a caption label or a description it passes, and
    // so does one named "Bit Depth".
    if (Interactive(iface->role())) {
        ++*interactive;
        // A list's name may be its current entry (so on Linux): then a
        // caption label or a description says what the list is.
        const bool named = !name.isEmpty() && (iface->role() != QAccessible::ComboBox ||
                                                name != iface->text(QAccessible::Value) ||
                                                !iface->relations(QAccessible::Label).isEmpty() ||
                                                !description.isEmpty());
        if (!named)
            problems << QStringLiteral("no name: ") + Describe(iface);
    }
    if (iface->role() == QAccessible::Graphic && name.isEmpty() && description.isEmpty())
        problems << QStringLiteral("picture without words: ") + Describe(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), problems, interactive, depth + 1);
}

// Walks every tab of the visible page.
QStringList WalkPages(MainWindow& w)
{
    QStringList problems;
    QTabWidget* tabs = w.VisiblePage()->TabWidget();
    // The tab selected before the walk is restored at the end, so the check leaves the page as it
    // found it.
    const int before = tabs->currentIndex();
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        QStringList found;
        int interactive = 0;
        // The walk starts at the window, not at the page, so a fault in the menu bar is reported
        // once for each tab. The count guards against an empty pass: a tree that shows nothing has
        // no unnamed elements either.
        Walk(QAccessible::queryAccessibleInterface(&w), found, &interactive);
        // The menu bar's entries, the device list, the tabs and the tab's controls.
        if (interactive < 8)
            found << QStringLiteral("only %1 interactive elements").arg(interactive);
        for (const QString& p : found)
            problems << QStringLiteral("page %1, tab %2: %3").arg(w.CurrentPageType()).arg(tabs->tabText(t), p);
    }
    tabs->setCurrentIndex(before);
    // Two elements with the same description on the same tab give equal lines, of which one is
    // kept.
    problems.removeDuplicates();
    return problems;
}

// Asks the accessibility interface, not the widget's accessibleName property, so it also sees
// names that Qt derives itself, such as a label's text. The result is empty if there is no
// interface.
QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The name of the label that names a control (its buddy).
QString CaptionOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return QString();
    // The relations come as pairs of an element and its relation; the first pair's element is the
    // label. Without a label the caption is empty, which fails a comparison with the expected
    // words.
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

class AccessibilityTest : public ::testing::Test
{
protected:
    // Windows read stored preferences, so each test begins with an empty store and does not depend
    // on what an earlier one left.
    void SetUp() override { ClearPreferences(); }

    static bool WaitShown(MainWindow& w, int pageType)
    {
        DeviceListLocator& c = w.Locator();
        // All three must hold at the same moment: the right page, a connected session and a
        // finished search. The limit is 60 s instead of the usual 20 s.
        return WaitUntil([&] { return w.CurrentPageType() == pageType && c.Session().IsConnected() && !c.IsDiscovering(); },
                         60s);
    }
};

TEST_F(AccessibilityTest, EveryPageInEveryStateIsNamed)
{
    {
        // This block ends before the cases below start, so its window is closed by then. Here and
        // below the window is declared after its modules and so goes before them.
        VirtualModules none;
        auto w = MakeWindow(none);
        // WaitShown() would not do here, as it asks for a connection and there is no module to
        // connect to.
        ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && w->VisiblePage()->isVisible(); }));
        const QStringList problems = WalkPages(*w);
        EXPECT_TRUE(problems.isEmpty()) << "no module:\n" << problems.join('\n').toStdString();
    }
    const struct
    {
        Model model;
        int pageType;
    } cases[] = {{Model::Kite3g, 1}, {Model::Moth2, 2}, {Model::Kite3d, 3}, {Model::Blank, 0}};
    for (const auto& c : cases) {
        VirtualModules modules;
        ASSERT_TRUE(modules.Add(1, c.model));
        auto w = MakeWindow(modules);
        ASSERT_TRUE(WaitShown(*w, c.pageType)) << "page " << c.pageType;
        // The status drawn once at least: the LED has its state.
        if (c.pageType != 0) {
            auto* led = w->VisiblePage()->findChild<QLabel*>(QStringLiteral("mImageLedIconLabel"));
            EXPECT_TRUE(WaitUntil([&] { return led->accessibleDescription().startsWith("LED: "); }))
                << "page " << c.pageType;
        }
        const QStringList problems = WalkPages(*w);
        EXPECT_TRUE(problems.isEmpty()) << "page " << c.pageType << ":\n" << problems.join('\n').toStdString();
    }
}

TEST_F(AccessibilityTest, PictureStatesAreToldInWordsAndFollowTheModule)
{
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitShown(*w, 1));
    DevicePage* page = w->VisiblePage();
    auto* led = page->findChild<QLabel*>(QStringLiteral("mImageLedIconLabel"));
    auto* linkA = page->findChild<QLabel*>(QStringLiteral("mImageSdiIn1FormatLabel"));
    auto* usb = page->findChild<QLabel*>(QStringLiteral("mKite3dImageUSBStatusLabel"));
    // Waits for the words themselves, since they follow a status read and not the connection. The
    // checks after it rely on that first read.
    ASSERT_TRUE(WaitUntil([&] { return led->accessibleDescription() == "LED: green"; }))
        << led->accessibleDescription().toStdString();
    EXPECT_EQ(AccessibleName(linkA), "SDI input link A: " + linkA->text());
    EXPECT_EQ(AccessibleName(usb), "USB: connected");

    // Link A with video, the LED red: the words follow at the next status read.
    ASSERT_TRUE(modules.Sim().SetRegister(1, 8, 0xD0));
    ASSERT_TRUE(WaitUntil([&] { return led->accessibleDescription() == "LED: red"; }))
        << led->accessibleDescription().toStdString();
    // The words are held both as description and as name; the wait above saw only the description
    // change, so the name is checked separately.
    EXPECT_EQ(AccessibleName(led), "LED: red");

    // The lists are named by their captions, the Set buttons by their field.
    auto* colorSpace = page->findChild<QComboBox*>(QStringLiteral("mInputColorSpaceComboBox"));
    // Two sources are checked: the caption is the visible label with its colon, the list's own
    // name has none. As that name differs from the current entry, Walk() accepts the list on its
    // name alone.
    EXPECT_EQ(CaptionOf(colorSpace), "Color Space:");
    EXPECT_EQ(colorSpace->accessibleName(), "Color Space");
    EXPECT_EQ(AccessibleName(page->findChild<QPushButton*>(QStringLiteral("mInfoSetSnPushButton"))),
              "Set serial number");
    auto* device = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    QAccessibleInterface* deviceList = QAccessible::queryAccessibleInterface(device);
    // The description holds the whole entry (the closed list may cut it).
    EXPECT_EQ(deviceList->text(QAccessible::Description), "Device list: " + device->currentText());
    EXPECT_EQ(device->toolTip(), device->currentText());
}

// The widgets Tab reaches from `start`, in order, until it comes back.
QList<QWidget*> TabChain(QWidget* start)
{
    // Qt's focus chain is a ring through the window's widgets, including those that Tab skips, so
    // hidden, disabled and unfocusable ones are filtered out here. The start is tested before the
    // first step and so comes first in the result if Tab can reach it. The loop also ends once 200
    // widgets are collected.
    QList<QWidget*> chain;
    QWidget* w = start;
    do {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->isWindow())
            chain << w;
        w = w->nextInFocusChain();
    } while (w && w != start && chain.size() < 200);
    return chain;
}

TEST_F(AccessibilityTest, TabOrderFollowsThePage)
{
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitShown(*w, 1));
    auto* device = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    DevicePage* page = w->VisiblePage();
    QTabWidget* tabs = page->TabWidget();
    const auto find = [&](const char* name) { return page->findChild<QWidget*>(QString::fromLatin1(name)); };

    const struct
    {
        const char* tab;
        std::vector<const char*> order;
    } cases[] = {
        {"Input",
         {"mInputColorSpaceComboBox", "mInputBitDepthComboBox", "mInputColorRangeComboBox",
          "mInputVideoFormatComboBox", "mInput3gbModeComboBox"}},
        {"Output",
         {"mOutputColorSpaceComboBox", "mOutputBitDepthComboBox", "mOutputColorRangeComboBox",
          "mOutputProtocolComboBox", "mOutput2xHDComboBox", "mOutput2kCenterCutComboBox",
          "mOutputAnalogAudioComboBox", "mOutputHdmiAudioComboBox"}},
        {"Update", {"mUpdatePushButton"}},
        {"Info", {"mInfoNameLineEdit", "mInfoSetNamePushButton"}},
    };
    for (const auto& c : cases) {
        // Tabs are found by their visible text, so this test needs the English interface. A text
        // that is not found leaves -1 and stops the test.
        int index = -1;
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t) == QString::fromLatin1(c.tab))
                index = t;
        ASSERT_GE(index, 0) << c.tab;
        tabs->setCurrentIndex(index);
        // Taken after the tab was selected, because visibility decides which controls are in the
        // chain.
        const QList<QWidget*> chain = TabChain(device);
        QStringList names;
        for (QWidget* x : chain)
            names << x->objectName() + "/" + x->metaObject()->className();
        const QString seen = names.join(' ');
        // The device list, then the tab bar, then the tab's controls in reading order.
        const int bar = chain.indexOf(tabs->tabBar());
        // The device list is at index 0, so the tab bar must come later; -1 means that Tab does
        // not reach it at all.
        ASSERT_GT(bar, 0) << c.tab << ": " << seen.toStdString();
        int last = bar;
        for (const char* name : c.order) {
            // A control that is missing or out of reach gives -1 and fails too. Others may stand
            // in between, as only the order counts: with the bar at 1, positions 2, 4, 5 pass,
            // while 2, 4, 3 fail at the third.
            const int at = chain.indexOf(find(name));
            EXPECT_GT(at, last) << c.tab << ", " << name << ": " << seen.toStdString();
            // The mark does not move back after a failure, so later controls are still measured
            // against the furthest position reached.
            last = std::max(last, at);
        }
    }
}

TEST_F(AccessibilityTest, CtrlTabInAListMovesToTheNextTab)
{
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitShown(*w, 1));
    DevicePage* page = w->VisiblePage();
    QTabWidget* tabs = page->TabWidget();
    tabs->setCurrentIndex(0);
    auto* list = page->findChild<QComboBox*>(QStringLiteral("mInputColorSpaceComboBox"));
    ASSERT_TRUE(list);
    // A list can take keys to change its own entry, so the entry is remembered to show that the
    // key went to the tabs alone.
    const int entry = list->currentIndex();
    QTest::keyClick(list, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(list->currentIndex(), entry) << "the list's entry stays";
    auto* output = page->findChild<QComboBox*>(QStringLiteral("mOutputColorSpaceComboBox"));
    // Qt reports Shift+Tab as Key_Backtab, so the way back needs that key together with both
    // modifiers. It is sent to a list on the Output tab, which is current now.
    QTest::keyClick(output, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(AccessibilityTest, DialogTablesAndTheSafeBootTypeListAreNamed)
{
    VirtualModules none;
    auto w = MakeWindow(none);
    auto* recoveryType = w->findChild<QComboBox*>(QStringLiteral("mRecoveryTypeComboBox"));
    ASSERT_TRUE(recoveryType);
    EXPECT_EQ(recoveryType->accessibleName(), "Module type");
    // The path names no existing file: the table must have its name even when there are no records
    // to show.
    HistoryDialog history(QString(), QStringLiteral("/nonexistent/history.jsonl"));
    EXPECT_EQ(history.findChild<QTableWidget*>(QStringLiteral("mHistoryTable"))->accessibleName(), "History records");
}

TEST_F(AccessibilityTest, EveryMenuEntryHasAKey)
{
    for (int mode : {0, 3}) {
        // Set before the window is made, so that it is in force while the menus are built, and
        // released after the window is gone.
        RunModeGuard runMode(mode);
        VirtualModules none;
        auto w = MakeWindow(none);
        int entries = 0;
        for (QAction* menu : w->menuBar()->actions()) {
            if (menu->isSeparator())
                continue;
            // In Qt an ampersand in the text marks the letter that opens the menu with Alt. The
            // titles in the menu bar must have one; for the entries below a shortcut will do as
            // well.
            EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
            ASSERT_TRUE(menu->menu());
            for (QAction* a : menu->menu()->actions()) {
                if (a->isSeparator())
                    continue;
                // The count keeps the test from passing on empty menus. A submenu counts as one
                // entry by its title; its own entries are not visited.
                ++entries;
                EXPECT_TRUE(a->text().contains('&') || !a->shortcut().isEmpty())
                    << "run mode " << mode << ": " << a->text().toStdString();
            }
        }
        EXPECT_GE(entries, 9);
    }
}

}
