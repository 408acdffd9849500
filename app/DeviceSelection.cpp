/*
 * Picks the device list entry to connect to by serial number, port or position, and prefixes entry
 * texts with the host of a URL port pattern.
 */
#include "app/DeviceSelection.h"

#include "link/PortUrl.h"

int SelectDeviceEntry(const PortList& ports, const QStringList& serials, int previousPort,
                      const QString& preferredSerial)
{
    int selection = ports.isEmpty() ? -1 : 0;
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i] == previousPort)
            selection = i;
    // With serials {A, B}, A on previousPort and B preferred, the result is 1.
    const int found = serials.indexOf(preferredSerial);
    return found >= 0 ? found : selection;
}

QString DeviceListHost(const QString& portPattern)
{
    if (!PortUrl::IsUrl(portPattern))
        return QString();
    const std::optional<PortUrl> url = PortUrl::Parse(portPattern);
    return url ? url->HostText() : QString();
}

QString DeviceEntryText(const QString& host, const QString& entry)
{
    return host.isEmpty() ? entry : QStringLiteral("%1 %2").arg(host, entry);
}
