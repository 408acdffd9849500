// Which preference keys each run mode reads and writes, their defaults, and
// where the window position is kept.
#include "app/Preferences.h"
#include "app/WindowPlacement.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

TEST(PreferencesTest, KeysWrittenByRunMode)
{
    struct Case
    {
        int runMode;
        QStringList keys;
    };
    const QStringList common = {"position", "currentTabIndex", "mLastConnectedSerialNumber"};
    const QStringList device = {"mDeviceNamePref", "mDeviceTypePref", "mDeviceAssemblyPref",
                                "mDeviceSerialNumberPref"};
    const QStringList developer = {"mRegAddress0", "mRegAddress1", "mRegAddress2", "mRegAddress3", "mRegAddress4",
                                   "mRegAddress5", "mRegValue0", "mRegValue1", "mRegValue2", "mRegValue3",
                                   "mRegValue4", "mRegValue5", "mUserRunModeUi"};
    // Mode 2 adds the four device keys to the three common ones; mode 3 adds the thirteen
    // developer keys as well, twenty in all.
    for (const Case& c : {Case{0, common}, Case{1, common}, Case{2, common + device},
                          Case{3, common + developer + device}}) {
        SCOPED_TRACE(c.runMode);
        // A new directory per run mode, so that keys written by the mode before cannot make up for
        // missing ones.
        QTemporaryDir dir;
        QSettings store(dir.filePath("p.ini"), QSettings::IniFormat);
        Preferences().Write(store, c.runMode);
        QStringList expected = c.keys;
        QStringList written = store.allKeys();
        expected.sort();
        written.sort();
        EXPECT_EQ(written, expected);
    }
}

TEST(PreferencesTest, DefaultsAndByteRegisters)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("p.ini"), QSettings::IniFormat);
    Preferences p;
    // The store is still empty, so what follows are the defaults.
    p.Read(store, 3);
    EXPECT_EQ(p.position, QPoint(200, 200));
    EXPECT_EQ(p.lastConnectedSerialNumber, "01234567");
    EXPECT_EQ(p.userRunModeUi, 3);
    EXPECT_EQ(p.deviceAssemblyPref, "102678-R1");

    // 3045 is wider than a register byte and reads back as its low byte 0x45; zz is no hex number
    // and reads as 0.
    store.setValue("mRegAddress0", Preferences::HexTextValue("3045"));
    store.setValue("mRegValue0", Preferences::HexTextValue("zz"));
    // A stored value that is no point gives (0, 0); the default (200, 200) stands in for a missing
    // key.
    store.setValue("position", "not a point");
    store.setValue("mDeviceNamePref", "X");
    p.Read(store, 3);
    EXPECT_EQ(p.regAddress[0], 0x45);
    EXPECT_EQ(p.regValue[0], 0);
    EXPECT_EQ(p.position, QPoint(0, 0));
    EXPECT_EQ(Preferences::HexText(p.regAddress[0]), "45");

    // Run mode 0 reads none of the device keys.
    Preferences user;
    // The store now holds the name X and the address 0x45, so the default name and the 0 below
    // show that mode 0 left both keys alone.
    user.Read(store, 0);
    EXPECT_EQ(user.deviceNamePref, "KITE-3G");
    EXPECT_EQ(user.regAddress[0], 0);
}

}

TEST(PreferencesTest, WindowPositionOnlyWherePlatformHasOne)
{
    // (0, 0) is a real position where the platform has global ones, so it must replace the stored
    // point there and not pass for missing.
    const QPoint window(0, 0);
    const QPoint stored(320, 180);
    const struct
    {
        const char* platform;
        bool global;
    } cases[] = {{"xcb", true}, {"offscreen", true}, {"wayland", false}, {"wayland-egl", false},
                 {"wayland-generic", false}};
    for (const auto& c : cases) {
        const QString platform = QString::fromLatin1(c.platform);
        EXPECT_EQ(WindowPlacement::PlatformHasGlobalPosition(platform), c.global) << c.platform;
        EXPECT_EQ(WindowPlacement::PositionToStore(platform, window, stored), c.global ? window : stored)
            << c.platform;
    }
}

// The window's ports: the user's key, a URL with commas in it too, the
// environment before it; plain text to other hosts only when allowed.
TEST(PreferencesTest, PortPatternAndPlainTextKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    {
        // The block closes the file, which puts the text on disk before QSettings reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written as raw text: QSettings would quote a value with a comma, while an unquoted one
        // is read as a list that PortPattern has to join again.
        file.write("[General]\nmPortPattern=rfc2217+tls://rack3:400%1?ca=/etc/calyx/a,b.pem\nmInsecurePorts=true\n");
    }
    QSettings store(path, QSettings::IniFormat);
    // A null result means that the variable was not set; the end of the test then unsets it again
    // instead of setting it to an empty value.
    const QByteArray saved = qgetenv("CALYX_PORT_PATTERN");
    qunsetenv("CALYX_PORT_PATTERN");
    EXPECT_EQ(Preferences::PortPattern(store), "rfc2217+tls://rack3:400%1?ca=/etc/calyx/a,b.pem");
    EXPECT_EQ(Preferences::WindowPortPattern(store), Preferences::PortPattern(store));
    EXPECT_TRUE(Preferences::InsecurePorts(store));
    // From here the environment decides, so the window gets no pattern from the user's key
    // although the store still holds one.
    qputenv("CALYX_PORT_PATTERN", "/tmp/sim/ttyACM%1");
    EXPECT_EQ(Preferences::WindowPortPattern(store), QString());

    const struct
    {
        const char* value;
        const char* pattern;
    } cases[] = {
        {"/dev/ttyUSB%1", "/dev/ttyUSB%1"},
        {"/dev/ttyUSB0", ""},          // no %1: the default
        {"rfc2217://rack3:4000", "rfc2217://rack3:4000"}, // a URL as it is: its link names the fault
    };
    for (const auto& c : cases) {
        store.setValue("mPortPattern", QString::fromLatin1(c.value));
        EXPECT_EQ(Preferences::PortPattern(store), QString::fromLatin1(c.pattern)) << c.value;
    }
    store.remove("mInsecurePorts");
    EXPECT_FALSE(Preferences::InsecurePorts(store));
    if (saved.isNull())
        qunsetenv("CALYX_PORT_PATTERN");
    else
        qputenv("CALYX_PORT_PATTERN", saved);
}
