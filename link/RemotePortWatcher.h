#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// The hot-plug events of a port server's ports, which the network does not
// send: a thread of its own looks at every port of the URL pattern every
// kIntervalMs (opens it and closes it again, sending nothing to the module)
// and reports a port that comes up as DeviceArrived and one that goes down
// as DeviceRemoved, with the port's URL. A port that a link of this process
// holds is not looked at; once let go, it counts as not seen yet, so that a
// module that came back from a reboot behind it arrives. The first round
// only learns what is there. Rearm makes a port count as not seen yet.
class RemotePortWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;

    explicit RemotePortWatcher(const QString& urlPattern, QObject* parent = nullptr);
    // Stops the thread (waits for a look in progress, at most an open's time-out).
    ~RemotePortWatcher() override;

    // Any thread.
    void Rearm(const QString& url);

signals:
    void DeviceArrived(QString url);
    void DeviceRemoved(QString url);

private:
    enum class Seen
    {
        NotYet,
        Up,
        Down,
    };
    void Run();

    const QString mPattern;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    Seen mSeen[10] = {};
    std::thread mThread;
};
