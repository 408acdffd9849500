#pragma once

#include "threads/UpdateChainHost.h"
#include "threads/UpdateState.h"

// The update chain's state of a session (or any other host of the chain),
// reached as the update stages reach it: tests put it where a running update
// would have it, without running one.
inline UpdateState& ChainStateOf(UpdateChainHost& host)
{
    return host.ChainState();
}
