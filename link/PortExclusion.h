#pragma once

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

// Ports that discovery leaves alone: a list of device paths or shell-style
// patterns ("/dev/ttyACM0", "/dev/serial/by-id/usb-Acme_Modem*", "ttyACM[5-9]",
// "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0").
// An entry names a port when it matches the port's path as the port pattern
// gives it, the device node that path leads to, or a link below
// /dev/serial/by-id or /dev/serial/by-path that leads to the same node; an
// entry that is the path of an existing file (a link of any name) names the
// port whose node it leads to. An entry without a slash is matched against
// the file names of those paths.
class PortExclusion
{
public:
    static constexpr const char* kEnvironmentVariable = "CALYX_EXCLUDE_PORTS";
    static constexpr const char* kDefaultLinkDirectory = "/dev/serial";

    PortExclusion() = default;
    // linkDirectory holds the by-id and by-path folders of stable names.
    explicit PortExclusion(const QStringList& entries,
                           const QString& linkDirectory = QString::fromLatin1(kDefaultLinkDirectory));

    // Entries separated by white space (newlines included) or commas; empty
    // ones dropped. The stable names of serial devices hold ':' (by-path
    // names always do), so ':' is part of a name. The older form joined by
    // ':' is still read where it cannot be a name: an entry whose every
    // part between ':' is a path ("/dev/ttyACM0:/dev/ttyUSB1") or a device
    // name ("ttyACM5:ttyACM7") is split there.
    static QStringList ParseList(const QString& text);
    // The entries of CALYX_EXCLUDE_PORTS.
    static QStringList FromEnvironment();

    bool IsEmpty() const { return mEntries.isEmpty(); }
    QStringList Entries() const { return mEntries; }
    // The first entry that names the port at path, or an empty text.
    QString EntryFor(const QString& path) const;
    bool Excludes(const QString& path) const { return !EntryFor(path).isEmpty(); }

    // What the exclusion does to the ports at paths (the ports discovery
    // walks): each port it excludes with its entry, and the entries that
    // name none of them.
    struct Effect
    {
        QList<QPair<QString, QString>> excluded; // port path, entry
        QStringList unmatched;
    };
    Effect EffectOn(const QStringList& paths) const;

private:
    QStringList NamesOf(const QString& path) const;

    QStringList mEntries;
    QString mLinkDirectory;
};
