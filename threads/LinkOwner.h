#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CCmdEngine;

// Who uses a module's serial link now, decided in one place under one lock.
// Every use of the link holds a lease for as long as it uses it; a lease that
// cannot be had carries the words to refuse with. The users:
//  - an action on the owner's thread (a setting, an identity field, a
//    register, a connection the user chose, a report's questions);
//  - a connection the locator makes to a module it found;
//  - a status read in the background: it gives way to any other user of the
//    owner's thread, which takes the link back (the read is interrupted and
//    its result dropped) instead of waiting for it;
//  - a discovery pass that probes the ports over this link;
//  - the update chain, from its start to its end. Across the module's reboot
//    the chain lets go of the link (the reconnect wait): a pass may look for
//    the module and the locator connect to it; the chain takes the link back
//    once the module under update is there again, never while a pass or a
//    connection uses it.
// Taken and released on the owner's thread; the chain's reconnect calls come
// from its stages' threads. An action or a connection may run its exchanges
// on a worker (RunOnThread): uses of the link from that worker nest in it,
// every other one is refused ("please wait") until it ends.
class LinkOwner
{
public:
    enum class User { None, Action, Connecting, StatusRead, DiscoveryPass, UpdateChain };

    // A scoped use of the link: released when it goes out of scope (or by
    // Release). Empty when it could not be had: Refusal() says why (empty
    // for a refusal nobody is to be told of).
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        explicit operator bool() const { return mOwner != nullptr; }
        User Holder() const { return mUser; }
        const QString& Refusal() const { return mRefusal; }
        // The engine and its link, for as long as the lease is held.
        CCmdEngine& Engine() const;
        void Release();

    private:
        friend class LinkOwner;
        LinkOwner* mOwner = nullptr;
        User mUser = User::None;
        std::uint64_t mId = 0;
        QString mRefusal;
    };

    explicit LinkOwner(CCmdEngine* engine);

    // An action on the owner's thread: refused during the update chain and
    // while a pass uses the link.
    Lease ForAction();
    // A connection to a module a locator found: refused while the update
    // chain uses the link (allowed in its reconnect wait) and while a pass
    // uses it.
    Lease ForConnecting();
    // A status read in the background: only while nothing else uses the link
    // and no chain runs. interrupt stops the read and waits for it; it is
    // called on the owner's thread by whoever takes the link back.
    Lease ForStatusRead(std::function<void()> interrupt);
    // A discovery pass over this link: refused while the update chain uses
    // the link (allowed in its reconnect wait; one refused meanwhile is kept
    // for the chain's end, see TakeDeferredPass) and while another user does.
    Lease ForDiscoveryPass();
    // True (once) when a pass was refused while the chain had the link: it
    // is to run now that the chain has ended.
    bool TakeDeferredPass();
    // The update chain: refused while another user has the link.
    Lease ForUpdateChain();

    // The action or connection lease runs its exchanges on worker from now
    // until it is released: uses of the link from worker nest in it, others
    // (the owner's thread included) are refused with ActionRefusal(); a pass
    // refused meanwhile is kept (TakeDeferredPass).
    // False for a lease nested in another use (it cannot be handed over).
    bool RunOnThread(const Lease& lease, std::thread::id worker);

    // Takes the link back from a status read now (owner's thread), so that
    // the link may be closed under it.
    void TakeBackStatusRead();

    // True while a pass, the update chain or an action on a worker (seen from
    // another thread) uses the link: an action would be refused; reason gets
    // the text.
    bool Busy(QString* reason = nullptr) const;
    bool StatusReadHeld() const;
    bool ChainHeld() const;

    // --- The update chain across the module's reboot (any thread) ---------
    // The chain's stage has rebooted the module and closed the link: a pass
    // and a connection may use it now. True when a module arrived while the
    // stage rebooted it (the pass is to start now).
    bool ReleaseForReconnect();
    // A module arrived: true when a pass may look now (no chain, or the
    // chain's reconnect wait). rebooting: the chain's stage is about to
    // release the link (the arrival is kept for ReleaseForReconnect).
    bool ArrivalMayLocate(bool rebooting);
    bool RemovalMayLocate() const;
    // The chain takes the link back in its reconnect wait when no pass or
    // connection uses it and moduleIsBack() says the module under update is
    // connected again; decided under the lock, so that no pass or connection
    // starts meanwhile. onTaken runs under the lock too.
    bool TakeBackAfterReconnect(const std::function<bool()>& moduleIsBack, const std::function<void()>& onTaken);
    // The reconnect wait ended without the module: the chain keeps the link
    // (nothing else may start); then runs under the lock.
    void EndReconnectWait(const std::function<void()>& then);
    bool InReconnectWait() const;

    static QString ChainRefusal();
    static QString PassRefusal();
    static QString ActionRefusal();

private:
    Lease Grant(User user);
    // An action or a connection on the owner's thread (nested in another use
    // of that thread, or taking the link back from a status read).
    Lease ForOwnersThread(User user, bool inReconnectWait);
    Lease Refused(const QString& why) const;
    // Under the lock: the status read to interrupt when user may take the
    // link from it, else nothing.
    std::function<void()> TakeStatusReadFor(std::unique_lock<std::mutex>& lock);
    void ReleaseLease(std::uint64_t id, User user);
    // Under the lock: an action runs on a worker other than this thread.
    bool ActionElsewhere() const;

    CCmdEngine* mEngine;
    mutable std::mutex mMutex;
    User mHolder = User::None;
    std::uint64_t mHolderId = 0;
    std::uint64_t mNextId = 1;
    std::function<void()> mInterrupt; // of the status read holding the link
    // The chain holds the link from its start to its end; in its reconnect
    // wait it has let go of it (mHolder is then whoever uses it meanwhile).
    bool mChain = false;
    std::uint64_t mChainId = 0;
    bool mReconnectWait = false;
    bool mArrivalWhileRebooting = false;
    bool mPassDeferred = false;
    // The worker the holder's action runs on (none: the owner's thread).
    std::thread::id mWorker;
};
