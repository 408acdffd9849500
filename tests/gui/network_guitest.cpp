// The window on a port server's ports (ser2net on 127.0.0.1): the ports come
// from the user's preference, the device list names the host of each module,
// the module's page is shown, a module that comes up behind the server later
// is listed by the watcher without Refresh, and Refresh looks again.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "support/PortServer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

constexpr const char* kEnvironment = "CALYX_PORT_PATTERN";

class NetworkWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PortServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        ClearPreferences();
        // The preference is what the window goes by.
        savedPattern = qgetenv(kEnvironment);
        qunsetenv(kEnvironment);
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        QString error;
        // Port 4 is served before a module is behind it.
        ASSERT_TRUE(server.Start(modules.Pattern(), {kPort, kLaterPort}, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        w.reset();
        if (!savedPattern.isNull())
            qputenv(kEnvironment, savedPattern);
    }

    QStringList Entries() const
    {
        QStringList entries;
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
        for (int i = 0; combo && i < combo->count(); ++i)
            entries << combo->itemText(i);
        return entries;
    }
    QString Current() const
    {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
        return combo ? combo->currentText() : QString();
    }
    bool Shown(const QString& entry)
    {
        return Current() == entry && w->CurrentPageType() == 1 && w->Session().IsConnected()
            && !w->Locator().IsDiscovering();
    }

    static constexpr int kPort = 3;
    static constexpr int kLaterPort = 4;
    VirtualModules modules;
    PortServer server;
    std::unique_ptr<MainWindow> w;
    QByteArray savedPattern;
};

TEST_F(NetworkWindowTest, TheModuleIsListedWithItsHostAndShownAndNewcomersAreSeenWithoutRefresh)
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                        QStringLiteral("Orvex Calyx"));
        store.setValue(QStringLiteral("mPortPattern"), server.UrlPattern());
    }
    MainWindowOptions options;
    options.baseDir = VirtualModules::DemoDir();
    w = std::make_unique<MainWindow>(options);
    w->show();

    const QString entry = QStringLiteral("127.0.0.1 Port:3 (KITE-3G)");
    ASSERT_TRUE(WaitUntil([&] { return Shown(entry); }, 60s)) << Current().toStdString();
    // The module's own page, its identity read through the server.
    auto* serial = InPage<QLineEdit>(w.get(), "mKiteWidget", "mInfoSnLineEdit");
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return serial->text() == "KG000001"; })) << serial->text().toStdString();

    // No hot-plug event crosses the network: the watcher finds the module
    // that came up behind the server, and the one shown stays shown.
    ASSERT_TRUE(modules.Add(kLaterPort, Model::Moth2));
    ASSERT_TRUE(WaitUntil([&] { return Entries().size() == 2 && Shown(entry); }, 60s)) << Entries().join(" | ").toStdString();
    EXPECT_TRUE(Entries().at(1).startsWith("127.0.0.1 Port:4 (")) << Entries().join(" | ").toStdString();

    // Refresh looks at the server's ports again and comes back to the module.
    ASSERT_TRUE(Trigger(w.get(), "mRefreshAction"));
    ASSERT_TRUE(WaitUntil([&] { return Entries().size() == 2 && Shown(entry); }, 60s)) << Entries().join(" | ").toStdString();
}

}
