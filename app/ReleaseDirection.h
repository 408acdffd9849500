#pragma once

#include "model/CVersion.h"

#include <QString>

// Whether an update would take a module back to an older release, and how
// the confirmation says so.
namespace ReleaseDirection
{
// True when the module reports a release and target is older than it.
bool IsOlder(CVersion moduleRelease, CVersion target);
// "1.2 -> 1.1 (older than the module's)".
QString OlderNote(CVersion moduleRelease, CVersion target);
}
