#pragma once

#include "app/PortDoctor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// Text and JSON forms of the port doctor's results, shared by calyx-cli and
// the support report.
namespace PortDoctor
{
// The ports a discovery pass could not open, with reason, fix and what the
// system says each port is ("system"), one object each.
QJsonArray FailuresJson(const PortOpenFailures& failures, const UserIdentity& user,
                        const SystemRoots& roots = SystemRoots());
// shareable: for a report others read: the user by name only (no uid, no
// group list; a port's group stays, it explains the port).
QJsonObject ReportJson(const Report& report, const UserIdentity& user, bool shareable = false);
// One line per finding ("[problem]  text") and its fix, then whether a module can be reached.
QStringList ReportLines(const Report& report);
}
