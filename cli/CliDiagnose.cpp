/*
 * Turns unreadable catalog and module type files into one-line messages for the user. One function
 * tries the assembly.xml in each folder directly below types and needs no module; the other starts
 * from the connected module's release, looks it up in the catalog of its type and tries the one
 * description file named there. Both load the file with its XML reader and pass on that reader's
 * error text. An empty list means there was nothing to report.
 */
#include "cli/CliDiagnose.h"

#include "app/ModuleSession.h"
#include "catalog/CAssembliesXML.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypeXML.h"
#include "catalog/CatalogFiles.h"
#include "catalog/CModuleTypes.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CliDiagnose)
};

QString Line(const QString& file, const QString& error)
{
    return QStringLiteral("%1: %2").arg(file, error.trimmed().replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

}

QStringList CatalogProblems(const QString& baseDir)
{
    QStringList problems;
    const QDir types(baseDir + QStringLiteral("/types"));
    if (!types.exists())
        problems << Line(types.path(), Text::tr("the folder of the module types does not exist"));
    // A missing types folder lists nothing, so its own line is then the only one returned.
    for (const QString& name : types.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        const QString path = types.filePath(name + QStringLiteral("/assembly.xml"));
        const QFileInfo info(path);
        // Catches an existing directory or device under that name; a missing file goes on to Load
        // and is reported if that fails.
        if (info.exists() && !info.isFile()) {
            problems << Line(path, Text::tr("not a regular file"));
            continue;
        }
        CAssembliesXML reader;
        if (!reader.Load(path))
            problems << Line(path, reader.TakeErrorText());
    }

    return problems;
}

QStringList DescriptionProblems(ModuleSession& session)
{
    QStringList problems;
    const QString base = session.BaseDirectory();
    CCmdEngine& engine = session.Engine();
    const int type = static_cast<int>(engine.Module().mTypeId);
    // An empty mFpgas stands for a description that was not read.
    if (session.IsConnected() && type != 0 && engine.Module().mFpgas.empty()) {
        CAssemblyCatalog catalog;
        engine.LoadAssemblyCatalog(type, catalog);
        const CAssemblyInfo* assembly = FindAssemblyByRelease(catalog, engine.Module().mRelease);
        // A release not found in the catalog names no file to test, so it adds no line.
        if (assembly) {
            const QString path = QStringLiteral("%1/%2").arg(base, assembly->mModuleTypeFile);
            const QFileInfo info(path);
            CModuleTypeXML reader;
            // A file the catalog may not name is said so, never opened.
            const QString refusal = CatalogFiles::Refusal(base, session.ModuleTypes().GetTypeFolder(type), assembly->mModuleTypeFile);
            if (!refusal.isEmpty())
                problems << Line(assembly->mModuleTypeFile, Text::tr("refused: %1").arg(refusal));
            else if (info.exists() && !info.isFile())
                problems << Line(path, Text::tr("not a regular file"));
            else if (!reader.Load(path))
                problems << Line(path, reader.TakeErrorText());
        }
    }
    return problems;
}
