/*
 * Prints the records read from the history file to stdout, as one text line each or as a single
 * JSON array, and stops before any output when the read reports an error.
 */
#include "cli/CliHistory.h"

#include "app/ModuleHistory.h"
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"

#include <QJsonArray>

namespace CliHistory
{

int Run(const CliOptions& options)
{
    if (!options.args.isEmpty()) {
        CliOutput::Err(QStringLiteral("usage: calyx-cli history [--serial SN] [--json]"));
        return kExitUsage;
    }
    const QString path = ModuleHistory::FilePath();
    QString error;
    const QList<HistoryRecord> records = ModuleHistory::Read(path, options.serial, &error);
    if (!error.isEmpty()) {
        CliOutput::Err(QStringLiteral("The history cannot be read: %1").arg(error));
        return kExitFailure;
    }
    // With no records this still prints an empty array, and it returns before the notice below.
    if (options.json) {
        QJsonArray list;
        for (const HistoryRecord& r : records)
            list.append(r.ToJson());
        CliOutput::Json(list);
        return kExitOk;
    }
    for (const HistoryRecord& r : records)
        CliOutput::Out(ModuleHistory::TextLine(r));
    // An empty history is not a failure: stdout stays empty, the notice goes to stderr and the
    // exit code is 0.
    if (records.isEmpty())
        CliOutput::Err(options.serial.isEmpty()
                           ? QStringLiteral("No history recorded yet (%1).").arg(path)
                           : QStringLiteral("No history recorded for serial number %1 (%2).").arg(options.serial, path));
    return kExitOk;
}

}
