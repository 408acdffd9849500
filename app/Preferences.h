#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>

class QSettings;

// The values the main window keeps between runs. Which keys are read and
// written depends on the process run mode: the register rows and the
// presented mode only in run mode 3, the Info tab recall values in run modes
// 2 and 3.
struct Preferences
{
    static constexpr int kRegisterRows = 6;

    QPoint position{200, 200};
    int currentTabIndex = 0;
    QString lastConnectedSerialNumber = QStringLiteral("01234567");
    // Read back as bytes (low 8 bits); written as given.
    std::array<int, kRegisterRows> regAddress{};
    std::array<int, kRegisterRows> regValue{};
    int userRunModeUi = 3;
    QString deviceNamePref = QStringLiteral("KITE-3G");
    QString deviceTypePref = QStringLiteral("KITE-3G");
    QString deviceAssemblyPref = QStringLiteral("102678-R1");
    QString deviceSerialNumberPref = QStringLiteral("H22600");

    // Keys that are absent keep the defaults above.
    void Read(QSettings& store, int runMode);
    void Write(QSettings& store, int runMode) const;

    // The ports discovery leaves alone, from the key "mExcludedPorts" of the
    // user's preferences: a list of device paths or patterns (PortExclusion).
    // The window does not write the key; the user sets it.
    static QStringList ExcludedPorts(QSettings& store);
    // The same from the user's own preferences store.
    static QStringList ExcludedPorts();

    // How long an update waits for the module after its reboot, in seconds,
    // from the key "mReconnectWaitSeconds" (1 to 3600; default 15, also for
    // a value out of range). The window does not write the key; a user with
    // a slow module sets it.
    static int ReconnectWaitSeconds(QSettings& store);
    static int ReconnectWaitSeconds();
    static constexpr int kDefaultReconnectWaitSeconds = 15;

    // The window's port pattern from the key "mPortPattern": a device name
    // pattern with %1 for the port number ("/dev/ttyUSB%1") or a port
    // server's URL ("rfc2217+tls://rack3:400%1?ca=/etc/calyx/site-ca.pem").
    // Empty when the key is absent or is no pattern (a URL is taken as it
    // is: its link names what is wrong with it). The window does not write
    // the key; the user sets it.
    static QString PortPattern(QSettings& store);
    // The pattern the window uses: CALYX_PORT_PATTERN when it is set, else
    // the key's, else empty (the default pattern).
    static QString WindowPortPattern(QSettings& store);
    static QString WindowPortPattern();
    // Whether plain-text port URLs may name other hosts (as calyx-cli's
    // --insecure), from the key "mInsecurePorts"; false unless set true.
    static bool InsecurePorts(QSettings& store);
    static bool InsecurePorts();

    // The integer a register text stands for, read as hexadecimal; 0 when
    // it is empty or not hexadecimal.
    static int HexTextValue(const QString& text);
    // A byte as the register panel shows it: lower-case hexadecimal without
    // leading zeros ("1f", "0", "a").
    static QString HexText(int value);
};
