#pragma once

#include "app/ModuleDiscovery.h"
#include "link/PortFailure.h"
#include "link/UpdateClaim.h"
#include "threads/PortList.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ModuleLink;
class QTimer;
class ModuleSession;

// Every attached module at once: one discovery for all of them, over a link
// of its own, and a ModuleSession per module, each with its own link, engine
// and update threads. A module is followed by its serial number: after its
// reboot it may come back on another port (two modules rebooting at once may
// swap ports), and the pass hands each session the port its module is on
// now. A pass never opens a port a session holds, and no session opens a
// port but the one its module was found on. Lives on the thread that owns
// the event loop.
class ModuleFleet : public QObject
{
    Q_OBJECT

public:
    // How soon a pass follows a pass that did not find a module under update
    // again, on a port server's ports.
    static constexpr int kNetworkLookAgainMs = 1000;

    // portPattern and baseDir: empty for the defaults, as for a single module.
    explicit ModuleFleet(const QString& portPattern = QString(), const QString& baseDir = QString(),
                         QObject* parent = nullptr);
    // Cancels every running update and waits for every worker.
    ~ModuleFleet() override;

    // One discovery pass, then a session for every module found (only those
    // whose serial number is in serials, when it is not empty), connected and
    // identified; Assembled follows. Once.
    void Assemble(const QStringList& serials = QStringList());
    bool IsAssembled() const { return mAssembled; }

    int Size() const { return static_cast<int>(mMembers.size()); }
    ModuleSession& Session(int index) const;
    // The serial number the module was found with; it is followed by it.
    QString Serial(int index) const;
    // The port the module is on now (the last one it was seen on while it is away).
    int Port(int index) const;
    // The serial numbers asked for that the first pass did not find.
    QStringList MissingSerials() const { return mMissing; }
    // What the first pass could not open, and the modules it left because
    // another Calyx process updates them.
    PortOpenFailures PortFailures() const { return mFirstPassFailures; }
    ClaimedPorts PortsUnderOtherUpdate() const { return mFirstPassClaimed; }
    // The directory the sessions' releases come from.
    QString BaseDirectory() const { return mBaseDir; }

    // Asks every running update to stop (each ends with its clean-up).
    void CancelAll();
    // Passes that ran (the first one included).
    int PassCount() const { return mPassCount; }

signals:
    void Assembled();
    // A session has its module again after a pass found it (on port).
    void MemberReconnected(int index, int port);

private:
    class MemberLocator;
    struct Member
    {
        std::unique_ptr<ModuleSession> session;
        std::unique_ptr<MemberLocator> locator;
        QString serial;
        int port = -1;
        // The port the module was on when its update started, and whether its
        // device node has gone since: the module is not taken back there
        // before it has left it (it may still be rebooting).
        int updatePort = -1;
        bool updatePortGone = false;
    };

    void RequestPass();
    void StartPass();
    void OnDevicesFound(const QStringList& entries, const PortList& ports, const QStringList& serials);
    void OnPassFinished();
    void OnDeviceArrived(const QString& path);
    void OnDeviceRemoved(const QString& path);
    void MemberUpdateRunning(int index, bool running);
    bool AnyMemberAway() const;
    bool AnyMemberUnderUpdateAway() const;
    void AddMembers(const PortList& ports, const QStringList& serials);
    void HandOver(const PortList& ports, const QStringList& serials);

    QString mPortPattern;
    QString mBaseDir;
    // The pass's own link and engine: no session's link probes other ports.
    std::unique_ptr<ModuleLink> mProbe;
    ModuleDiscovery* mDiscovery = nullptr;

    std::vector<Member> mMembers;
    QStringList mWanted;
    QStringList mMissing;
    PortOpenFailures mFirstPassFailures;
    ClaimedPorts mFirstPassClaimed;
    bool mAssembling = false;
    bool mAssembled = false;
    bool mShuttingDown = false;
    int mPassCount = 0;
    // On a port server's ports: looks for modules under update that are away.
    QTimer* mLookAgain = nullptr;
    // The last pass's result, taken when it has ended.
    PortList mFoundPorts;
    QStringList mFoundSerials;
};
