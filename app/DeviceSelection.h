#pragma once

#include "threads/PortList.h"

#include <QString>
#include <QStringList>

// Which entry of a discovery pass's device list to connect to, given each
// entry's port and serial number: the first entry with preferredSerial (the
// module under update while an update runs, else the last connected module),
// else the entry on previousPort (the port of the entry selected before the
// pass, 0 when none was), else the first entry; -1 for an empty list.
int SelectDeviceEntry(const PortList& ports, const QStringList& serials, int previousPort,
                      const QString& preferredSerial);

// The host the device list names its entries with: the port server's host
// of a URL pattern ("rack3", "[fd00::3]"); empty for device nodes.
QString DeviceListHost(const QString& portPattern);
// An entry as the device list shows it: "rack3 Port:3 (KITE-3G)" for a
// module on a port server's host, the entry as it is without a host.
QString DeviceEntryText(const QString& host, const QString& entry);
