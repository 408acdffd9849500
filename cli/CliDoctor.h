#pragma once

#include "app/ModuleDiscovery.h"

#include "app/PortDoctor.h"

#include <QJsonArray>
#include <QJsonObject>

// Text and JSON forms of the port doctor's results.
namespace CliDoctor
{
// The ports a discovery pass could not open, with reason and fix, one object each.
QJsonArray FailuresJson(const PortOpenFailures& failures, const PortDoctor::UserIdentity& user);
// Writes one line per port (reason and fix) on stderr.
void PrintFailures(const PortOpenFailures& failures, const PortDoctor::UserIdentity& user);

QJsonObject ReportJson(const PortDoctor::Report& report, const PortDoctor::UserIdentity& user);
void PrintReport(const PortDoctor::Report& report);

// What the system says port number port of the pattern is (empty when nothing).
QJsonObject PortSystemJson(const QString& pattern, int port);

// doctor --udev-rule: the rule for the modules a discovery pass found (their
// USB IDs) on stdout, doubts and what is left out on stderr. Exit code.
// Prints the port server configuration for the modules of devices (found
// under pattern, a local one); tls unless the user asked for plain text.
int PrintSer2netConfig(const DeviceList& devices, const QString& pattern, bool tls);
int PrintUdevRule(const QStringList& entries, const QList<int>& ports, const PortOpenFailures& failures,
                  const QString& pattern);
}
