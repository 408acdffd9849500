#pragma once

#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"

#include <QString>

class CCmdEngine;

// The check at the end of an update chain: does the module carry every item
// of the release it was given?
namespace UpdateVerification
{
// Reads the module's status record and every installed FPGA and lookup table
// revision afresh into the engine's module description. A revision that
// cannot be read stays "none". Returns the engine code of the status read.
int ReadModuleVersions(CCmdEngine& engine);

// The first item whose version on the module differs from the release's, in
// words ("the module reports FPGA 0 at 254.0; the release has 1.1"); empty
// when the module carries the release's application, every FPGA image of the
// release and every lookup table of those FPGAs that the release names.
QString ReleaseMismatch(const CModuleInfo& module, const CAssemblyInfo& release);

// A version as the module reports it: "major.minor", also for the values
// that VersionText shows as "None" or "Pending".
QString RawVersionText(CVersion version);
}
