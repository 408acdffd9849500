/*
 * Picks the one advice text for a module whose settings cannot be shown, testing the causes from
 * the most basic to the most specific. The first that applies wins, and a general sentence remains
 * when none does.
 */
#include "app/DataConfigAdvice.h"

#include "catalog/CatalogNames.h"

#include <QCoreApplication>
#include <QDir>

QString DataConfigAdvice(const DataConfigCause& cause)
{
    // A type without a catalog name is shown by number alone, so type 7 reads "module type 7".
    const QString typeName = CatalogNames::ModuleTypeName(cause.reportedType);
    const QString type = typeName.isEmpty() ? QCoreApplication::translate("DataConfigAdvice", "module type %1").arg(cause.reportedType)
                                            : QCoreApplication::translate("DataConfigAdvice", "%1 (module type %2)").arg(typeName).arg(cause.reportedType);
    if (cause.reportedType == 0)
        return QCoreApplication::translate("DataConfigAdvice", "The module has no module type yet: set it on the Info tab in manufacturing mode.");
    // Must precede the next test: typeFolder is filled only for an installed type, so this text
    // names typesDir instead.
    if (!cause.typeInstalled)
        return QCoreApplication::translate("DataConfigAdvice", "The support folder of %1 is missing: install it below %2 (a folder holding its assembly.xml "
                  "and module type files), then look for the module again.")
            .arg(type, QDir::toNativeSeparators(cause.typesDir));
    if (!cause.described)
        return QCoreApplication::translate("DataConfigAdvice", "The description of %1 in %2 could not be loaded for the module's release: check that folder's "
                  "assembly.xml and module type files.")
            .arg(type, QDir::toNativeSeparators(cause.typeFolder));
    return QCoreApplication::translate("DataConfigAdvice", "The module's settings could not be read.");
}
