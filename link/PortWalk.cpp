/*
 * Opens the ports one at a time and hands each to the callbacks; skip and failed may be empty,
 * visit must be set.
 */
#include "link/PortWalk.h"

#include "link/CSerialIF.h"

void WalkPorts(CSerialIF& link, const PortWalk& walk)
{
    link.PrepareDiscovery();
    const int count = link.GetPortCount();
    for (int port = 0; port < count; ++port) {
        const QString path = link.PortPath(port);
        if (walk.skip && walk.skip(port, path))
            continue;
        if (!link.Open(port)) {
            if (walk.failed)
                walk.failed(port, path, link.LastOpenError());
            continue;
        }
        const bool more = walk.visit(port, path);
        // Closed before the result is tested, so a walk that visit ends leaves no port open.
        link.Close();
        if (!more)
            break;
    }
}
