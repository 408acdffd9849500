#include "app/ModuleFleet.h"

#include "app/ModuleLink.h"

#include "app/ModuleLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "app/ModuleRelease.h"
#include "catalog/CModuleTypes.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "link/CSerialIF.h"
#include "link/Log.h"

#include <QTimer>

// A session's locator: the fleet's one discovery, whose pass has a link of
// its own (it never uses the session's link).
class ModuleFleet::MemberLocator : public ModuleLocator
{
public:
    MemberLocator(ModuleFleet* fleet, int index)
        : mFleet(fleet)
        , mIndex(index)
    {
    }

    void LocateModule() override
    {
        ModuleFleet* fleet = mFleet;
        QMetaObject::invokeMethod(
            fleet,
            [fleet] {
                if (fleet->AnyMemberAway())
                    fleet->RequestPass();
            },
            Qt::QueuedConnection);
    }
    bool Locating() const override { return false; }
    void UpdateRunning(bool running) override { mFleet->MemberUpdateRunning(mIndex, running); }
    bool PortHeldHere(int port) const override
    {
        for (int i = 0; i < mFleet->Size(); ++i)
            if (i != mIndex && mFleet->Session(i).ConnectedPort() == port)
                return true;
        return false;
    }

private:
    ModuleFleet* mFleet;
    int mIndex;
};

ModuleFleet::ModuleFleet(const QString& portPattern, const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mPortPattern(portPattern)
    , mProbe(std::make_unique<ModuleLink>(portPattern, baseDir))
{
    RegisterWorkerMetaTypes();
    mBaseDir = mProbe->Services().GetBaseDirectory();
    mDiscovery = new ModuleDiscovery(&mProbe->Engine(), this);
    connect(mDiscovery, &ModuleDiscovery::DevicesFound, this, &ModuleFleet::OnDevicesFound);
    connect(mDiscovery, &ModuleDiscovery::PassFinished, this, &ModuleFleet::OnPassFinished);
    connect(mDiscovery, &ModuleDiscovery::DeviceArrived, this, &ModuleFleet::OnDeviceArrived);
    connect(mDiscovery, &ModuleDiscovery::DeviceRemoved, this, &ModuleFleet::OnDeviceRemoved);
    mDiscovery->StartHotPlugWatcher(mProbe->Services().SerialLink().Pattern());
    // A port server tells no arrival of a module that rebooted faster than
    // its ports are looked at: while a module under update is away, a pass
    // looks for it every kNetworkLookAgainMs.
    if (mProbe->Services().SerialLink().IsNetworkLink()) {
        mLookAgain = new QTimer(this);
        mLookAgain->setInterval(kNetworkLookAgainMs);
        connect(mLookAgain, &QTimer::timeout, this, [this] {
            bool updating = false;
            for (const Member& m : mMembers)
                updating = updating || m.session->Chain().UpdateInProgress();
            if (!updating)
                mLookAgain->stop();
            else if (AnyMemberUnderUpdateAway() && !mDiscovery->IsRunning())
                RequestPass();
        });
    }
}

ModuleFleet::~ModuleFleet()
{
    mShuttingDown = true;
    for (Member& m : mMembers)
        m.session->BeginShutdown();
    mDiscovery->Wait();
    delete mDiscovery;
    mDiscovery = nullptr;
    // Each session waits for its own workers.
    mMembers.clear();
    mProbe.reset();
}

ModuleSession& ModuleFleet::Session(int index) const
{
    return *mMembers.at(static_cast<size_t>(index)).session;
}

QString ModuleFleet::Serial(int index) const
{
    return mMembers.at(static_cast<size_t>(index)).serial;
}

int ModuleFleet::Port(int index) const
{
    const Member& m = mMembers.at(static_cast<size_t>(index));
    const int port = m.session->ConnectedPort();
    return port >= 0 ? port : m.port;
}

void ModuleFleet::Assemble(const QStringList& serials)
{
    if (mAssembling || mAssembled)
        return;
    mWanted = serials;
    mAssembling = true;
    RequestPass();
}

void ModuleFleet::CancelAll()
{
    for (Member& m : mMembers)
        m.session->Chain().CancelUpdate();
}

bool ModuleFleet::AnyMemberUnderUpdateAway() const
{
    for (const Member& m : mMembers)
        if (m.session->Chain().UpdateInProgress() && !m.session->IsConnected())
            return true;
    return false;
}

bool ModuleFleet::AnyMemberAway() const
{
    for (const Member& m : mMembers)
        if (!m.session->IsConnected())
            return true;
    return false;
}

void ModuleFleet::RequestPass()
{
    if (mShuttingDown)
        return;
    if (mDiscovery->IsRunning()) {
        mDiscovery->RequestAnotherPass();
        return;
    }
    StartPass();
}

void ModuleFleet::StartPass()
{
    // The ports the sessions hold are theirs alone.
    PortList held;
    for (const Member& m : mMembers)
        if (m.session->ConnectedPort() >= 0)
            held << m.session->ConnectedPort();
    mDiscovery->SetSkippedPorts(held);
    // What the sessions hold counts as seen: a record of one of them is not
    // another module's.
    QList<PortCues> heldModules;
    QStringList underUpdate;
    for (const Member& m : mMembers) {
        if (m.session->Chain().UpdateInProgress())
            underUpdate << m.session->Chain().UpdateSerialNumber();
        if (m.session->ConnectedPort() < 0)
            continue;
        // A member that told no serial number runs its safe-boot firmware.
        PortCues cues;
        cues.port = m.session->ConnectedPort();
        cues.serial = m.serial;
        cues.inSafeBoot = m.serial.isEmpty();
        heldModules << cues;
    }
    mDiscovery->SetHeldModules(heldModules);
    mDiscovery->SetSerialsUnderUpdate(underUpdate);
    // A module on its way back from a reboot may not answer yet.
    bool updating = false;
    for (const Member& m : mMembers)
        updating = updating || m.session->Chain().UpdateInProgress();
    mDiscovery->SetRememberNonModules(!updating && !AnyMemberAway());
    mFoundPorts.clear();
    mFoundSerials.clear();
    ++mPassCount;
    mDiscovery->Start();
}

void ModuleFleet::OnDevicesFound(const QStringList& entries, const PortList& ports, const QStringList& serials)
{
    Q_UNUSED(entries);
    mFoundPorts = ports;
    mFoundSerials = serials;
}

void ModuleFleet::OnPassFinished()
{
    if (mShuttingDown)
        return;
    const PortList ports = mFoundPorts;
    const QStringList serials = mFoundSerials;
    const PortOpenFailures failures = mDiscovery->PortFailures();
    const bool assembledNow = mAssembling;
    if (mAssembling) {
        mAssembling = false;
        mFirstPassFailures = failures;
        mFirstPassClaimed = mDiscovery->PortsUnderOtherUpdate();
        AddMembers(ports, serials);
        mAssembled = true;
    } else {
        HandOver(ports, serials);
    }
    const bool another = mDiscovery->TakePendingRequest();
    for (Member& m : mMembers)
        m.session->LocatePassEnded(failures, another);
    if (another)
        StartPass();
    if (assembledNow)
        emit Assembled();
}

void ModuleFleet::AddMembers(const PortList& ports, const QStringList& serials)
{
    for (int i = 0; i < ports.size(); ++i) {
        // A module in its safe-boot firmware tells no serial number: the pass
        // gives it that of the record proven to be its own.
        const QString serial = serials.value(i);
        if (!mWanted.isEmpty() && !mWanted.contains(serial))
            continue;
        Member m;
        m.serial = serial;
        m.port = ports[i];
        m.session = std::make_unique<ModuleSession>(mPortPattern, mBaseDir);
        m.locator = std::make_unique<MemberLocator>(this, static_cast<int>(mMembers.size()));
        m.session->SetLocator(m.locator.get());
        m.session->Release().SetModulesSeen(mDiscovery->ModulesSeen());
        m.session->ConnectReturningModule(m.port);
        qCDebug(lcThreads) << "fleet member" << serial << "on port" << m.port;
        mMembers.push_back(std::move(m));
    }
    for (const QString& serial : mWanted)
        if (!serials.contains(serial))
            mMissing << serial;
}

void ModuleFleet::HandOver(const PortList& ports, const QStringList& serials)
{
    const bool network = mProbe->Services().SerialLink().IsNetworkLink();
    for (int f = 0; f < ports.size(); ++f) {
        for (int i = 0; i < Size(); ++i) {
            Member& m = mMembers[static_cast<size_t>(i)];
            ModuleSession& s = *m.session;
            if (s.IsConnected() || s.PreferredSerial() != serials[f])
                continue;
            // Back on the port it left only once it has left it: until then
            // it may still be on its way to its reboot. A port server's port
            // stays while its module reboots and tells no removal: there the
            // module is taken back once the chain has let go of the link
            // after the reboot request (the connection lease waits for it),
            // as a single module's update does.
            if (s.Chain().UpdateInProgress() && ports[f] == m.updatePort && !m.updatePortGone && !network)
                continue;
            s.Release().SetModulesSeen(mDiscovery->ModulesSeen());
            if (s.ConnectReturningModule(ports[f])) {
                m.port = ports[f];
                qCDebug(lcThreads) << "fleet member" << m.serial << "back on port" << m.port;
                emit MemberReconnected(i, m.port);
            }
        }
    }
}

void ModuleFleet::OnDeviceArrived(const QString& path)
{
    Q_UNUSED(path);
    if (AnyMemberAway())
        RequestPass();
}

void ModuleFleet::OnDeviceRemoved(const QString& path)
{
    for (Member& m : mMembers)
        if (m.updatePort >= 0 && mProbe->Services().SerialLink().PortPath(m.updatePort) == path)
            m.updatePortGone = true;
}

void ModuleFleet::MemberUpdateRunning(int index, bool running)
{
    if (running && mLookAgain && !mLookAgain->isActive())
        mLookAgain->start();
    Member& m = mMembers.at(static_cast<size_t>(index));
    m.updatePort = running ? m.session->ConnectedPort() : -1;
    m.updatePortGone = false;
}
