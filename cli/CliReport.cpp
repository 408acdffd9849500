/*
 * Writes the support report as an archive or a folder, and separately saves a session's timeline
 * as JSON. For the report, each listed module is read first, then the link is closed, and only
 * then are the general contents gathered and assembled into files.
 */
#include "cli/CliReport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/SupportReport.h"
#include "cli/CliOutput.h"
#include "link/SafeFile.h"

#include <QCoreApplication>
#include <QDir>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    // Gives the free functions below a tr() without a QObject. Translations are looked up under
    // the context CliReport, so changing that name loses them.
    Q_DECLARE_TR_FUNCTIONS(CliReport)
};

}

namespace CliReport
{

int Run(DeviceListLocator& locator, const CliOptions& o)
{
    // FILE and --dir exclude each other, since only one target is written.
    if (o.args.size() > 1 || (!o.dir.isEmpty() && !o.args.isEmpty())) {
        CliOutput::Err(Text::tr("usage: calyx-cli report [FILE] | calyx-cli --dir DIR report"));
        return kExitUsage;
    }
    ModuleSession& session = locator.Session();
    QList<SupportReport::Module> modules;
    const int count = int(locator.Devices().entries.size());
    for (int i = 0; i < count; ++i)
        modules.append(SupportReport::ReadModule(locator, i));
    session.CloseModuleLink();

    SupportReport::Contents contents = SupportReport::Gather(locator, QStringLiteral("calyx-cli report"), o.ports);
    contents.modules = modules;
    // Taken after the modules were read, so whatever those reads added to the timeline is in the
    // report.
    contents.timeline = session.SessionTimeline().Snapshot();
    contents.lastUpdate = session.SessionTimeline().LastUpdate();
    const QList<SupportReport::File> files = SupportReport::Assemble(contents);

    // --dir comes first, then FILE, then a default name in the current folder.
    const QString path = !o.dir.isEmpty() ? o.dir
        : !o.args.isEmpty()               ? o.args.first()
                                          : SupportReport::DefaultFileName(QDir::currentPath());
    QString error;
    const bool ok = o.dir.isEmpty() ? SupportReport::WriteArchive(files, path, &error)
                                    : SupportReport::WriteDirectory(files, path, &error);
    if (!ok) {
        CliOutput::Err(SupportReport::FailedMessage(path, error));
        return kExitFailure;
    }
    // Finding no module is only a notice; the report is written and the exit code stays 0.
    if (modules.isEmpty())
        CliOutput::Err(Text::tr("No module was found; the report says so."));
    CliOutput::Out(SupportReport::WrittenMessage(path));
    return kExitOk;
}

bool WriteRecording(const ModuleSession& session, const QString& path)
{
    const QByteArray json = Timeline::Json(session.SessionTimeline().Snapshot());
    QString reason;
    if (!SafeFile::Write(path, json, &reason)) {
        CliOutput::Err(Text::tr("The recording could not be written to %1: %2").arg(path, reason));
        return false;
    }
    return true;
}

}
