#pragma once

#include <mutex>

// The hand-over of a module's link across its reboot during an update. The
// reconnect stage reboots the module, closes the link and releases it; the
// owner's thread then discovers the module again when it arrives, and the
// stage takes the link back once the module under update is connected. An
// arrival seen before the release waits for it (the stage may still be
// sending the reboot request). The start of a discovery pass and the
// take-back are decided under one lock, so that no pass can start between the
// stage's decision and its use of the link.
class ReconnectHandshake
{
public:
    // A chain starts: the link is the stages', no arrival seen.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLinkReleased = false;
        mArrivalBeforeRelease = false;
    }

    // The owner's thread identifies a module: no take-back meanwhile.
    void BeginConnecting()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mConnecting = true;
    }
    // As BeginConnecting, when allowed(linkReleased) holds under the lock
    // (linkReleased: the stage has released the link since the chain
    // started); false, and nothing begun, otherwise.
    template <typename Allowed>
    bool BeginConnectingIf(Allowed&& allowed)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!allowed(mLinkReleased))
            return false;
        mConnecting = true;
        return true;
    }
    void EndConnecting()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mConnecting = false;
    }

    // The owner's thread saw a module arrive during the reconnect wait: true
    // when discovery may start now; false while the stage still uses the link
    // (the arrival is kept for ReleaseLink).
    bool ArrivalMayDiscover()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mLinkReleased)
            mArrivalBeforeRelease = true;
        return mLinkReleased;
    }

    // The stage has rebooted the module and closed the link: true when a
    // module arrived meanwhile (discovery is to start now).
    bool ReleaseLink()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLinkReleased = true;
        const bool arrived = mArrivalBeforeRelease;
        mArrivalBeforeRelease = false;
        return arrived;
    }

    // Runs decide(connecting) under the lock; connecting: the owner's thread
    // identifies a module.
    template <typename Decide>
    auto Decided(Decide&& decide)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return decide(mConnecting);
    }

private:
    std::mutex mMutex;
    bool mLinkReleased = false;
    bool mConnecting = false;
    bool mArrivalBeforeRelease = false;
};
