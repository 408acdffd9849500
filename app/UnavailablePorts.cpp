/*
 * Turns a discovery pass's busy ports and claimed modules into translated texts for the device
 * list and the status line. For a busy port the holding processes are looked up anew on each call
 * and joined into one string; an empty string selects the wording without a name. A claim brings
 * its own pid, so it needs no lookup.
 */
#include "app/UnavailablePorts.h"

#include "app/PortDoctor.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace UnavailablePorts
{

namespace
{

// "calyx-cli, pid 1234" for each holder: the program's file name, not its arguments.
QString HolderNames(const PortDoctor::Holders& holders)
{
    QStringList parts;
    for (const PortDoctor::Holder& h : holders.found) {
        parts << QCoreApplication::translate("UnavailablePorts", "%1, pid %2").arg(h.program).arg(h.pid);
    }
    // No holders found gives an empty string, which both callers test for.
    return parts.join(QStringLiteral("; "));
}

}

QString UnderUpdateText(const QString& serial, qint64 pid)
{
    // Any pid of 0 or below, such as -1, counts as unknown.
    const QString who = pid > 0 ? QCoreApplication::translate("UnavailablePorts", "PID %1").arg(pid) : QCoreApplication::translate("UnavailablePorts", "another Calyx process");
    return QCoreApplication::translate("UnavailablePorts", "The module %1 is being updated by %2; it is left alone until that update has ended.")
        .arg(serial, who);
}

QString BusyPortText(int port, const QString& path, const QString& procDir, qint64 selfPid)
{
    const QString holders = HolderNames(PortDoctor::FindHolders(path, procDir, selfPid));
    return holders.isEmpty() ? QCoreApplication::translate("UnavailablePorts", "Port %1 is busy: held by another program.").arg(port)
                             : QCoreApplication::translate("UnavailablePorts", "Port %1 is busy: %2.").arg(port).arg(holders);
}

QList<Entry> Entries(const PortOpenFailures& failures, const ClaimedPorts& claimed, const QString& procDir,
                     qint64 selfPid)
{
    QList<Entry> entries;
    for (const PortOpenFailure& f : failures) {
        // Failures of other kinds get no entry.
        if (f.Kind() != PortFailureKind::Busy)
            continue;
        const QString holders = HolderNames(PortDoctor::FindHolders(f.path, procDir, selfPid));
        entries << Entry{f.port, holders.isEmpty() ? QCoreApplication::translate("UnavailablePorts", "Port:%1 (busy: held by another program)").arg(f.port)
                                                   : QCoreApplication::translate("UnavailablePorts", "Port:%1 (busy: %2)").arg(f.port).arg(holders)};
    }
    // A port that is both busy and claimed gets two entries, as nothing here merges them.
    for (const ClaimedPort& c : claimed)
        entries << Entry{c.port, c.pid > 0 ? QCoreApplication::translate("UnavailablePorts", "Port:%1 (being updated by PID %2)").arg(c.port).arg(c.pid)
                                           : QCoreApplication::translate("UnavailablePorts", "Port:%1 (being updated by another Calyx process)").arg(c.port)};
    // Stable, so entries of one port keep their order: busy 5, busy 2, claimed 2 becomes busy 2,
    // claimed 2, busy 5.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.port < b.port; });
    return entries;
}

}
