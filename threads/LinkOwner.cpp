/*
 * Arbitrates who may use the one module link, by handing out leases that give it back when they
 * are released or destroyed. mHolder and mHolderId name the present user, while mChain and
 * mChainId stand for a whole update chain, which can outlast its hold on the link. During its
 * reconnect wait the chain lets go, so that a pass or a connection can find the rebooted module,
 * and later takes the link back. The shared state is guarded by mMutex, which is not recursive; a
 * release whose id no longer matches changes nothing.
 */
#include "threads/LinkOwner.h"

#include <QCoreApplication>

#include <utility>

// ---------------------------------------------------------------------------
// Lease

LinkOwner::Lease::Lease(Lease&& other) noexcept
    : mOwner(std::exchange(other.mOwner, nullptr))
    , mUser(std::exchange(other.mUser, User::None))
    , mId(std::exchange(other.mId, 0))
    , mRefusal(std::move(other.mRefusal))
{
}

// The lease held so far is released before the other is taken over. The self check matters because
// Release() would clear the very members about to be moved.
LinkOwner::Lease& LinkOwner::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        Release();
        mOwner = std::exchange(other.mOwner, nullptr);
        mUser = std::exchange(other.mUser, User::None);
        mId = std::exchange(other.mId, 0);
        mRefusal = std::move(other.mRefusal);
    }
    return *this;
}

// Releasing a granted lease locks mMutex, so such a lease must not be destroyed by code that
// already holds it.
LinkOwner::Lease::~Lease()
{
    Release();
}

// Needs a lease that was granted or nested: a refused, released or moved-from one has no owner to
// ask.
CCmdEngine& LinkOwner::Lease::Engine() const
{
    return *mOwner->mEngine;
}

void LinkOwner::Lease::Release()
{
    if (!mOwner)
        return;
    // A nested lease (id 0) leaves the link to the one it is nested in.
    if (mId != 0)
        mOwner->ReleaseLease(mId, mUser);
    // Without an owner, a second Release() and the destructor do nothing. The refusal text is
    // kept.
    mOwner = nullptr;
    mUser = User::None;
    mId = 0;
}

// ---------------------------------------------------------------------------
// LinkOwner

LinkOwner::LinkOwner(CCmdEngine* engine)
    : mEngine(engine)
{
}

QString LinkOwner::ChainRefusal()
{
    return QCoreApplication::translate("LinkOwner", "Changing Module data disabled during firmware update.");
}

QString LinkOwner::PassRefusal()
{
    return QCoreApplication::translate("LinkOwner", "Looking for devices - please wait.");
}

QString LinkOwner::ActionRefusal()
{
    return QCoreApplication::translate("LinkOwner", "The module is busy with the last request - please wait.");
}

// Callers hold mMutex. After an action is handed to a worker, this is true for the owner's thread
// but false on the worker itself, whose own requests then nest. An unset mWorker means the action
// was not handed over.
bool LinkOwner::ActionElsewhere() const
{
    return (mHolder == User::Action || mHolder == User::Connecting) && mWorker != std::thread::id() &&
           mWorker != std::this_thread::get_id();
}

// Only the lease that holds the link now can be moved to a worker. For a nested lease this returns
// false, and ActionRunner::Start then runs the work on the spot.
bool LinkOwner::RunOnThread(const Lease& lease, std::thread::id worker)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (lease.mOwner != this || lease.mId == 0 || lease.mId != mHolderId)
        return false;
    mWorker = worker;
    return true;
}

// The lease has no owner, so it releases nothing and only carries the text. An empty text is a
// refusal without an explanation.
LinkOwner::Lease LinkOwner::Refused(const QString& why) const
{
    Lease lease;
    lease.mRefusal = why;
    return lease;
}

// Callers hold mMutex and have made sure that nobody else has the link, since the holder is
// overwritten unchecked. The fresh id lets a late release of an older lease be told apart.
LinkOwner::Lease LinkOwner::Grant(User user)
{
    Lease lease;
    lease.mOwner = this;
    lease.mUser = user;
    lease.mId = mNextId++;
    mHolder = user;
    mHolderId = lease.mId;
    return lease;
}

// Called with the lock held and returns with it held, but lets go of it while the interrupt runs.
// The holder is cleared first, so when the interrupted read releases its lease meanwhile, its id
// no longer matches and nothing is undone. Does nothing when no status read has the link.
std::function<void()> LinkOwner::TakeStatusReadFor(std::unique_lock<std::mutex>& lock)
{
    if (mHolder != User::StatusRead)
        return {};
    std::function<void()> interrupt = std::move(mInterrupt);
    mInterrupt = nullptr;
    mHolder = User::None;
    mHolderId = 0;
    // The read is stopped outside the lock: its thread may ask nothing of
    // this object, but the chain's stages may.
    lock.unlock();
    if (interrupt)
        interrupt();
    lock.lock();
    return interrupt;
}

LinkOwner::Lease LinkOwner::ForOwnersThread(User user, bool inReconnectWait)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // With a chain in its reconnect wait, ForConnecting gets past this and ForAction is still
    // refused.
    if (mChain && !(inReconnectWait && mReconnectWait))
        return Refused(ChainRefusal());
    if (mHolder == User::DiscoveryPass)
        return Refused(PassRefusal());
    if (ActionElsewhere())
        return Refused(ActionRefusal());
    if (mHolder == User::Action || mHolder == User::Connecting) {
        // Nested in the owner's thread's own use of the link.
        Lease nested;
        // The id stays 0 and mHolder is untouched, so the outer lease has to outlive this one.
        nested.mOwner = this;
        nested.mUser = user;
        return nested;
    }
    TakeStatusReadFor(lock);
    return Grant(user);
}

LinkOwner::Lease LinkOwner::ForAction()
{
    return ForOwnersThread(User::Action, false);
}

LinkOwner::Lease LinkOwner::ForConnecting()
{
    return ForOwnersThread(User::Connecting, true);
}

// A status read gives way to everything else: it is refused without a text whenever the link is
// held or a chain exists, even in the reconnect wait. The interrupt is kept so that a later user
// can stop the read.
LinkOwner::Lease LinkOwner::ForStatusRead(std::function<void()> interrupt)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mChain || mHolder != User::None)
        return Refused(QString());
    Lease lease = Grant(User::StatusRead);
    mInterrupt = std::move(interrupt);
    return lease;
}

LinkOwner::Lease LinkOwner::ForDiscoveryPass()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mChain && !mReconnectWait) {
        // Remembered for TakeDeferredPass(), which hands it out once the chain has ended.
        mPassDeferred = true;
        return Refused(ChainRefusal());
    }
    if (mHolder == User::DiscoveryPass)
        return Refused(PassRefusal());
    if (ActionElsewhere()) {
        // Runs once the action has ended.
        mPassDeferred = true;
        return Refused(QString());
    }
    if (mHolder == User::Action || mHolder == User::Connecting)
        return Refused(QString());
    TakeStatusReadFor(lock);
    return Grant(User::DiscoveryPass);
}

LinkOwner::Lease LinkOwner::ForUpdateChain()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mChain)
        return Refused(ChainRefusal());
    if (mHolder == User::DiscoveryPass)
        return Refused(PassRefusal());
    if (ActionElsewhere())
        return Refused(ActionRefusal());
    if (mHolder == User::Action || mHolder == User::Connecting)
        return Refused(QString());
    TakeStatusReadFor(lock);
    Lease lease = Grant(User::UpdateChain);
    mChain = true;
    // A pass deferred before the chain is dropped; one asked for during the chain sets the flag
    // again.
    mPassDeferred = false;
    mChainId = lease.mId;
    mReconnectWait = false;
    mArrivalWhileRebooting = false;
    return lease;
}

bool LinkOwner::TakeDeferredPass()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // While a chain runs the exchange is not reached, so the deferred pass stays noted until the
    // chain is over.
    return !mChain && std::exchange(mPassDeferred, false);
}

void LinkOwner::TakeBackStatusRead()
{
    std::unique_lock<std::mutex> lock(mMutex);
    TakeStatusReadFor(lock);
}

void LinkOwner::ReleaseLease(std::uint64_t id, User user)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (user == User::UpdateChain) {
        if (id != mChainId)
            return;
        mChain = false;
        mChainId = 0;
        mReconnectWait = false;
        mArrivalWhileRebooting = false;
        // The chain may end while a connection made in its reconnect wait has the link. With chain
        // id 7 and connection id 8, releasing 7 leaves holder 8 in place, and releasing 8 then
        // frees the link.
        if (mHolder == User::UpdateChain) {
            mHolder = User::None;
            mHolderId = 0;
        }
        return;
    }
    // A lease taken from it (a status read taken back) has nothing to release.
    if (id != mHolderId)
        return;
    mInterrupt = nullptr;
    // Otherwise the next action would count as running on this worker before it is handed over.
    mWorker = std::thread::id();
    // In the chain, outside its reconnect wait, the link goes back to it.
    if (mChain && !mReconnectWait) {
        // Reached when the reconnect wait ended while another user still had the link:
        // EndReconnectWait() left it there, and this release passes it on to the chain.
        mHolder = User::UpdateChain;
        mHolderId = mChainId;
    } else {
        mHolder = User::None;
        mHolderId = 0;
    }
}

// A status read does not count as busy, since it can be taken back, nor does an action on the
// calling thread. A chain counts even in its reconnect wait. The reason is set to empty when the
// link is free.
bool LinkOwner::Busy(QString* reason) const
{
    QString why;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mChain)
            why = ChainRefusal();
        else if (mHolder == User::DiscoveryPass)
            why = PassRefusal();
        else if (ActionElsewhere())
            why = ActionRefusal();
    }
    if (reason)
        *reason = why;
    return !why.isEmpty();
}

bool LinkOwner::StatusReadHeld() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHolder == User::StatusRead;
}

bool LinkOwner::ChainHeld() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mChain;
}

// Returns true when a device arrived during the reboot stage, before the link was free, so that
// the caller can make up for the pass that was held back. The note is cleared by reading it.
bool LinkOwner::ReleaseForReconnect()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mChain)
        return false;
    mReconnectWait = true;
    if (mHolder == User::UpdateChain) {
        mHolder = User::None;
        mHolderId = 0;
    }
    return std::exchange(mArrivalWhileRebooting, false);
}

// False tells the caller not to look for devices now. Only an arrival while rebooting is noted for
// ReleaseForReconnect(); at other stages of the chain it is dropped.
bool LinkOwner::ArrivalMayLocate(bool rebooting)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mChain || mReconnectWait)
        return true;
    // The stage may still be sending the reboot request or closing the link:
    // the pass waits for its release.
    if (rebooting)
        mArrivalWhileRebooting = true;
    return false;
}

// Stricter than for an arrival: a removal during the reconnect wait is turned down too.
bool LinkOwner::RemovalMayLocate() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return !mChain;
}

// moduleIsBack is asked last, only when the link is free in a reconnect wait. Both callbacks run
// under mMutex, so nobody can take the link between the check and the takeover, and neither
// callback may call a method here that locks.
bool LinkOwner::TakeBackAfterReconnect(const std::function<bool()>& moduleIsBack, const std::function<void()>& onTaken)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mChain || !mReconnectWait || mHolder != User::None || !moduleIsBack())
        return false;
    mReconnectWait = false;
    mHolder = User::UpdateChain;
    mHolderId = mChainId;
    if (onTaken)
        onTaken();
    return true;
}

// Ends the wait whether or not the module came back. A user who still has the link keeps it until
// release. then runs under mMutex even when there was no wait, so it must not call back into a
// locking method.
void LinkOwner::EndReconnectWait(const std::function<void()>& then)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mChain && mReconnectWait) {
        mReconnectWait = false;
        if (mHolder == User::None) {
            mHolder = User::UpdateChain;
            mHolderId = mChainId;
        }
    }
    if (then)
        then();
}

bool LinkOwner::InReconnectWait() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mChain && mReconnectWait;
}
