#pragma once

#include <QList>
#include <QMetaType>

// Port numbers (indices of the serial link's port list), as a discovery pass
// reports them through queued signals.
using PortList = QList<int>;

// Registers the queued-signal argument types of the worker threads.
void RegisterWorkerMetaTypes();
