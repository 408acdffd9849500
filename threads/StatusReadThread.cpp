/*
 * Prepare stores the inputs and clears the old result codes; run() then reads under temporary time
 * limits and leaves new codes for the owner.
 */
#include "threads/StatusReadThread.h"

#include "engine/CCmdEngine.h"
#include "link/CSerialIF.h"

#include <algorithm>

void StatusReadThread::Prepare(CCmdEngine* engine, CSerialIF* link, int count, int readTimeoutCapMs,
                               bool readConfiguration)
{
    mReadConfiguration = readConfiguration;
    mConfigurationResult = 0;
    mEngine = engine;
    mLink = link;
    // Keeps the read inside mRegisters: 100 becomes 64, -5 becomes 0.
    mCount = std::clamp(count, 0, kRegisterCount);
    mReadTimeoutCapMs = readTimeoutCapMs;
    mResult = 0;
}

void StatusReadThread::run()
{
    if (mLink)
        mLink->SetReadTimeoutCap(mReadTimeoutCapMs);
    mEngine->Protocol().SetBusyTimeLimitCap(kBusyTimeLimitMs);
    mResult = mEngine->ReadDeviceMemory(1, 0, 0, mRegisters.data(), mCount);
    // Skipped after a failed register read, leaving mConfigurationResult 0: check Result() first.
    if (mResult == 0 && mReadConfiguration)
        mConfigurationResult = mEngine->ReadConfiguration();
    mEngine->Protocol().SetBusyTimeLimitCap(0);
    if (mLink)
        mLink->SetReadTimeoutCap(0);
}
