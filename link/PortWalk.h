#pragma once

#include <QString>

#include <functional>

class CSerialIF;

// One look at each of the link's ports in port order, as a search for modules
// takes it: the link is prepared for discovery; a port `skip` declines is left
// closed; every other port is opened, handed to `visit` while it is open and
// closed again afterwards. A port that does not open goes to `failed` with the
// link's open error instead. `visit` returns false to end the walk there.
struct PortWalk
{
    std::function<bool(int port, const QString& path)> skip;
    std::function<void(int port, const QString& path, int error)> failed;
    std::function<bool(int port, const QString& path)> visit;
};

void WalkPorts(CSerialIF& link, const PortWalk& walk);
