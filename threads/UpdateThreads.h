#pragma once

#include "threads/UpdateChainHost.h"

#include <QString>
#include <QThread>

#include <functional>
#include <istream>

// The stages of a firmware update, run one after the other by the module's
// session. Each reports through queued signals and reads and writes the
// chain's state through its host.
class UpdateStageThread : public QThread
{
    Q_OBJECT

public:
    explicit UpdateStageThread(UpdateChainHost* host, QObject* parent = nullptr)
        : QThread(parent)
        , mHost(host)
    {
    }

protected:
    UpdateChainHost& Host() const { return *mHost; }
    UpdateState& State() const { return mHost->ChainState(); }

    // Opens a firmware file of the release and hands it to transfer. A file
    // that is missing, empty or unreadable is refused with -12 before
    // anything reaches the module.
    int TransferFile(const QString& fileName, const std::function<int(std::istream& stream, unsigned size)>& transfer);
    // True when the update was cancelled; marks it failed (once) with
    // kUpdateCancelled. Checked between transfer items.
    bool StopOnCancel();

signals:
    void PostAppStatusMessage(QString message);
    void PostUpdateProgressMessage(QString message, int value);
    // A new phase of the progress (kUpdateProgressIdle: the chain's
    // progress has ended; only the clean-up stage says so).
    void ResetUpdateProgress(int progressMode);

private:
    UpdateChainHost* mHost;
};

class UpdateCNCAppThread : public UpdateStageThread
{
    Q_OBJECT
public:
    using UpdateStageThread::UpdateStageThread;
protected:
    void run() override;
};

class ReconnectThread : public UpdateStageThread
{
    Q_OBJECT
public:
    using UpdateStageThread::UpdateStageThread;
    // Waits checks x intervalMs at most for the returning module (set before
    // the chain starts). It is looked for every kTakeBackPollMs (or every
    // interval, when shorter), so that the chain goes on as soon as the
    // module is connected again and a cancel ends the wait at once.
    void SetWait(int checks, int intervalMs)
    {
        mWaitChecks = checks;
        mWaitIntervalMs = intervalMs;
    }
protected:
    void run() override;
private:
    static constexpr int kTakeBackPollMs = 20;
    // How long a cancelled chain still waits for the rebooting module.
    static constexpr int kCancelGraceMs = 15000;
    int mWaitChecks = 15;
    int mWaitIntervalMs = 1000;
};

class SetConfigHeaderThread : public UpdateStageThread
{
    Q_OBJECT
public:
    using UpdateStageThread::UpdateStageThread;
protected:
    void run() override;
};

class UpdateFPGAThread : public UpdateStageThread
{
    Q_OBJECT
public:
    using UpdateStageThread::UpdateStageThread;
protected:
    void run() override;
};

class UpdateCleanupThread : public UpdateStageThread
{
    Q_OBJECT
public:
    using UpdateStageThread::UpdateStageThread;
protected:
    void run() override;
};
