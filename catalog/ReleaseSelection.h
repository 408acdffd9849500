#pragma once

#include "model/CVersion.h"
// The version texts come with the release choice for its callers.
#include "model/VersionText.h"

#include <QString>

#include <cstdint>
#include <vector>

class CAssemblyCatalog;
struct CAssemblyInfo;
class CModuleInfo;

// The choice of an assembly from a module type's catalog.
// Pure functions: nothing here reads files or talks to a module.

// The assembly with the highest release; equal releases keep the lowest ID.
// Null for an empty catalog.
const CAssemblyInfo* LatestAssembly(const CAssemblyCatalog& catalog);

// The first assembly (ascending ID) of the release; LatestAssembly when the
// release is 0.0 or 255.255; null when there is none.
const CAssemblyInfo* FindAssemblyByRelease(const CAssemblyCatalog& catalog, CVersion release);

// Inserts the assembly IDs at the front of ids so that the list reads newest
// release first; equal releases appear in descending ID order.
void AssemblyIdsNewestFirst(const CAssemblyCatalog& catalog, std::vector<uint8_t>& ids);

// The assembly to install for a release (the newest when the release is 0.0
// or 255.255) and a board assembly number: the one made for the board, else
// the generic one; null when there is none.
const CAssemblyInfo* SelectAssembly(const CAssemblyCatalog& catalog, CVersion release, const QString& board);

// The release the module provably carries according to the catalog, or
// 255.255 when its versions contradict the assembly of its reported release.
CVersion InstalledRelease(const CAssemblyCatalog& catalog, const CModuleInfo& module);
