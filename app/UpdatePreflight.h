#pragma once

#include "catalog/CatalogFiles.h"

#include <QString>

class CAppIF;
class CModuleInfo;
struct CAssemblyInfo;

// Checks made before a firmware update sends anything: every file the update
// may send and the module type description of the release it installs.
namespace UpdatePreflight
{
// The controller application's size travels in 16 bits, FPGA images and
// lookup tables in 32 bits.
constexpr qint64 kApplicationLimit = 0xFFFF;
constexpr qint64 kImageLimit = 0xFFFFFFFFLL;
// Module type descriptions are small XML files (the catalog reader's limit).
constexpr qint64 kDescriptionLimit = CatalogFiles::kMaxXmlFileSize;

// One file below baseDir: empty when it lies inside the installation
// (CatalogFiles::OutsideInstallation) and is a readable, non-empty regular file
// of at most limit bytes; otherwise the reason, naming the file and what it is
// ("FPGA 0 image").
QString CheckFile(const QString& baseDir, const QString& fileName, qint64 limit, const QString& what);

// Everything an update of module to release may send: no entry the catalog
// refused (CAssemblyInfo::mRefusals), the controller
// application, and unless applicationOnly, the release's module type
// description (it must load and describe every FPGA the release names), every
// FPGA image and every lookup table of the release or of the descriptions.
// Returns the user's message when the update must not start, else empty.
QString Check(CAppIF& app, const CAssemblyInfo& release, const CModuleInfo& module, bool applicationOnly);
}
