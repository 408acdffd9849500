#pragma once

// Identifies received firmware images by comparing them with the files named
// by the assembly catalogs of an installation folder (DIR/types/*/assembly.xml;
// file names in a catalog are relative to DIR).

#include "SimTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace calyxsim
{

enum class ImageKind
{
    Application, // CNCApp (and SafeBoot) files
    Fpga,        // FPGA files
    LookupTable, // LookupTable files
};

class FirmwareIndex
{
public:
    struct Entry
    {
        ImageKind kind;
        QString path; // absolute
        Version version;
        QString folder; // the type folder whose catalog names the file ("kite3g")
    };

    explicit FirmwareIndex(const QString& baseDir = QString()) : mBaseDir(baseDir) {}

    // Every firmware file the catalogs name (catalogs are read afresh each call,
    // so an installation changed on disk is seen at once).
    std::vector<Entry> Entries() const;

    // The version of the file of that kind whose content equals image; false
    // when no installation is given or no file matches.
    // folder (may be null): the type folder whose catalog names the file.
    bool Identify(ImageKind kind, const QByteArray& image, Version* version, QString* folder = nullptr) const;

private:
    QString mBaseDir;
};

}
