// The module's side when it plays a recording.
#include "sim/Replay.h"
#include "sim/VirtualModule.h"

namespace calyxsim
{

void VirtualModule::HandleReplay(const QByteArray& request, TimePoint at)
{
    const Replay::Answer answer = mOptions.replay->Next(request);
    if (!answer.departure.isEmpty())
        Event(QStringLiteral("replay %1 %2").arg(mOptions.port).arg(answer.departure));
    if (!answer.matches)
        return; // silence, as from a module that no longer follows
    const bool timed = mOptions.replay->Timed();
    for (const auto& [offset, bytes] : answer.reads)
        mOut.push_back({timed ? at + offset : at, bytes, 0, std::nullopt});
    // A reboot the module accepted takes it away for its reboot time, as it
    // did when it was recorded.
    const bool reboot = static_cast<uint8_t>(request[0]) == 0xA0;
    if (reboot && !answer.reads.empty() && !mOut.empty() && answer.reads.front().second.size() >= 4
        && static_cast<uint8_t>(answer.reads.front().second[3]) == kStatusOk) {
        Event(QStringLiteral("reboot %1").arg(mOptions.port));
        mOut.back().departure = Departure{true, std::max(0, mOptions.rebootDelayMs)};
    }
    if (answer.complete)
        Event(QStringLiteral("replay %1 complete: %2 exchanges").arg(mOptions.port).arg(mOptions.replay->Count()));
}

}
