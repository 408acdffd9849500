/*
 * Decides, before an update sends anything, whether the files it may need are in place, and
 * phrases the refusal if not. Check takes the release apart in the order application, type
 * description, then each FPGA with its lookup tables, and hands each file to CheckFile. CheckFile
 * returns a bare reason, which Check wraps into the user's message; an empty string means no
 * objection at both levels. The first problem ends the run, so only one is reported. The
 * description has to be loaded before the FPGA loop, which looks up each FPGA in it.
 */
#include "app/UpdatePreflight.h"

#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypeXMLIF.h"
#include "catalog/CatalogFiles.h"
#include "catalog/ModuleDescription.h"
#include "catalog/ReleaseSelection.h"
#include "link/CAppIF.h"
#include "model/CModuleInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <set>

namespace UpdatePreflight
{

namespace
{

// The reason is a clause that ends with its own full stop where it needs one, since nothing is
// added after it.
QString Refused(const QString& reason)
{
    return QCoreApplication::translate("UpdatePreflight", "Update refused: %1").arg(reason);
}

}

QString CheckFile(const QString& baseDir, const QString& fileName, qint64 limit, const QString& what)
{
    // Has to come first: with an empty name the path below would be baseDir plus a slash, the
    // directory itself, and the message would miss the real cause.
    if (fileName.isEmpty())
        return QCoreApplication::translate("UpdatePreflight", "the release names no file for the %1.").arg(what);
    // Tested on the name before the path is built or looked at on disk.
    const QString outside = CatalogFiles::OutsideInstallation(baseDir, fileName);
    if (!outside.isEmpty())
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) is refused: %3.").arg(fileName, what, outside);
    const QString path = QStringLiteral("%1/%2").arg(baseDir, fileName);
    const QFileInfo info(path);
    // A missing file also fails isFile() and has size 0, so this test must precede those two to
    // give the right reason.
    if (!info.exists())
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) does not exist.").arg(fileName, what);
    if (!info.isFile())
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) is not a regular file.").arg(fileName, what);
    if (info.size() <= 0)
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) is empty.").arg(fileName, what);
    // The limit itself is allowed: with kApplicationLimit, 65535 bytes pass and 65536 are refused.
    if (info.size() > limit)
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) holds %3 bytes; the %2 may hold at most %4 bytes.")
            .arg(fileName, what)
            .arg(info.size())
            .arg(limit);
    // Opened only to prove that it can be read; no content is read, and the file closes when it
    // goes out of scope.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("UpdatePreflight", "%1 (%2) cannot be read: %3.").arg(fileName, what, file.errorString());
    return QString();
}

QString Check(CAppIF& app, const CAssemblyInfo& release, const CModuleInfo& module, bool applicationOnly)
{
    const QString baseDir = app.GetBaseDirectory();
    // Entries the catalog refused (files outside the type's folder).
    if (!release.mRefusals.isEmpty())
        return Refused(QCoreApplication::translate("UpdatePreflight", "the catalog entry %1.").arg(release.mRefusals.first()));
    QString problem = CheckFile(baseDir, release.mCncApp.mFile, kApplicationLimit, QCoreApplication::translate("UpdatePreflight", "controller application"));
    // Both a bad application and an application-only update end here, but only the former yields a
    // message.
    if (!problem.isEmpty() || applicationOnly)
        return problem.isEmpty() ? QString() : Refused(problem);

    // The module type description of the release: the configuration stage
    // writes the configuration header from it.
    const QString version = VersionText(release.mRelease);
    problem = CheckFile(baseDir, release.mModuleTypeFile, kDescriptionLimit, QCoreApplication::translate("UpdatePreflight", "module type description"));
    if (!problem.isEmpty())
        return Refused(problem);
    const QString descriptionPath = QStringLiteral("%1/%2").arg(baseDir, release.mModuleTypeFile);
    // Declared outside the block because the FPGA loop needs it after the reader is gone.
    CModuleInfo description;
    {
        std::unique_ptr<CModuleTypeXMLIF> reader(app.CreateModuleTypeReader());
        if (!reader)
            return Refused(QCoreApplication::translate("UpdatePreflight", "no reader for module type descriptions."));
        if (!reader->Load(descriptionPath))
            return Refused(QCoreApplication::translate("UpdatePreflight", "the module type description %1 of release %2 cannot be read: %3")
                               .arg(release.mModuleTypeFile, version, reader->TakeErrorText().trimmed()));
        LoadModuleDescription(description, reader.get(), descriptionPath);
    }

    std::vector<uint8_t> fpgaIds;
    release.GetFpgaIds(fpgaIds);
    for (const uint8_t fpgaId : fpgaIds) {
        const CFpgaInfo* described = description.GetFpga(fpgaId);
        // Also guards the use of described for its lookup tables further down.
        if (!described)
            return Refused(QCoreApplication::translate("UpdatePreflight", "release %1 names FPGA %2, which its module type description %3 lacks.")
                               .arg(version)
                               .arg(fpgaId)
                               .arg(release.mModuleTypeFile));
        problem = CheckFile(baseDir, release.GetFpgaFile(fpgaId), kImageLimit, QCoreApplication::translate("UpdatePreflight", "FPGA %1 image").arg(fpgaId));
        if (!problem.isEmpty())
            return Refused(problem);

        // The lookup tables the release lists, and those the descriptions
        // have: the update stage sends one file per described table.
        std::set<uint8_t> tables;
        // The set merges three sources, so a table named by several is checked once. If the
        // release lists 0 and 1, its description 1 and 2, and the module 2 and 3, then 0, 1, 2 and
        // 3 are checked.
        for (const auto& [id, file] : release.mFpgas.at(fpgaId).mLookupTables)
            tables.insert(id);
        for (const auto& [id, table] : described->mLookupTables)
            tables.insert(id);
        // The module's present description may lack this FPGA; it then adds no tables, which is no
        // reason to refuse.
        if (const CFpgaInfo* current = module.GetFpga(fpgaId))
            for (const auto& [id, table] : current->mLookupTables)
                tables.insert(id);
        for (const uint8_t tableId : tables) {
            // The file is always the release's, even for a table that only a description has; if
            // the release gives no name for it, the update is refused.
            problem = CheckFile(baseDir, release.GetLookupTableFile(fpgaId, tableId), kImageLimit,
                                QCoreApplication::translate("UpdatePreflight", "lookup table %1 of FPGA %2").arg(tableId).arg(fpgaId));
            if (!problem.isEmpty())
                return Refused(problem);
        }
    }
    return QString();
}

}
