/*
 * Decides which fault switches hit a request and what they do to its answer. Meet merges the
 * request-level faults and skips the two chunk faults, which TakeUnplug and TakeFpgaChunkFailure
 * match by chunk number instead. They share one list whose counters and spent flags persist
 * between calls, so each call uses up matches.
 */
#include "FaultSwitches.h"

#include <algorithm>

namespace calyxsim
{

namespace
{

// Counts a matching request; true when the fault applies to it.
bool Applies(Fault& f)
{
    // With nth 3, two matches only raise seen and the third applies and spends the fault; nth 0 is
    // never spent here.
    ++f.seen;
    if (f.nth > 0) {
        if (f.seen != f.nth)
            return false;
        f.spent = true;
    }
    return true;
}

}

FaultEffects FaultSwitches::Meet(int code)
{
    FaultEffects effects;
    for (Fault& f : mFaults) {
        if (f.spent || f.kind == Fault::Kind::UnplugAfterChunk || f.kind == Fault::Kind::FailFpgaChunk)
            continue;
        if (f.code >= 0 && f.code != code)
            continue;
        if (!Applies(f))
            continue;
        // Busy counts and length deltas add up (2 and 3 give 5), the largest slowdown wins, and
        // for status and shortRead the last matching fault wins.
        switch (f.kind) {
        case Fault::Kind::Busy: effects.busy += f.value; break;
        case Fault::Kind::Status: effects.status = f.value; break;
        case Fault::Kind::Reject: effects.reject = true; break;
        case Fault::Kind::BadLength: effects.lengthDelta += f.value; break;
        case Fault::Kind::Silence: effects.silence = true; break;
        case Fault::Kind::ShortRead: effects.shortRead = f.value; break;
        case Fault::Kind::Trickle: effects.slowdown = std::max(effects.slowdown, f.value); break;
        case Fault::Kind::UnplugAfterChunk: break;
        case Fault::Kind::FailFpgaChunk: break;
        }
    }
    return effects;
}

std::optional<int> FaultSwitches::TakeUnplug(int chunks)
{
    for (Fault& f : mFaults) {
        if (f.kind == Fault::Kind::UnplugAfterChunk && !f.spent && f.value == chunks) {
            f.spent = true;
            return f.replugMs;
        }
    }
    return std::nullopt;
}

std::optional<int> FaultSwitches::TakeFpgaChunkFailure(int chunk)
{
    for (Fault& f : mFaults) {
        if (f.kind != Fault::Kind::FailFpgaChunk || f.spent || f.value != chunk)
            continue;
        if (!Applies(f))
            continue;
        return f.status;
    }
    return std::nullopt;
}

}
