// Help > Save Support Report... driven as a user does: the menu entry, the
// Save dialog, the status line that says where the report went.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;

TEST(ReportWindow, SaveSupportReportWritesTheArchiveAndSaysWhere)
{
    ClearPreferences();
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return w->Session().IsConnected() && !w->Locator().IsDiscovering(); }));
    // Actions that follow the connection must be over, or their messages could replace the one
    // this test reads from the status line.
    ASSERT_TRUE(ActionsEnded(w.get()));

    // The entry sits in the Help menu.
    QMenu* help = nullptr;
    // Menu texts keep their "&" mnemonic marker, so the comparison has to include it, here and for
    // the entry below.
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == "&Help")
            help = a->menu();
    ASSERT_NE(help, nullptr);
    QStringList entries;
    for (QAction* a : help->actions())
        entries << a->text();
    EXPECT_TRUE(entries.contains("Save Support &Report...")) << entries.join(", ").toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath("support.tar.gz");
    {
        // The answer must exist before the action is triggered, because the Save dialog opens
        // while the action runs.
        ModalAnswer answer(ChooseFile(path));
        ASSERT_TRUE(Trigger(w.get(), "mSaveSupportReportAction"));
        EXPECT_TRUE(answer.Done());
    }
    const QLabel* status = w->findChild<QLabel*>("mGlobalStatusLabel");
    // Read without waiting: the report has to be written by the time Trigger returns.
    EXPECT_EQ(status->text(), "Support report written to " + path);

    QProcess tar;
    tar.start("tar", {"-xzf", path, "-C", dir.path()});
    // This only says that tar ended, whatever its exit code. A failed extraction shows in the next
    // step, where README.txt cannot be opened.
    ASSERT_TRUE(tar.waitForFinished(30000));
    QFile readme(dir.filePath("calyx-report/README.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    EXPECT_TRUE(text.contains("Made by the calyx window")) << text.toStdString();
    // Port 3 is where the module was added above; the report has to name the same port, model and
    // serial number.
    EXPECT_TRUE(text.contains("Module Port:3 (KITE-3G), serial number KG000001")) << text.toStdString();
    // The window's timeline since it started: its discovery pass is there.
    QFile timeline(dir.filePath("calyx-report/timeline.txt"));
    ASSERT_TRUE(timeline.open(QIODevice::ReadOnly));
    EXPECT_TRUE(timeline.readAll().contains("discovery    Port:3 (KITE-3G) serial KG000001"));
    EXPECT_TRUE(QFile::exists(dir.filePath("calyx-report/modules/port3/KITE-3G.ini")));
}

}
