#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One module of a fleet command (calyx-cli fleet update/apply/revert) as its
// output shows it. The module is named by its serial number; its port may
// change across its reboot.
struct FleetRow
{
    QString serial;
    QString model;
    // The port server's host name of a module on another host (a fleet
    // manifest's [host NAME]); empty for this machine's ports.
    QString host;
    int port = -1;
    QString from; // installed and desired release texts ("" for apply/revert)
    QString to;
    // Set when `to` is older than the module's release: "1.2 -> 1.1 (older
    // than the module's)", as the confirmation question names it.
    QString olderNote;
    QString stage; // the last progress text and percent
    int percent = 0;
    enum class Result { Pending, Running, Succeeded, Failed, Cancelled, Skipped };
    Result result = Result::Pending;
    QString message; // final message and engine code
    int code = 0;
    double seconds = 0; // time from the module's start to its result
};

// What a fleet command shows: the terminal block redrawn in place, plain
// lines without a terminal, the summary table, the confirmation question,
// the JSON Lines events and the exit code.
namespace FleetText
{
// "pending", "running", "succeeded", "failed", "cancelled" or "skipped".
QString ResultWord(FleetRow::Result result);

// "41.2 s"
QString Seconds(double seconds);

// The module's port as the tables and lines show it: "3" on this machine,
// "rack3:3" on a port server's host, "-" when unknown.
QString PortText(const FleetRow& row);

// One terminal line of a module: model, serial, a short bar, percent and
// stage while it runs; its result word, time and final message once it is
// finished. Fitted into width columns by cutting the stage or message, then
// leaving out the bar, then the model; the serial number is never cut (the
// line is longer than width only when the serial number alone is).
QString ProgressLine(const FleetRow& row, int width);

// The exact text to write to stderr to draw the block of progress lines, one
// per row, in place of the block drawn before (linesDrawnBefore terminal
// lines above the cursor; 0 the first time). Each line is fitted into
// width - 1 columns, so the terminal never wraps it unless a serial number
// alone is that long. The cursor ends at the start of the line below the
// block; *linesDrawn (if given) receives the number of terminal lines the
// block takes, to pass as linesDrawnBefore next time. Old lines below a
// shorter block are cleared.
QString RedrawBlock(const QList<FleetRow>& rows, int width, int linesDrawnBefore, int* linesDrawn = nullptr);

// A plain line without a terminal: "SERIAL (port N): text" ("port rack3:N"
// on another host).
QString PlainEventLine(const FleetRow& row, const QString& text);

// The table printed at the end (serial, model, port, from, to, result,
// time; columns as wide as their widest cell), the final message of every
// module that failed, was cancelled or skipped, and a closing line such as
// "3 modules: 2 succeeded, 1 failed". Ends with a newline.
QString SummaryTable(const QList<FleetRow>& rows);

// The table of fleet list: port, model, serial, installed and desired
// release, one line per module. Ends with a newline.
QString ListTable(const QList<FleetRow>& rows);

// The one question asked before a fleet update: every module with its
// releases, the modules whose live video the update stops (live: "SERIAL
// (inputs)", none when empty), then how long it may take and not to unplug
// the converters.
QString ConfirmationQuestion(const QList<FleetRow>& rows, int minutes, const QStringList& live = QStringList());

// "Live video stops while these modules restart: ...": the modules (as
// "SERIAL (inputs)") whose inputs carry video.
QString LiveVideoWarning(const QStringList& live);
// The reason a module with live video is left out: "live video on SDI link
// A; left for a later run".
QString LiveVideoSkipped(const QStringList& inputs);

// JSON Lines events; every event of a module carries "serial" and "port",
// and "host" when the module is on another host.
QJsonObject MessageEvent(const FleetRow& row, const QString& kind, const QString& text);
QJsonObject ProgressEvent(const FleetRow& row);
QJsonObject ResultEvent(const FleetRow& row);
QJsonObject SummaryEvent(const QList<FleetRow>& rows, double seconds);

// 0 when at least one module succeeded and every other one succeeded or was
// skipped; 1 otherwise (no modules, nothing but skipped modules, any module
// failed, cancelled or without a result).
int ExitCode(const QList<FleetRow>& rows);
}
