#pragma once

#include <QString>

// Where the files a catalog names may be. A catalog ("filename" attributes of
// a type folder's assembly.xml) names its files relative to the installation
// folder; each must lie inside the type's own folder, named without ".." and
// without an absolute path, and must not be a link that leads out of the
// installation. A catalog is data that arrives with the firmware: without
// these checks an entry could send any file of the machine to a module.
namespace CatalogFiles
{
// Catalog XML files (assembly.xml and module type descriptions) are a few
// kilobytes; larger files are refused unread (the XML parser needs many
// times a file's size in memory).
constexpr qint64 kMaxXmlFileSize = 4 * 1024 * 1024;
// Catalogs nest a handful of elements; a file nested deeper is refused
// before it is parsed (the document model's cost grows with the square of
// the depth, so a deep file within the size limit would take minutes).
constexpr int kMaxXmlDepth = 64;

// Why fileName, named by the catalog of typeFolder (a folder below baseDir),
// is refused; empty when it lies inside typeFolder. An empty fileName names
// no file and is not refused here.
QString Refusal(const QString& baseDir, const QString& typeFolder, const QString& fileName);

// Why fileName is refused as a file of the installation baseDir (used where
// the type folder is not known): an absolute path, "..", or a path that
// leads out of baseDir once links are resolved. Empty when none of these.
QString OutsideInstallation(const QString& baseDir, const QString& fileName);
}
