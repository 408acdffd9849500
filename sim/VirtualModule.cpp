/*
 * Ties the parts of a module together and leaves the protocol details to them. Host bytes enter
 * the line through Receive; Advance takes complete requests from it, has Handle answer them from
 * the command set or the recording, and sends what is due. Register resets are hooked to flash
 * layout changes before the first status registers are computed.
 */
#include "VirtualModule.h"

namespace calyxsim
{

VirtualModule::VirtualModule(const ModuleOptions& options)
    : mOptions(options),
      mFlash(mOptions),
      mMemory(mFlash, mOptions),
      mTransfers(mOptions, mFlash, mMemory, mFaults, &mEvents),
      mDispatch(mOptions, mFlash, mMemory, mTransfers, mFaults, &mEvents),
      mLine(mOptions)
{
    mFlash.OnLayoutChange([this] { mMemory.ResetRegisters(); });
    if (!mOptions.input.isEmpty())
        mMemory.SetInput(mOptions.input, &mInputError);
    mMemory.Recompute();
}

void VirtualModule::PowerUp(TimePoint now)
{
    // Lets a module that is still powered start again with nothing left in flight.
    PowerDown();
    mFlash.PowerUp();
    mLine.Restart(now);
}

void VirtualModule::PowerDown()
{
    mTransfers.Abandon();
    mFlash.PowerDown();
    mLine.Drop();
}

void VirtualModule::Receive(const char* data, int size, TimePoint now)
{
    mLine.Receive(data, size, now, mFlash.Powered());
}

TimePoint VirtualModule::Advance(TimePoint now, QByteArray* out)
{
    TimePoint wake = TimePoint::max();
    if (!mFlash.Powered() || mLine.Departed())
        return wake;
    // Send runs first in each pass, so that a reply queued by Handle can go out in the same call,
    // and a departure stops the requests behind it.
    for (;;) {
        if (!mLine.Send(now, out, &wake))
            break;
        if (mLine.Departed())
            return TimePoint::max();
        const std::optional<Request> request = mLine.NextRequest(now, &wake);
        if (!request)
            break;
        Handle(*request);
    }
    return wake;
}

void VirtualModule::Handle(const Request& request)
{
    if (mOptions.replay) {
        HandleReplay(request);
        return;
    }
    if (const std::optional<Answer> answer = mDispatch.Handle(request.bytes))
        mLine.Enqueue(request.at, *answer);
}

QStringList VirtualModule::TakeEvents()
{
    QStringList events;
    events.swap(mEvents);
    return events;
}

void VirtualModule::ClearFaults()
{
    mFaults.Clear();
    mLine.DropUnsentFaultBusy();
}

}
