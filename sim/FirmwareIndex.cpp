/*
 * Lists the firmware files named by the catalogs below the types folder and finds the one whose
 * bytes equal a received image. Identify goes through Entries, which calls ReadCatalog for each
 * type folder. Folders come in case-insensitive name order and the first match wins, so a file
 * present in two folders is reported for the earlier one.
 */
#include "FirmwareIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace calyxsim
{

namespace
{

void ReadCatalog(const QString& baseDir, const QString& folder, const QString& catalogPath,
                 std::vector<FirmwareIndex::Entry>* out)
{
    QFile file(catalogPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    // A parse error also ends this loop, so a damaged catalog still yields the entries read before
    // the error.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView tag = xml.name();
        ImageKind kind;
        if (tag == u"CNCApp" || tag == u"SafeBoot")
            kind = ImageKind::Application;
        else if (tag == u"FPGA")
            kind = ImageKind::Fpga;
        else if (tag == u"LookupTable")
            kind = ImageKind::LookupTable;
        else
            continue;
        const QString fileName = xml.attributes().value(QLatin1String("filename")).toString();
        Version version;
        if (fileName.isEmpty() || !Version::Parse(xml.attributes().value(QLatin1String("version")).toString(), &version))
            continue;
        out->push_back({kind, QStringLiteral("%1/%2").arg(baseDir, fileName), version, folder});
    }
}

}

std::vector<FirmwareIndex::Entry> FirmwareIndex::Entries() const
{
    std::vector<Entry> entries;
    // An empty base would otherwise turn into the path /types at the file system root.
    if (mBaseDir.isEmpty())
        return entries;
    QDir types(QStringLiteral("%1/types").arg(mBaseDir));
    const QStringList folders = types.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& folder : folders)
        ReadCatalog(mBaseDir, folder, types.filePath(folder + QStringLiteral("/assembly.xml")), &entries);
    return entries;
}

bool FirmwareIndex::Identify(ImageKind kind, const QByteArray& image, Version* version, QString* folder) const
{
    for (const Entry& e : Entries()) {
        // Comparing sizes first avoids reading files that cannot match.
        if (e.kind != kind || QFileInfo(e.path).size() != image.size())
            continue;
        QFile file(e.path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == image) {
            *version = e.version;
            if (folder)
                *folder = e.folder;
            return true;
        }
    }
    return false;
}

}
