#include "app/DeviceSelection.h"

int SelectDeviceEntry(const PortList& ports, const QStringList& serials, int previousPort,
                      const QString& preferredSerial)
{
    int selection = ports.isEmpty() ? -1 : 0;
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i] == previousPort)
            selection = i;
    const int found = serials.indexOf(preferredSerial);
    return found >= 0 ? found : selection;
}
