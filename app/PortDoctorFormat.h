#pragma once

#include "app/PortDoctor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// Text and JSON forms of the port doctor's results, shared by calyx-cli and
// the support report.
namespace PortDoctor
{
// The ports a discovery pass could not open, with reason and fix, one object each.
QJsonArray FailuresJson(const PortOpenFailures& failures, const UserIdentity& user);
QJsonObject ReportJson(const Report& report, const UserIdentity& user);
// One line per finding ("[problem]  text") and its fix, then whether a module can be reached.
QStringList ReportLines(const Report& report);
}
