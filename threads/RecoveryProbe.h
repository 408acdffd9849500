#pragma once

#include "catalog/RecoveryNeed.h"

class CCmdEngine;

// Reads from the module on the engine's open port what AssessRecoveryNeed
// decides on: its status record, type, release, board assembly number and the
// revisions of the FPGAs and lookup tables its type describes, into a module
// description of its own (the engine's stays as it is), and decides against
// the type's catalog. A module whose answers cannot all be read is not judged
// (None): a request that went unanswered is no erased image.
RecoveryNeed ProbeRecoveryNeed(CCmdEngine& engine);
