// The window in German (LANGUAGE=de): the menus, the tabs, the header and
// the live status of the Kite-3G page, as a German user sees them.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "pages/DevicePage.h"

#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;

// Opens the main window on one virtual Kite-3G and compares its texts with fixed German literals.
// Connecting runs in the background, so the test first waits for a connected session and a filled
// header; menus and tabs are then read once, while the two link labels are polled. The test does
// not choose the language itself: the process has to be started in German, or the first wait
// already fails.
constexpr int kPort = 3;

QStringList MenuTitles(QWidget* window)
{
    QStringList titles;
    for (QAction* a : window->findChild<QMenuBar*>()->actions()) {
        // Hidden and untitled actions are skipped, so the list holds what a user can read on the
        // bar, mnemonic ampersands included.
        if (a->isVisible() && !a->text().isEmpty())
            titles << a->text();
    }
    return titles;
}

QStringList TabTitles(QWidget* page)
{
    QStringList titles;
    const auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("mGroupBox"));
    // Without the tab widget the loop does not run and the list stays empty, which fails the
    // comparison instead of crashing.
    for (int i = 0; tabs && i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

TEST(GermanPageTest, TheKite3gPageSpeaksGerman)
{
    ClearPreferences();
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    auto w = MakeWindow(modules);
    // The header prefix is itself a language check: the English page writes "Sn:" where this one
    // expects "SN:".
    ASSERT_TRUE(WaitUntil([&] {
        return w->Session().IsConnected() && !w->Locator().IsDiscovering()
            && w->VisiblePage()->HeaderLabel()->text().startsWith(QStringLiteral("Version: 1.0  SN: "));
    }));
    QWidget* page = w->VisiblePage();
    EXPECT_EQ(MenuTitles(w.get()), (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"),
                                                QStringLiteral("&Hilfe")}));
    EXPECT_EQ(TabTitles(page), (QStringList{QStringLiteral("Eingang"), QStringLiteral("Ausgang"),
                                            QStringLiteral("Update"), QStringLiteral("Info")}));
    // The status the module reports, in words: link A carries video, link B none.
    const auto* linkA = page->findChild<QLabel*>(QStringLiteral("mImageSdiIn1EnabledLabel"));
    const auto* linkB = page->findChild<QLabel*>(QStringLiteral("mImageSdiIn2FormatLabel"));
    ASSERT_TRUE(linkA && linkB);
    EXPECT_TRUE(WaitUntil([&] { return linkA->text() == QStringLiteral("Link aktiv"); })) << linkA->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return linkB->text() == QStringLiteral("Kein Video"); })) << linkB->text().toStdString();
    const auto* status = w->findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Mit Modul verbunden"));
}

}
