#pragma once

#include "catalog/RecoveryNeed.h"

#include <QString>

class ModuleSession;

// Whether the module of a session needs recovery, and why (AssessRecoveryNeed
// over the module as identified and its type's releases): a module in its
// safe-boot firmware as the session takes it (ModuleSession::NeedsRecovery),
// else one whose images read as erased or whose versions make up no release
// this installation knows. None while no module is connected, and for modules
// that run their application in the manufacturing run modes. Ask while no
// update chain runs (the chain's stages own the module description).
RecoveryNeed SessionRecoveryNeed(ModuleSession& session);

// What a module that needs recovery lacks and the command that brings it back
// ("KG000003 runs its application, but its FPGA 0 reads as erased. Run
// calyx-cli update to bring it back to release 1.1."); empty when it needs none.
QString RecoveryAdviceText(ModuleSession& session, const RecoveryNeed& need);
