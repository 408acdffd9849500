/*
 * Finds the folder of each module type by loading the assembly.xml of every folder directly below
 * "<base>/types". The lookups read only the map that ScanTypes fills, so it has to run first.
 */
#include "catalog/CModuleTypes.h"

#include "catalog/CAssembliesXML.h"

#include <QDir>

CModuleTypes::CModuleTypes(const QString& baseDir) : mBaseDir(baseDir) {}

CModuleTypes::~CModuleTypes() = default;

void CModuleTypes::ScanTypes()
{
    const QString typesFolder = QStringLiteral("%1/types").arg(mBaseDir);
    const QStringList names =
        QDir(typesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        CAssembliesXML reader;
        if (!reader.Load(QStringLiteral("%1/%2/%3").arg(typesFolder, name, QStringLiteral("assembly.xml"))))
            continue;
        const int type = reader.GetType();
        // Type 0 is accepted as well; a folder reporting any other number outside 0 to 3 is
        // skipped.
        if (type >= 0 && type <= 3)
            mTypeFolders[type] = QStringLiteral("%1/%2/").arg(typesFolder, name);
    }
}

bool CModuleTypes::HasType(int typeId) const
{
    return mTypeFolders.count(typeId) != 0;
}

QString CModuleTypes::GetTypeFolder(int typeId) const
{
    // find, unlike operator[], adds no entry for an unknown type.
    const auto it = mTypeFolders.find(typeId);
    return it == mTypeFolders.end() ? QString() : it->second;
}
