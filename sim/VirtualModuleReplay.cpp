// The module's side when it plays a recording.
#include "Replay.h"
#include "VirtualModule.h"
#include "WireProtocol.h"

#include <algorithm>

namespace calyxsim
{

void VirtualModule::HandleReplay(const Request& request)
{
    const Replay::Answer answer = mOptions.replay->Next(request.bytes);
    if (!answer.departure.isEmpty())
        mEvents.append(QStringLiteral("replay %1 %2").arg(mOptions.port).arg(answer.departure));
    if (!answer.matches)
        return; // silence, as from a module that no longer follows
    // A reboot the module accepted takes it away for its reboot time, as it
    // did when it was recorded.
    const bool reboot = static_cast<uint8_t>(request.bytes[0]) == kRebootModule;
    const bool rebootAccepted = reboot && !answer.reads.empty() && answer.reads.front().second.size() >= 4
        && static_cast<uint8_t>(answer.reads.front().second[3]) == kStatusOk;
    const bool timed = mOptions.replay->Timed();
    for (size_t i = 0; i < answer.reads.size(); ++i) {
        const auto& [offset, bytes] = answer.reads[i];
        std::optional<Departure> departure;
        if (rebootAccepted && i + 1 == answer.reads.size())
            departure = Departure{true, std::max(0, mOptions.rebootDelayMs)};
        mLine.EnqueueRaw(timed ? request.at + offset : request.at, bytes, departure);
    }
    if (rebootAccepted)
        mEvents.append(QStringLiteral("reboot %1").arg(mOptions.port));
    if (answer.complete)
        mEvents.append(QStringLiteral("replay %1 complete: %2 exchanges").arg(mOptions.port).arg(mOptions.replay->Count()));
}

}
