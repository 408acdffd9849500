#include "ModulePort.h"

#include <algorithm>

namespace calyxsim
{

namespace
{

// After a reboot reply the port stays until the host has read the reply, at
// most kDrainGrace: a host that has not read it by then has given up on it.
constexpr std::chrono::milliseconds kDrainGrace{2500};
// How often a leaving module looks whether the host has read its last reply.
constexpr std::chrono::milliseconds kDrainPoll{2};

}

bool ModulePort::Plug(const QString& path, const UsbSysfs& usb, QString* why)
{
    if (!mPty.Open(why))
        return false;
    mModule->PowerUp(Clock::now());
    const UsbDescriptor device = UsbDescriptorOf(mModule->Options(), mModule->State(), mModule->RunsApplication());
    if (!usb.Publish(Number(), mPty.PtyName(), device, why) || !mPty.Name(path, why)) {
        usb.Withdraw(Number(), mPty.PtyName());
        mModule->PowerDown();
        mPty.Close();
        return false;
    }
    mUsb = usb;
    mDrainUntil.reset();
    ++mPlugCount;
    return true;
}

QStringList ModulePort::Unplug(uint64_t order)
{
    mPty.RemoveName();
    mUsb.Withdraw(Number(), mPty.PtyName());
    mUsb = UsbSysfs();
    mPty.Close();
    mDrainUntil.reset();
    mUnplugOrder = order;
    mModule->PowerDown();
    return mModule->TakeEvents();
}

bool ModulePort::Exchange(TimePoint now, QStringList* events)
{
    if (!mDrainUntil) {
        QByteArray out;
        mWake = mModule->Advance(now, &out);
        mPty.Send(out);
        events->append(mModule->TakeEvents());
        const std::optional<Departure> departure = mModule->TakeDeparture();
        if (!departure)
            return false;
        mReplugMs = departure->replugMs;
        if (departure->drain)
            mDrainUntil = now + kDrainGrace;
    } else {
        mPty.Flush();
    }

    if (mDrainUntil && !mPty.ReadByHost() && now < *mDrainUntil) {
        mWake = std::min(*mDrainUntil, now + kDrainPoll);
        return false;
    }
    return true;
}

void ModulePort::ReadFromHost(char* buffer, int size, TimePoint now)
{
    int n = 0;
    while ((n = mPty.Read(buffer, size)) > 0)
        mModule->Receive(buffer, n, now);
}

void ModulePort::ScheduleReappearance(TimePoint now)
{
    if (mReplugMs < 0)
        return;
    mReplugAt = now + std::chrono::milliseconds(mReplugMs);
    mWake = *mReplugAt;
}

bool ModulePort::WaitForPort(int port)
{
    const bool first = mWaitingFor != port;
    mWaitingFor = port;
    return first;
}

}
