/*
 * Turns fleet rows into the text and JSON a fleet command shows; it writes nothing itself and
 * keeps no state between calls. Progress goes through ProgressLine, which lets Fit choose the
 * richest layout for the width, and RedrawBlock, which adds the terminal escape codes and reports
 * how many terminal lines to pass to its next call. The tables share AlignedTable, the module
 * events start from ModuleEvent, and the summary event takes its verdict from ExitCode.
 */
#include "app/FleetText.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace FleetText
{

namespace
{

using Result = FleetRow::Result;

// The sentences for people, in the user's language. The tables (column
// heads, result words, counts) stay English, like the JSON events.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(FleetText)
};

// The progress lines of one block line up when models and serial numbers
// are no longer than these.
constexpr int kModelColumns = 7;
constexpr int kSerialColumns = 8;
constexpr int kBarCells = 10;
const QString kGap = QStringLiteral("  ");

bool Finished(Result r)
{
    return r == Result::Succeeded || r == Result::Failed || r == Result::Cancelled || r == Result::Skipped;
}

QString Bar(int percent)
{
    // Integer division rounds down, so 57 percent fills 5 of the 10 cells and 99 fills 9; the last
    // cell needs the full 100. The clamp keeps both repeat counts from going negative.
    const int filled = std::clamp(percent, 0, 100) * kBarCells / 100;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(kBarCells - filled, QLatin1Char('.'))
           + QLatin1Char(']');
}

// The first layout (richest first) that fits into width, followed by as
// much of tail as fits; the last layout is taken when none fits.
QString Fit(const QList<QStringList>& layouts, const QString& tail, int width)
{
    for (const QStringList& parts : layouts) {
        const QString line = parts.join(kGap);
        // The last layout is recognised by its address, which works because parts is a reference
        // into layouts. With a copy the test would never match, and an overlong serial number
        // would end in the empty string below.
        if (line.size() > width && &parts != &layouts.last())
            continue;
        // left() with a negative count returns the whole string, so the count is held at 0 when
        // there is no room. Example: at width 40 a running row with model and serial at their
        // usual widths takes 7+2+8+2+12+2+4 = 37 columns, so 40-37-2 leaves 1 character of the
        // stage.
        const QString cut = tail.left(std::max(0, static_cast<int>(width - line.size() - kGap.size()))).trimmed();
        return cut.isEmpty() ? line : line + kGap + cut;
    }
    return QString();
}

QString Count(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString OrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString TimeCell(const FleetRow& row)
{
    return row.result == Result::Skipped || !Finished(row.result) ? QStringLiteral("-") : Seconds(row.seconds);
}

double JsonSeconds(double seconds)
{
    return std::round(seconds * 1000) / 1000;
}

QJsonObject ModuleEvent(const char* event, const FleetRow& row)
{
    QJsonObject o{{QStringLiteral("event"), QLatin1String(event)},
                  {QStringLiteral("serial"), row.serial},
                  {QStringLiteral("port"), row.port}};
    if (!row.host.isEmpty())
        o[QStringLiteral("host")] = row.host;
    return o;
}

}

QString ResultWord(FleetRow::Result result)
{
    switch (result) {
    case Result::Pending: return QStringLiteral("pending");
    case Result::Running: return QStringLiteral("running");
    case Result::Succeeded: return QStringLiteral("succeeded");
    case Result::Failed: return QStringLiteral("failed");
    case Result::Cancelled: return QStringLiteral("cancelled");
    case Result::Skipped: return QStringLiteral("skipped");
    }
    return QString();
}

QString Seconds(double seconds)
{
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

QString PortText(const FleetRow& row)
{
    if (row.port < 0)
        return QStringLiteral("-");
    return row.host.isEmpty() ? QString::number(row.port) : QStringLiteral("%1:%2").arg(row.host).arg(row.port);
}

QString ProgressLine(const FleetRow& row, int width)
{
    const QString model = row.model.leftJustified(kModelColumns);
    const QString serial = row.serial.leftJustified(kSerialColumns);
    if (row.result == Result::Running) {
        // The number is padded to three places, so the percent column stays 4 wide from 5 to 100
        // percent. The last layout uses the unpadded serial number, as padding alone could exceed
        // a narrow width.
        const QString percent = QStringLiteral("%1%").arg(std::clamp(row.percent, 0, 100), 3);
        return Fit({{model, serial, Bar(row.percent), percent}, {model, serial, percent}, {serial, percent}, {row.serial}},
                   row.stage, width);
    }
    const QString word = ResultWord(row.result);
    if (!Finished(row.result) || row.result == Result::Skipped)
        return Fit({{model, serial, word}, {serial, word}, {row.serial}}, row.message, width);
    const QString time = Seconds(row.seconds);
    return Fit({{model, serial, word, time}, {serial, word, time}, {serial, word}, {row.serial}}, row.message, width);
}

QString RedrawBlock(const QList<FleetRow>& rows, int width, int linesDrawnBefore, int* linesDrawn)
{
    // At least 2, so that width - 1 leaves a column for the text and the division below is never
    // by zero.
    width = std::max(width, 2);
    QString out;
    // Terminals treat a count of 0 in this cursor-up code as 1, so the first draw must leave it
    // out or it would overwrite the line above.
    if (linesDrawnBefore > 0)
        out += QStringLiteral("\x1b[%1A").arg(linesDrawnBefore);
    int drawn = 0;
    for (const FleetRow& row : rows) {
        const QString line = ProgressLine(row, width - 1);
        // The old line is erased first, since a shorter new one would leave its end visible. The
        // count below rounds up: 25 characters at width 10 take (25 + 9) / 10 = 3 lines, and an
        // empty line still takes one.
        out += QStringLiteral("\r\x1b[2K") + line + QLatin1Char('\n');
        // A line longer than the terminal wraps onto further lines.
        drawn += std::max(1, static_cast<int>((line.size() + width - 1) / width));
    }
    // If 5 lines were drawn before and 3 now, 2 old lines are blanked and the cursor, which has
    // moved down past them, goes back up 2 to rest right below the new block. The reported 3
    // matches that position.
    const int stale = linesDrawnBefore - drawn;
    if (stale > 0) {
        for (int i = 0; i < stale; ++i)
            out += QStringLiteral("\r\x1b[2K\n");
        out += QStringLiteral("\x1b[%1A").arg(stale);
    }
    if (linesDrawn)
        *linesDrawn = drawn;
    return out;
}

QString PlainEventLine(const FleetRow& row, const QString& text)
{
    if (row.port < 0)
        return QStringLiteral("%1: %2").arg(row.serial, text);
    // All three strings go into one arg() call, which fills the markers in a single pass; chained
    // calls would also replace markers that an inserted string happens to contain.
    return Text::tr("%1 (port %2): %3").arg(row.serial, PortText(row), text);
}

namespace
{

// The cells in columns as wide as their widest cell, two spaces apart; the
// columns in rightAligned (numbers) are right-aligned.
QString AlignedTable(const QList<QStringList>& table, const QList<int>& rightAligned)
{
    // The first row sets the column count: the table must not be empty, and each row needs at
    // least as many cells or cells[c] goes out of range. Both callers put the column heads first,
    // so the heads count towards the widths too.
    const int columns = table.first().size();
    QList<int> widths(columns, 0);
    for (const QStringList& cells : table)
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], static_cast<int>(cells[c].size()));
    QString out;
    for (const QStringList& cells : table) {
        QStringList line;
        for (int c = 0; c < columns; ++c)
            line << (rightAligned.contains(c) ? cells[c].rightJustified(widths[c]) : cells[c].leftJustified(widths[c]));
        // trimmed() drops the padding after the last column but also blanks at the start, so a
        // right-aligned first column would lose its alignment. ListTable right-aligns nothing, and
        // SummaryTable only columns 2 and 6, counted from 0.
        out += line.join(kGap).trimmed() + QLatin1Char('\n');
    }
    return out;
}

}

QString ListTable(const QList<FleetRow>& rows)
{
    if (rows.isEmpty())
        return Text::tr("No modules found.") + QLatin1Char('\n');
    QList<QStringList> table{{QStringLiteral("PORT"), QStringLiteral("MODEL"), QStringLiteral("SERIAL"),
                              QStringLiteral("INSTALLED"), QStringLiteral("DESIRED")}};
    for (const FleetRow& row : rows)
        table.append({PortText(row), OrDash(row.model), row.serial,
                      OrDash(row.from), OrDash(row.to)});
    return AlignedTable(table, {});
}

QString SummaryTable(const QList<FleetRow>& rows)
{
    if (rows.isEmpty())
        return Text::tr("No modules found.") + QLatin1Char('\n');

    QList<QStringList> table{{QStringLiteral("SERIAL"), QStringLiteral("MODEL"), QStringLiteral("PORT"),
                              QStringLiteral("FROM"), QStringLiteral("TO"), QStringLiteral("RESULT"),
                              QStringLiteral("TIME")}};
    for (const FleetRow& row : rows)
        table.append({row.serial, OrDash(row.model), PortText(row),
                      OrDash(row.from), OrDash(row.to), ResultWord(row.result), TimeCell(row)});
    QString out = AlignedTable(table, {2, 6});

    // Why a module did not succeed, below the table.
    for (const FleetRow& row : rows) {
        if (row.result != Result::Succeeded && Finished(row.result) && !row.message.isEmpty())
            out += QStringLiteral("%1: %2\n").arg(row.serial, row.message);
    }

    QStringList counts;
    for (Result r : {Result::Succeeded, Result::Failed, Result::Cancelled, Result::Skipped, Result::Running,
                     Result::Pending}) {
        const auto n = std::count_if(rows.begin(), rows.end(), [r](const FleetRow& row) { return row.result == r; });
        if (n > 0)
            counts << QStringLiteral("%1 %2").arg(n).arg(ResultWord(r));
    }
    QString closing = Count(static_cast<int>(rows.size()), "module", "modules") + QStringLiteral(": ")
                      + counts.join(QStringLiteral(", "));
    // all_of is true for an empty list as well; the early return above keeps that case from
    // getting here.
    if (std::all_of(rows.begin(), rows.end(), [](const FleetRow& row) { return row.result == Result::Skipped; }))
        closing += QStringLiteral("; no module was changed");
    return out + closing + QLatin1Char('\n');
}

QString LiveVideoWarning(const QStringList& live)
{
    return QStringLiteral("Live video stops while these modules restart: %1. --skip-live leaves them for a later run.")
        .arg(live.join(QStringLiteral(", ")));
}

QString LiveVideoSkipped(const QStringList& inputs)
{
    return QStringLiteral("live video on %1; left for a later run").arg(inputs.join(QStringLiteral(", ")));
}

QString ConfirmationQuestion(const QList<FleetRow>& rows, int minutes, const QStringList& live)
{
    QStringList lines;
    int updating = 0;
    for (const FleetRow& row : rows) {
        QString line = Text::tr("%1 (%2, port %3): ").arg(row.serial, row.model, PortText(row));
        if (row.result == Result::Skipped) {
            line += Text::tr("skipped");
            if (!row.message.isEmpty())
                line += QStringLiteral(", ") + row.message;
        } else {
            // Only rows that are not skipped are counted, so with three rows, one of them skipped,
            // the question asks about 2 modules though it lists all three.
            ++updating;
            line += row.olderNote.isEmpty() ? QStringLiteral("%1 -> %2").arg(OrDash(row.from), OrDash(row.to))
                                             : row.olderNote;
            if (row.from == row.to)
                line += Text::tr(" (up to date, updated anyway)");
        }
        lines << line;
    }
    if (!live.isEmpty())
        lines << LiveVideoWarning(live);
    lines << Text::tr("Update %1? This may take up to %2. Do not unplug the %3 during this operation.")
                 .arg((updating == 1 ? Text::tr("%1 module") : Text::tr("%1 modules")).arg(updating),
                      (minutes == 1 ? Text::tr("%1 minute") : Text::tr("%1 minutes")).arg(minutes),
                      updating == 1 ? Text::tr("converter") : Text::tr("converters"));
    return lines.join(QLatin1Char('\n'));
}

QJsonObject MessageEvent(const FleetRow& row, const QString& kind, const QString& text)
{
    QJsonObject o = ModuleEvent("message", row);
    o[QStringLiteral("kind")] = kind;
    o[QStringLiteral("text")] = text;
    return o;
}

QJsonObject ProgressEvent(const FleetRow& row)
{
    QJsonObject o = ModuleEvent("progress", row);
    o[QStringLiteral("stage")] = row.stage;
    o[QStringLiteral("percent")] = row.percent;
    return o;
}

QJsonObject ResultEvent(const FleetRow& row)
{
    QJsonObject o = ModuleEvent("result", row);
    o[QStringLiteral("model")] = row.model;
    o[QStringLiteral("from")] = row.from;
    o[QStringLiteral("to")] = row.to;
    o[QStringLiteral("result")] = ResultWord(row.result);
    // A skipped module counts as ok on its own, yet a run with nothing but skipped modules has
    // "ok" false in its summary, because ExitCode wants at least one success.
    o[QStringLiteral("ok")] = row.result == Result::Succeeded || row.result == Result::Skipped;
    o[QStringLiteral("message")] = row.message;
    o[QStringLiteral("code")] = row.code;
    o[QStringLiteral("seconds")] = JsonSeconds(row.seconds);
    return o;
}

QJsonObject SummaryEvent(const QList<FleetRow>& rows, double seconds)
{
    const auto count = [&rows](Result r) {
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [r](const FleetRow& row) { return row.result == r; }));
    };
    // Pending and running modules count in "modules" but have no key of their own, so the four
    // counts can add up to less; "ok" is then false.
    return QJsonObject{{QStringLiteral("event"), QStringLiteral("summary")},
                       {QStringLiteral("modules"), static_cast<int>(rows.size())},
                       {QStringLiteral("succeeded"), count(Result::Succeeded)},
                       {QStringLiteral("failed"), count(Result::Failed)},
                       {QStringLiteral("cancelled"), count(Result::Cancelled)},
                       {QStringLiteral("skipped"), count(Result::Skipped)},
                       {QStringLiteral("ok"), ExitCode(rows) == 0},
                       {QStringLiteral("seconds"), JsonSeconds(seconds)}};
}

int ExitCode(const QList<FleetRow>& rows)
{
    bool anySucceeded = false;
    for (const FleetRow& row : rows) {
        // A row that neither succeeded nor was skipped ends the loop with 1, so one left pending
        // or running counts like a failure. Skipped rows do not set anySucceeded, and an empty
        // list leaves it false too.
        if (row.result == Result::Succeeded)
            anySucceeded = true;
        else if (row.result != Result::Skipped)
            return 1;
    }
    return anySucceeded ? 0 : 1;
}

}
