#pragma once

#include <QString>
#include <QStringList>

// Ports that discovery leaves alone: a list of device paths or shell-style
// patterns ("/dev/ttyACM0", "/dev/serial/by-id/usb-Acme_Modem*", "ttyACM[5-9]").
// An entry names a port when it matches the port's path as the port pattern
// gives it, the device node that path leads to, or a link below
// /dev/serial/by-id or /dev/serial/by-path that leads to the same node. An
// entry without a slash is matched against the file names of those paths.
class PortExclusion
{
public:
    static constexpr const char* kEnvironmentVariable = "CALYX_EXCLUDE_PORTS";
    static constexpr const char* kDefaultLinkDirectory = "/dev/serial";

    PortExclusion() = default;
    // linkDirectory holds the by-id and by-path folders of stable names.
    explicit PortExclusion(const QStringList& entries,
                           const QString& linkDirectory = QString::fromLatin1(kDefaultLinkDirectory));

    // Entries separated by colons, commas or white space; empty ones dropped.
    static QStringList ParseList(const QString& text);
    // The entries of CALYX_EXCLUDE_PORTS.
    static QStringList FromEnvironment();

    bool IsEmpty() const { return mEntries.isEmpty(); }
    QStringList Entries() const { return mEntries; }
    // The first entry that names the port at path, or an empty text.
    QString EntryFor(const QString& path) const;
    bool Excludes(const QString& path) const { return !EntryFor(path).isEmpty(); }

private:
    QStringList NamesOf(const QString& path) const;

    QStringList mEntries;
    QString mLinkDirectory;
};
