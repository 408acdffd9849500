/*
 * Gives a fleet the port patterns it has to search and later tells which hosts of the manifest
 * gave no module. Add has to run before discovery and ReportHostsWithoutModules after it, on the
 * same SiteFleet. This machine's ports go in without a name, which is how the report tells them
 * from a host.
 */
#include "cli/CliFleetHosts.h"

#include "app/FleetManifest.h"
#include "app/SiteFleet.h"
#include "cli/CliCommands.h"
#include "cli/CliDoctor.h"
#include "cli/CliOutput.h"
#include "link/PortPattern.h"
#include "link/PortUrl.h"

#include <QCoreApplication>

namespace CliFleetHosts
{
namespace
{

struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CliFleetHosts)
};

}

bool Add(SiteFleet& fleet, const CliOptions& options, const FleetManifest* manifest)
{
    const QList<FleetManifest::Host> hosts = manifest ? manifest->Hosts() : QList<FleetManifest::Host>();
    // All hosts are tested before one is added, so a refusal leaves the fleet as it was. Ports
    // that do not parse as a URL pass.
    for (const FleetManifest::Host& host : hosts) {
        const std::optional<PortUrl> url = PortUrl::Parse(host.ports);
        if (url && !url->tls && !url->HostIsLoopback() && !PlainTextPorts::Allowed()) {
            CliOutput::Err(Text::tr("[host %1] %2 is refused: a plain-text connection to another host can be read and "
                                    "changed on the way. Use rfc2217+tls://, or allow it with --insecure.")
                               .arg(host.name, host.ports));
            return false;
        }
    }
    // This machine's ports first, as without a manifest; a host whose ports
    // they are keeps its name.
    bool localIsHost = false;
    const QString local = options.ports.isEmpty() ? PortPattern::Current() : options.ports;
    // Compared as plain text, to keep the same ports from being added twice.
    for (const FleetManifest::Host& host : hosts)
        localIsHost = localIsHost || host.ports == local;
    if (!localIsHost)
        fleet.AddPorts(QString(), local);
    for (const FleetManifest::Host& host : hosts)
        fleet.AddPorts(host.name, host.ports);
    return true;
}

QStringList ReportHostsWithoutModules(const SiteFleet& fleet)
{
    QStringList empty;
    // With no module at all the callers print the failures themselves.
    if (fleet.Size() == 0)
        return empty;
    for (int h = 0; h < fleet.HostCount(); ++h) {
        if (fleet.HostName(h).isEmpty() || fleet.SizeOf(h) > 0)
            continue;
        CliOutput::Err(Text::tr("%1: no module found at %2.").arg(fleet.HostName(h), fleet.HostPattern(h)));
        CliDoctor::PrintFailures(fleet.PortFailures(h), PortDoctor::UserIdentity::Current());
        empty << fleet.HostName(h);
    }
    return empty;
}

}
