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
