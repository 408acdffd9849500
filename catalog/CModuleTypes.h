#pragma once

#include <QString>

#include <map>

// The folder of each module type below "<base>/types", found by ScanTypes
// from the "type" of each folder's assembly.xml.
class CModuleTypes
{
public:
    explicit CModuleTypes(const QString& baseDir);
    virtual ~CModuleTypes();

    // Adds the folders found below the types folder to mTypeFolders (it is not
    // cleared first). Folders are visited sorted by name ignoring case; a later
    // folder of the same type replaces an earlier one. Folders whose catalog
    // does not load are skipped.
    virtual void ScanTypes();

    bool HasType(int typeId) const;
    // The folder path ending in "/", or empty text when the type has none.
    QString GetTypeFolder(int typeId) const;

    QString mBaseDir;
    std::map<int, QString> mTypeFolders;
};
