#pragma once

#include "app/PortDoctorIdentity.h"

#include <QList>
#include <QString>

// The port server configuration (ser2net's YAML) that serves the modules
// attached to this host to the desks: one connection per module, module port
// n on TCP port kTcpBase*10 + n, the device named by its /dev/serial/by-id
// path where it has one (so that the module keeps its TCP port when it comes
// back from a reboot under another device name), telnet with the COM-port
// option inside TLS unless plain text is asked for.
namespace Ser2netConfig
{
inline constexpr int kTcpBase = 400; // module port 3 -> TCP port 4003

struct Module
{
    int port = -1;
    QString entry;  // "Port:3 (Studio 4)"
    QString serial;
    QString device; // the port's device path
    PortDoctor::PortIdentity identity;
};

// The desk's port pattern for this host ("rfc2217+tls://HOST:400%1?ca=CA-FILE").
QString DeskPattern(const QString& host, bool tls);
// The whole configuration, comments included.
QString Text(const QList<Module>& modules, const QString& host, bool tls);
}
