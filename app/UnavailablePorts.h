#pragma once

#include "link/PortFailure.h"
#include "link/UpdateClaim.h"

#include <QList>
#include <QString>

// Ports with a module the user cannot use now, as the device list shows
// them: held by another program, or a module another Calyx process updates.
namespace UnavailablePorts
{

struct Entry
{
    int port = -1;
    QString text; // "Port:3 (busy: calyx-cli, pid 1234)", "Port:3 (being updated by PID 1234)"
};

// "The module KG000001 is being updated by PID 1234; ..."; pid -1: by
// another Calyx process.
QString UnderUpdateText(const QString& serial, qint64 pid);

// The status line when the port chosen is busy: "Port 3 is busy: calyx,
// pid 1234." (holders looked up as for Entries).
QString BusyPortText(int port, const QString& path, const QString& procDir = QStringLiteral("/proc"),
                     qint64 selfPid = 0);

// The entries of a discovery pass, in port order: busy ports with the
// programs that hold them (looked up below procDir, leaving out selfPid),
// and modules under update by another process.
QList<Entry> Entries(const PortOpenFailures& failures, const ClaimedPorts& claimed,
                     const QString& procDir = QStringLiteral("/proc"), qint64 selfPid = 0);

}
