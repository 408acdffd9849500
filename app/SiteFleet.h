#pragma once

#include "link/PortFailure.h"
#include "link/UpdateClaim.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ModuleFleet;
class ModuleSession;

// The modules of a site: this machine's ports and the ports of port servers
// on other hosts, one ModuleFleet per port pattern (each with its own
// discovery and watcher, each module followed by its serial number behind
// its own pattern), seen as one list of modules. A module is named by its
// host ("" for this machine) and its port there. Lives on the thread that
// owns the event loop.
class SiteFleet : public QObject
{
    Q_OBJECT

public:
    // baseDir: empty for the current directory.
    explicit SiteFleet(const QString& baseDir = QString(), QObject* parent = nullptr);
    // Cancels every running update and waits for every worker.
    ~SiteFleet() override;

    // Covers the ports of pattern (empty: the pattern in force), named host
    // ("" for this machine's own). Before Assemble; a pattern given before
    // is not added again.
    void AddPorts(const QString& host, const QString& pattern);
    int HostCount() const { return static_cast<int>(mParts.size()); }
    QString HostName(int host) const;
    QString HostPattern(int host) const;

    // One discovery pass per pattern, all at once, then a session for every
    // module found (only those whose serial number is in serials, when it is
    // not empty); Assembled follows once every pattern has its sessions.
    void Assemble(const QStringList& serials = QStringList());
    bool IsAssembled() const;

    // The modules, host after host in the order they were added.
    int Size() const;
    ModuleSession& Session(int index) const;
    QString Serial(int index) const;
    int Port(int index) const;
    // The host the module is on ("" for this machine).
    QString Host(int index) const;
    // The serial numbers asked for that no pattern's first pass found.
    QStringList MissingSerials() const;
    // Modules found behind the host's pattern.
    int SizeOf(int host) const;
    // What the host's first pass could not open, and the modules it left
    // because another Calyx process updates them.
    PortOpenFailures PortFailures(int host) const;
    ClaimedPorts PortsUnderOtherUpdate(int host) const;
    // The same of every host.
    PortOpenFailures PortFailures() const;
    ClaimedPorts PortsUnderOtherUpdate() const;
    QString BaseDirectory() const { return mBaseDir; }

    // Asks every running update to stop (each ends with its clean-up).
    void CancelAll();
    // Passes that ran, of every pattern.
    int PassCount() const;

signals:
    void Assembled();

private:
    struct Part
    {
        QString host;
        QString pattern;
        std::unique_ptr<ModuleFleet> fleet;
    };
    // The part and the index within it of a module.
    std::pair<const Part*, int> Find(int index) const;

    QString mBaseDir;
    std::vector<Part> mParts;
    bool mAssembledSent = false;
};
