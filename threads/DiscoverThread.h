#pragma once

#include "threads/QIntList.h"

#include <QStringList>
#include <QThread>

class CCmdEngine;

// Probes ports 0 .. GetPortCount()-1 for modules and reports what it found.
// Uses the engine and its serial link exclusively while it runs.
class DiscoverThread : public QThread
{
    Q_OBJECT

public:
    explicit DiscoverThread(QObject* parent = nullptr) : QThread(parent) {}
    CCmdEngine* mEngine = nullptr;

signals:
    void PostAppStatusMessage(QString message);
    void PostDeviceAddedList(QStringList deviceNameList, QIntList deviceIndexList, QStringList serialIDList);

protected:
    void run() override;
};
