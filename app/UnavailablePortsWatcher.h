#pragma once

#include "link/PortFailure.h"
#include "link/UpdateClaim.h"

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// Watches what keeps the device list's unavailable entries unavailable and
// says when one of them has ended, so that its owner looks again: another
// Calyx process's update claim (inotify on the claim folder; a closed claim
// file is then tested with the lock itself) and a busy port's holders
// (inotify on the port's node; a close is then checked against the
// processes that still hold it). Without inotify the claims are tested
// every second instead. Lives on its owner's thread.
class UnavailablePortsWatcher : public QObject
{
    Q_OBJECT

public:
    // procDir and selfPid as for PortDoctor::FindHolders.
    explicit UnavailablePortsWatcher(const QString& procDir = QStringLiteral("/proc"), qint64 selfPid = 0,
                                     QObject* parent = nullptr);
    ~UnavailablePortsWatcher() override;

    // Watches the busy ports among failures and the claimed modules (the
    // result of the last pass), in place of what was watched before.
    void Watch(const PortOpenFailures& failures, const ClaimedPorts& claimed);
    bool IsWatching() const;

signals:
    // A claim or a busy port watched has ended; once per Watch.
    void Freed();

private:
    void ReadEvents();
    void Check(bool claimsOnly);
    void ClearWatches();

    QString mProcDir;
    qint64 mSelfPid = 0;
    int mFd = -1;
    QSocketNotifier* mNotifier = nullptr;
    QTimer* mPoll = nullptr;
    int mClaimWatch = -1;
    QHash<int, QString> mPortWatches; // watch -> port node path
    PortOpenFailures mBusy;           // the busy ports watched, with holders seen
    ClaimedPorts mClaimed;
    bool mFreed = false;
};
