#pragma once

#include <QList>
#include <QMetaType>

// A list of ints that travels through queued signals.
using QIntList = QList<int>;

// Registers the queued-signal argument types of the worker threads.
void RegisterWorkerMetaTypes();
