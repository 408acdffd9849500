// The device list never shows a busy port or another process's update after
// it has ended: a claim that ends and a holder that closes its port bring the
// list and the selection up to date by themselves, without Refresh, and the
// status line agrees with the list. Another Calyx process is played by the
// flock tool (it holds a claim file or a port the way an updating process
// does).
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "link/UpdateClaim.h"
#include "ui/StatusLine.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

const QString kSerial = QStringLiteral("KG000001");

class StaleEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        ASSERT_TRUE(runtime.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override
    {
        w.reset();
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(10000);
        }
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    // Another process takes an exclusive lock on path and keeps it until it
    // is killed: the flock tool itself (it names the holder of a port), or,
    // for a claim, a process that holds the file open for writing as an
    // updating Calyx does. True once the lock is taken.
    bool Hold(const QString& path, bool forWriting = false)
    {
        if (forWriting)
            holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                QStringLiteral("exec 9<>\"$0\" && flock -x 9 && exec cat"), path});
        else
            holder.start(QStringLiteral("flock"),
                         {QStringLiteral("-x"), QStringLiteral("-o"), path, QStringLiteral("cat")});
        if (!holder.waitForStarted(10000))
            return false;
        return WaitUntil([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (!locked)
                ::flock(fd, LOCK_UN);
            ::close(fd);
            return locked || holder.state() == QProcess::NotRunning;
        }) && (forWriting || CommandStarted()) && holder.state() != QProcess::NotRunning;
    }
    // The flock tool forks its command: until the child has become that
    // command it still holds the port too, under the tool's name. Waits
    // until the tool's child runs cat.
    bool CommandStarted()
    {
        const QString pid = QString::number(holder.processId());
        return WaitUntil([&] {
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
            if (!children.open(QIODevice::ReadOnly))
                return true; // a kernel that does not list children: nothing to wait for
            const QByteArray child = children.readAll().trimmed();
            if (child.isEmpty())
                return false;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.split(' ').first())));
            return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "cat";
        });
    }
    void EndHolder()
    {
        holder.kill();
        ASSERT_TRUE(holder.waitForFinished(10000));
    }

    QStringList ListTexts() const
    {
        QStringList texts;
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    QString CurrentEntry() const { return w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"))->currentText(); }
    QString StatusText() const { return w->findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"))->text(); }
    bool Connected(int port) const
    {
        return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
               CurrentEntry() == QStringLiteral("Port:%1 (KITE-3G)").arg(port);
    }

    QTemporaryDir runtime;
    QByteArray saved;
    VirtualModules modules;
    QProcess holder;
    std::unique_ptr<MainWindow> w;
};

TEST_F(StaleEntriesTest, AnEndedUpdateClaimIsTakenOffTheListWithoutRefresh)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    const QString claimFile = UpdateClaim::PathFor(kSerial);
    ASSERT_FALSE(claimFile.isEmpty());
    if (!Hold(claimFile, true))
        GTEST_SKIP() << "the flock tool is not available";
    {
        QFile f(claimFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(holder.processId()) + '\n');
    }

    w = MakeWindow(modules);
    const QString claimed = QStringLiteral("Port:3 (being updated by PID %1)").arg(holder.processId());
    ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && ListTexts() == QStringList{claimed}; }))
        << ListTexts().join(", ").toStdString();
    EXPECT_FALSE(w->Session().IsConnected());
    EXPECT_FALSE(StatusText().startsWith("No Orvex Converter Devices found")) << StatusText().toStdString();

    // The updating process ends: no Refresh, the module is taken.
    EndHolder();
    ASSERT_TRUE(WaitUntil([&] { return Connected(3); }, 10s)) << ListTexts().join(", ").toStdString();
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(ListTexts(), QStringList{"Port:3 (KITE-3G)"});
    EXPECT_TRUE(StatusText().startsWith("Connected to module")) << StatusText().toStdString();
}

TEST_F(StaleEntriesTest, APortItsHolderClosesIsTakenWithoutRefresh)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    if (!Hold(modules.Pattern().arg(3)))
        GTEST_SKIP() << "the flock tool is not available";
    w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] {
        return !w->Locator().IsDiscovering() && ListTexts().size() == 1 &&
               ListTexts().first().startsWith("Port:3 (busy: flock, pid ");
    })) << ListTexts().join(", ").toStdString();
    EXPECT_EQ(StatusText(), "No free Orvex Converter Devices found; the port listed is in use elsewhere");

    EndHolder();
    ASSERT_TRUE(WaitUntil([&] { return Connected(3); }, 10s)) << ListTexts().join(", ").toStdString();
    EXPECT_EQ(ListTexts(), QStringList{"Port:3 (KITE-3G)"});
}

TEST_F(StaleEntriesTest, ChoosingAPortAnotherProcessTookShowsItsHolder)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    ASSERT_TRUE(modules.Add(modules.Options(4, Model::Kite3g)));
    w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return Connected(3) && ListTexts().size() == 2; })) << ListTexts().join(", ").toStdString();
    ASSERT_TRUE(ActionsEnded(w.get()));

    // Another process takes port 4 after the list was made; the user picks it.
    if (!Hold(modules.Pattern().arg(4)))
        GTEST_SKIP() << "the flock tool is not available";
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    const int index = ListTexts().indexOf("Port:4 (KITE-3G)");
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    ASSERT_TRUE(ActionsEnded(w.get()));
    const QString busy = QStringLiteral("Port 4 is busy: flock, pid %1.").arg(holder.processId());
    const StatusLine* line = w->findChild<StatusLine*>();
    ASSERT_TRUE(line);
    bool said = false;
    for (const auto& entry : line->History().Entries())
        said = said || entry.text == busy;
    QStringList history;
    for (const auto& entry : line->History().Entries())
        history << entry.text;
    EXPECT_TRUE(said) << history.join(" | ").toStdString();
    const QString entry = QStringLiteral("Port:4 (busy: flock, pid %1)").arg(holder.processId());
    ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && ListTexts().contains(entry); }))
        << ListTexts().join(", ").toStdString();
    EXPECT_NE(StatusText(), "No Device");
}

}
