#pragma once

#include "catalog/RecoveryNeed.h"

#include <QString>

class ModuleSession;

// What a module that needs recovery lacks and the command that brings it back
// ("KG000003 runs its application, but its FPGA 0 reads as erased. Run
// calyx-cli update to bring it back to release 1.1."); empty when it needs none.
QString RecoveryAdviceText(ModuleSession& session, const RecoveryNeed& need);
