/*
 * Loads and saves the window's values in a QSettings store, and reads a few settings that users
 * make by hand. Read and Write must agree on key names and on the run modes in which a key is
 * used, or a value is lost between runs. The static readers check or convert what they find and
 * fall back to a default or an empty value. Their overloads without a store open the user's own
 * and pass it on, so a caller can supply another store for the same logic.
 */
#include "app/Preferences.h"

#include "link/PortExclusion.h"
#include "link/PortPattern.h"

#include <QSettings>

namespace
{

// Gives one key per row, as in "mRegAddress2" for row 2. The names are part of the stored format:
// changing them orphans saved values.
QString Indexed(const char* base, int n)
{
    return QString::fromLatin1(base) + QString::number(n);
}

}

// An absent key assigns the default given here, even over a value the object already had. These
// defaults repeat the member initialisers in the header, so change both together.
void Preferences::Read(QSettings& store, int runMode)
{
    position = store.value(QStringLiteral("position"), QPoint(200, 200)).toPoint();
    currentTabIndex = store.value(QStringLiteral("currentTabIndex"), 0).toInt();
    lastConnectedSerialNumber =
        store.value(QStringLiteral("mLastConnectedSerialNumber"), QStringLiteral("01234567")).toString();
    if (runMode == 3) {
        // Only the low 8 bits are kept: a stored 511 becomes 255, and text that is no number
        // becomes 0.
        for (int n = 0; n < kRegisterRows; ++n)
            regAddress[size_t(n)] = store.value(Indexed("mRegAddress", n), 0).toInt() & 0xFF;
        for (int n = 0; n < kRegisterRows; ++n)
            regValue[size_t(n)] = store.value(Indexed("mRegValue", n), 0).toInt() & 0xFF;
        userRunModeUi = store.value(QStringLiteral("mUserRunModeUi"), 3).toInt();
    }
    if (runMode >= 2) {
        deviceNamePref = store.value(QStringLiteral("mDeviceNamePref"), QStringLiteral("KITE-3G")).toString();
        deviceTypePref = store.value(QStringLiteral("mDeviceTypePref"), QStringLiteral("KITE-3G")).toString();
        deviceAssemblyPref =
            store.value(QStringLiteral("mDeviceAssemblyPref"), QStringLiteral("102678-R1")).toString();
        deviceSerialNumberPref =
            store.value(QStringLiteral("mDeviceSerialNumberPref"), QStringLiteral("H22600")).toString();
    }
}

void Preferences::Write(QSettings& store, int runMode) const
{
    store.setValue(QStringLiteral("position"), position);
    store.setValue(QStringLiteral("currentTabIndex"), currentTabIndex);
    store.setValue(QStringLiteral("mLastConnectedSerialNumber"), lastConnectedSerialNumber);
    // In other run modes these keys are not touched, so what an earlier run in mode 3 saved stays
    // in the store. The numbers are written unmasked: 300 is stored as 300 and read back as 44.
    if (runMode == 3) {
        for (int n = 0; n < kRegisterRows; ++n)
            store.setValue(Indexed("mRegAddress", n), regAddress[size_t(n)]);
        for (int n = 0; n < kRegisterRows; ++n)
            store.setValue(Indexed("mRegValue", n), regValue[size_t(n)]);
        store.setValue(QStringLiteral("mUserRunModeUi"), userRunModeUi);
    }
    if (runMode >= 2) {
        store.setValue(QStringLiteral("mDeviceNamePref"), deviceNamePref);
        store.setValue(QStringLiteral("mDeviceTypePref"), deviceTypePref);
        store.setValue(QStringLiteral("mDeviceAssemblyPref"), deviceAssemblyPref);
        store.setValue(QStringLiteral("mDeviceSerialNumberPref"), deviceSerialNumberPref);
    }
}

QStringList Preferences::ExcludedPorts(QSettings& store)
{
    // One text or a list (an INI value with commas reads back as a list).
    QStringList entries;
    // Each item goes through ParseList on its own and the results are joined in order. An absent
    // key gives an empty list.
    for (const QString& item : store.value(QStringLiteral("mExcludedPorts")).toStringList())
        entries << PortExclusion::ParseList(item);
    return entries;
}

QStringList Preferences::ExcludedPorts()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    return ExcludedPorts(store);
}

int Preferences::ReconnectWaitSeconds(QSettings& store)
{
    bool ok = false;
    const int seconds = store.value(QStringLiteral("mReconnectWaitSeconds")).toInt(&ok);
    // A value out of range is replaced, not clamped: 3600 is accepted, but 3601 and 0 both give
    // 15, as does text that is no number.
    return ok && seconds >= 1 && seconds <= 3600 ? seconds : kDefaultReconnectWaitSeconds;
}

int Preferences::ReconnectWaitSeconds()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    return ReconnectWaitSeconds(store);
}

QString Preferences::PortPattern(QSettings& store)
{
    // An INI value with commas reads back as a list.
    const QString pattern = store.value(QStringLiteral("mPortPattern")).toStringList().join(QLatin1Char(',')).trimmed();
    return ::PortPattern::IsValid(pattern) || ::PortPattern::IsUrl(pattern) ? pattern : QString();
}

QString Preferences::WindowPortPattern(QSettings& store)
{
    // With a non-empty environment variable the result is empty, not the variable's value: it only
    // says that the stored key does not apply. A variable set to an empty string counts as unset,
    // and the key is used.
    if (!qEnvironmentVariableIsEmpty(::PortPattern::kEnvironmentVariable))
        return QString();
    return PortPattern(store);
}

QString Preferences::WindowPortPattern()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    return WindowPortPattern(store);
}

bool Preferences::InsecurePorts(QSettings& store)
{
    return store.value(QStringLiteral("mInsecurePorts"), false).toBool();
}

bool Preferences::InsecurePorts()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    return InsecurePorts(store);
}

// "1f" gives 31. The result is not limited to a byte ("1ff" gives 511), and a 0 may mean either a
// real zero or text that could not be read.
int Preferences::HexTextValue(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    return ok ? value : 0;
}

QString Preferences::HexText(int value)
{
    return QString::number(value, 16);
}
