#pragma once

#include <QStringList>

class FleetManifest;
class SiteFleet;
struct CliOptions;

// The ports a fleet command covers: this machine's (--ports, else the
// pattern in force) and those of every [host NAME] of the manifest.
namespace CliFleetHosts
{
// Adds them to fleet (manifest may be null). False, with the reason on
// stderr, when a host's plain-text URL to another machine is not allowed
// (--insecure).
bool Add(SiteFleet& fleet, const CliOptions& options, const FleetManifest* manifest);
// After the first passes, while some module was found: names on stderr
// every host whose ports gave none, with what could not be opened there,
// and returns their names (such a host makes the command fail).
QStringList ReportHostsWithoutModules(const SiteFleet& fleet);
}
