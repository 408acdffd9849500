/*
 * Decides whether a file named by a catalog is refused and gives the reason as translated text, or
 * empty text when there is none. Refusal applies the installation-wide checks first and then the
 * narrower one for the type's folder.
 */
#include "catalog/CatalogFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace CatalogFiles
{

namespace
{

bool Inside(const QString& folder, const QString& path)
{
    // The closing slash keeps out neighbours with the same beginning: "/a/types2/x" is not inside
    // "/a/types".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The canonical form of a folder; its cleaned absolute path when it does not
// exist (nothing below it exists either then).
QString CanonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

}

QString OutsideInstallation(const QString& baseDir, const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    if (fileName.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(fileName))
        return QCoreApplication::translate("CatalogFiles", "it is an absolute path; catalogs name files inside the installation");
    // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
    if (fileName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QCoreApplication::translate("CatalogFiles", "it names a parent folder (..); catalogs name files inside the installation");
    const QString path = QStringLiteral("%1/%2").arg(baseDir, fileName);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A missing file has no canonical path and is not refused here. Both sides are canonical, so a
    // link within baseDir's own path does not cause a refusal.
    if (!canonical.isEmpty() && !Inside(CanonicalFolder(baseDir), canonical))
        return QCoreApplication::translate("CatalogFiles", "it is a symbolic link that leads out of the installation (to %1)").arg(canonical);
    return QString();
}

QString Refusal(const QString& baseDir, const QString& typeFolder, const QString& fileName)
{
    const QString outside = OutsideInstallation(baseDir, fileName);
    if (!outside.isEmpty() || fileName.isEmpty())
        return outside;
    // Cleaning removes "." parts and doubled slashes, which would upset the prefix comparison;
    // links are not resolved in this step.
    const QString path = QDir::cleanPath(QFileInfo(QStringLiteral("%1/%2").arg(baseDir, fileName)).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(typeFolder).absoluteFilePath());
    if (!Inside(folder, path))
        return QCoreApplication::translate("CatalogFiles", "it lies outside the type's folder %1").arg(QDir(baseDir).relativeFilePath(folder));
    return QString();
}

}
