#pragma once

#include <atomic>

// What the progress bar follows during an update (ResetUpdateProgress).
enum UpdateProgressMode : int {
    kUpdateProgressIdle = 0,
    kUpdateProgressEngine = 2, // the engine's progress fraction of the running transfer
};

// The state of one module's update chain. Written by one side at a time:
// "start" is the owner's thread starting the chain, the stages are those of
// threads/UpdateThreads, run one after the other. Every field may be read
// from any thread.
class UpdateState
{
public:
    // Set by start, cleared by the clean-up stage; read by device selection,
    // hot-plug, discovery, the link-ownership check and the stages.
    bool InProgress() const { return mInProgress; }
    // The last start was refused or a step of the running or last chain
    // failed: set by a refused start and any failing stage, cleared by a
    // start that goes ahead and again by the clean-up stage.
    bool Failed() const { return mFailed; }
    // Engine status code of the last refused start or failed step; kept
    // after the chain has ended.
    int LastError() const { return mLastError; }
    // Every item is sent, whether the module holds it already or not: set by
    // start, read by the FPGA stage and the count of pending items.
    bool Forced() const { return mForce; }
    // Set by the application stage when it has sent a new application; read
    // by the reconnect stage.
    bool ReconnectRequired() const { return mReconnectRequired; }
    // The reconnect stage waits for the module to come back (set and cleared
    // by that stage); read by hot-plug and discovery.
    bool ReconnectInProgress() const { return mReconnectInProgress; }
    // Items the running chain sends, counted at start.
    int ItemCount() const { return mItemCount; }
    // The manufacturing step: written by start and the manufacturing prompt,
    // read by the clean-up stage for the final message.
    int ManufacturingStep() const { return mManufacturingStep; }
    // The module type identified at release selection; read by the
    // configuration stage.
    int IdentifiedModuleType() const { return mIdentifiedModuleType; }
    // The chain ends by comparing the module's versions with the release's:
    // set by start for a chain that sends every item of the release.
    bool VerifyAtEnd() const { return mVerifyAtEnd; }

    // The last chain sent the whole application (a module in safe boot
    // after it is not simply the module whose application was cut short).
    // Set by the application stage, cleared by start; kept after the end.
    bool ApplicationSent() const { return mApplicationSent; }
    void SetApplicationSent(bool sent) { mApplicationSent = sent; }

    // The size of the file the running transfer sends (0 between transfers).
    unsigned TransferBytes() const { return mTransferBytes; }
    void SetTransferBytes(unsigned bytes) { mTransferBytes = bytes; }

    // A refused start or a failing step.
    void Fail(int code)
    {
        mLastError = code;
        mFailed = true;
    }
    // Marks the chain failed with code unless a step has failed already.
    void FailUnlessFailed(int code)
    {
        if (!mFailed)
            Fail(code);
    }
    // A start that refuses without an engine code of its own.
    void MarkFailed() { mFailed = true; }
    void ClearFailure() { mFailed = false; }
    void ClearLastError() { mLastError = 0; }
    void SetForced(bool force) { mForce = force; }
    void SetItemCount(int count) { mItemCount = count; }
    void SetInProgress(bool inProgress) { mInProgress = inProgress; }
    void SetReconnectRequired(bool required) { mReconnectRequired = required; }
    void SetReconnectInProgress(bool waiting) { mReconnectInProgress = waiting; }
    void SetManufacturingStep(int step) { mManufacturingStep = step; }
    void SetIdentifiedModuleType(int type) { mIdentifiedModuleType = type; }
    void SetVerifyAtEnd(bool verify) { mVerifyAtEnd = verify; }
    // The clean-up stage's end of the chain: everything but the last error
    // code and the manufacturing step is clear again.
    void EndChain()
    {
        mInProgress = false;
        mReconnectInProgress = false;
        mFailed = false;
        mForce = false;
        mReconnectRequired = false;
        mItemCount = 0;
    }

private:
    std::atomic<bool> mInProgress{false};
    std::atomic<bool> mFailed{false};
    std::atomic<bool> mForce{false};
    std::atomic<bool> mReconnectRequired{false};
    std::atomic<bool> mReconnectInProgress{false};
    std::atomic<bool> mVerifyAtEnd{false};
    std::atomic<int> mLastError{0};
    std::atomic<int> mItemCount{0};
    std::atomic<int> mManufacturingStep{0};
    std::atomic<int> mIdentifiedModuleType{0};
    std::atomic<unsigned> mTransferBytes{0};
    std::atomic<bool> mApplicationSent{false};
};
