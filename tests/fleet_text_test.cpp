// What a fleet command shows: progress lines, the redrawn block, the summary
// table, the question, the JSON events and the exit code.
#include "app/FleetText.h"
#include "support/QtPrinters.h"

#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace
{

using Result = FleetRow::Result;

// Checks the text and JSON made from fleet rows, with no process, terminal or module involved. Row
// and Rows build the input, and each test passes it to FleetText functions and compares the
// strings, objects or codes that come back. Row fills in a fixed model and releases, so a test
// changes just the fields it is about. Many comparisons cover the whole text, so a change of
// spacing or wording in the output has to be made here as well.
FleetRow Row(const QString& serial, int port, Result result, double seconds = 0, const QString& message = QString())
{
    FleetRow row;
    row.serial = serial;
    row.model = QStringLiteral("KITE-3G");
    row.port = port;
    row.from = QStringLiteral("1.0");
    row.to = QStringLiteral("1.1");
    row.result = result;
    row.seconds = seconds;
    row.message = message;
    return row;
}

// Makes rows for tests that care about the results alone. Serial numbers and ports follow the
// position, so two results give KG0 on port 0 and KG1 on port 1.
QList<FleetRow> Rows(std::initializer_list<Result> results)
{
    QList<FleetRow> rows;
    for (Result r : results) {
        // Read before the row is appended, which is why the numbering starts at 0.
        const int port = static_cast<int>(rows.size());
        rows << Row(QStringLiteral("KG%1").arg(port), port, r);
    }
    return rows;
}

TEST(FleetTextTest, SummaryTableAlignsColumnsAndNamesWhatFailed)
{
    FleetRow moth = Row(QStringLiteral("MT000012"), 12, Result::Skipped, 0, QStringLiteral("another model"));
    moth.model = QStringLiteral("MOTH2");
    // Empty releases are shown as a dash in the table.
    moth.from = moth.to = QString();
    const QList<FleetRow> rows{
        Row(QStringLiteral("KG000003"), 4, Result::Succeeded, 41.23),
        Row(QStringLiteral("KG5"), 3, Result::Failed, 112.06, QStringLiteral("FPGA 0 write failed (error 8)")),
        moth,
    };
    // The rows keep the order given, port 4 before port 3. Times are rounded to one decimal, so
    // 41.23 becomes 41.2 and 112.06 becomes 112.1, while the skipped row with 0 seconds gets a
    // dash. Rows with a message have it repeated below the table, where its length cannot disturb
    // the columns.
    EXPECT_EQ(FleetText::SummaryTable(rows),
              QStringLiteral("SERIAL    MODEL    PORT  FROM  TO   RESULT        TIME\n"
                             "KG000003  KITE-3G     4  1.0   1.1  succeeded   41.2 s\n"
                             "KG5       KITE-3G     3  1.0   1.1  failed     112.1 s\n"
                             "MT000012  MOTH2      12  -     -    skipped          -\n"
                             "KG5: FPGA 0 write failed (error 8)\n"
                             "MT000012: another model\n"
                             "3 modules: 1 succeeded, 1 failed, 1 skipped\n"));
}

// A module on a port server's host is named with the host wherever its port
// is shown; the JSON events gain "host" for it alone.
TEST(FleetTextTest, AModuleOnAnotherHostIsNamedWithItsHost)
{
    FleetRow remote = Row(QStringLiteral("KG000007"), 3, Result::Succeeded, 12.0);
    remote.host = QStringLiteral("rack3");
    // Both rows use port 3 on purpose, so the host is what tells the two ports apart.
    const FleetRow local = Row(QStringLiteral("KG000001"), 3, Result::Succeeded, 11.0);
    EXPECT_EQ(FleetText::PortText(remote), "rack3:3");
    EXPECT_EQ(FleetText::PortText(local), "3");
    // The port column grows to the seven characters of rack3:3, and the local port is padded to
    // match.
    EXPECT_EQ(FleetText::ListTable({local, remote}),
              QStringLiteral("PORT     MODEL    SERIAL    INSTALLED  DESIRED\n"
                             "3        KITE-3G  KG000001  1.0        1.1\n"
                             "rack3:3  KITE-3G  KG000007  1.0        1.1\n"));
    EXPECT_TRUE(FleetText::SummaryTable({local, remote}).contains("KG000007  KITE-3G  rack3:3  1.0"))
        << FleetText::SummaryTable({local, remote});
    EXPECT_EQ(FleetText::PlainEventLine(remote, QStringLiteral("Rebooting")), "KG000007 (port rack3:3): Rebooting");
    EXPECT_TRUE(FleetText::ConfirmationQuestion({remote}, 3).startsWith("KG000007 (KITE-3G, port rack3:3): 1.0 -> 1.1"));
    for (const QJsonObject& o : {FleetText::MessageEvent(remote, QStringLiteral("status"), QStringLiteral("x")),
                                 FleetText::ProgressEvent(remote), FleetText::ResultEvent(remote)}) {
        // In JSON the host stays a key of its own and the port stays a number; the joined form
        // rack3:3 is for text.
        EXPECT_EQ(o[QStringLiteral("host")].toString(), "rack3");
        EXPECT_EQ(o[QStringLiteral("port")].toInt(), 3);
    }
    EXPECT_FALSE(FleetText::ResultEvent(local).contains(QStringLiteral("host")));
}

TEST(FleetTextTest, ClosingLineCountsEachResultThatOccurs)
{
    // The counts follow a fixed order whatever the order of the rows: the third case starts with a
    // failed row, yet succeeded comes first. Results that do not occur are left out, and a run of
    // nothing but skipped modules says that none was changed.
    const struct
    {
        QList<FleetRow> rows;
        const char* closing;
    } cases[] = {
        {{}, "No modules found."},
        {Rows({Result::Succeeded}), "1 module: 1 succeeded"},
        {Rows({Result::Failed, Result::Succeeded, Result::Succeeded}), "3 modules: 2 succeeded, 1 failed"},
        {Rows({Result::Cancelled, Result::Cancelled}), "2 modules: 2 cancelled"},
        {Rows({Result::Skipped, Result::Skipped}), "2 modules: 2 skipped; no module was changed"},
    };
    for (const auto& c : cases) {
        // The closing line is the last one that is not empty; with no rows it is the message that
        // no modules were found.
        const QStringList lines = FleetText::SummaryTable(c.rows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.last(), QString::fromLatin1(c.closing));
    }
}

TEST(FleetTextTest, ExitCodeIsZeroOnlyWhenSomethingSucceededAndNothingFailed)
{
    // A skipped row is neutral: beside a success the code is 0, by itself it is 1, because nothing
    // was done. A row still running counts against the run like a failure.
    const struct
    {
        const char* what;
        QList<FleetRow> rows;
        int code;
    } cases[] = {
        {"no modules", {}, 1},
        {"all succeeded", Rows({Result::Succeeded, Result::Succeeded}), 0},
        {"another model skipped", Rows({Result::Succeeded, Result::Skipped}), 0},
        {"all skipped", Rows({Result::Skipped, Result::Skipped}), 1},
        {"one failed", Rows({Result::Succeeded, Result::Failed, Result::Succeeded}), 1},
        {"one cancelled", Rows({Result::Succeeded, Result::Cancelled}), 1},
        {"one without a result", Rows({Result::Succeeded, Result::Running}), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FleetText::ExitCode(c.rows), c.code) << c.what;
        // The ok of the summary event must agree with the exit code, so scripts may rely on either
        // one.
        EXPECT_EQ(FleetText::SummaryEvent(c.rows, 1)[QStringLiteral("ok")].toBool(), c.code == 0) << c.what;
    }
}

TEST(FleetTextTest, EveryEventCarriesItsKeys)
{
    // One row carries a result, a stage and a percentage at once, so that all three kinds of event
    // can be made from it.
    FleetRow row = Row(QStringLiteral("KG000003"), 4, Result::Skipped, 2.5, QStringLiteral("another model"));
    row.stage = QStringLiteral("Writing FPGA 0");
    row.percent = 42;
    // Sets are compared, so order does not matter but an extra or a missing key fails. The list is
    // stored first because begin and end must come from the same object.
    const auto keys = [](const QJsonObject& o) {
        const QStringList k = o.keys();
        return QSet<QString>(k.begin(), k.end());
    };
    const auto set = [](std::initializer_list<const char*> names) {
        QSet<QString> s;
        for (const char* n : names)
            s << QString::fromLatin1(n);
        return s;
    };
    const QJsonObject message = FleetText::MessageEvent(row, QStringLiteral("status"), QStringLiteral("Rebooting"));
    const QJsonObject progress = FleetText::ProgressEvent(row);
    const QJsonObject result = FleetText::ResultEvent(row);
    // No host key is expected, as the row has no host.
    EXPECT_EQ(keys(message), set({"event", "serial", "port", "kind", "text"}));
    EXPECT_EQ(keys(progress), set({"event", "serial", "port", "stage", "percent"}));
    EXPECT_EQ(keys(result), set({"event", "serial", "port", "model", "from", "to", "result", "ok", "message", "code",
                                 "seconds"}));
    for (const QJsonObject& o : {message, progress, result}) {
        EXPECT_EQ(o[QStringLiteral("serial")].toString(), QStringLiteral("KG000003"));
        EXPECT_EQ(o[QStringLiteral("port")].toInt(), 4);
    }
    EXPECT_EQ(progress[QStringLiteral("percent")].toInt(), 42);
    EXPECT_EQ(result[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
    // For a single module skipped counts as ok, although a whole run of skipped modules does not.
    EXPECT_TRUE(result[QStringLiteral("ok")].toBool());
    row.result = Result::Cancelled;
    EXPECT_FALSE(FleetText::ResultEvent(row)[QStringLiteral("ok")].toBool());

    const QJsonObject summary =
        FleetText::SummaryEvent(Rows({Result::Succeeded, Result::Failed, Result::Skipped, Result::Succeeded}), 61.25);
    // Unlike the closing line of the table, the event keeps a count of zero, here for cancelled.
    // The counts 2, 1, 0 and 1 add up to the 4 modules, and the one failure makes ok false.
    EXPECT_EQ(summary, (QJsonObject{{QStringLiteral("event"), QStringLiteral("summary")},
                                    {QStringLiteral("modules"), 4},
                                    {QStringLiteral("succeeded"), 2},
                                    {QStringLiteral("failed"), 1},
                                    {QStringLiteral("cancelled"), 0},
                                    {QStringLiteral("skipped"), 1},
                                    {QStringLiteral("ok"), false},
                                    {QStringLiteral("seconds"), 61.25}}));
}

TEST(FleetTextTest, RedrawMovesUpOverTheBlockDrawnBefore)
{
    QList<FleetRow> rows = Rows({Result::Running, Result::Running, Result::Succeeded});
    // Starts at a value no block can have, so the 3 expected below must have been written by the
    // call.
    int drawn = -1;
    // The third argument is the number of lines drawn before, 0 for the first block; the new count
    // comes back through the pointer.
    const QString first = FleetText::RedrawBlock(rows, 80, 0, &drawn);
    EXPECT_EQ(drawn, 3);
    // The sequence returns to the start of the line and erases it, so nothing of a longer old text
    // stays behind.
    EXPECT_TRUE(first.startsWith(QStringLiteral("\r\x1b[2K"))) << "nothing above to move up to";
    EXPECT_EQ(first.count(QStringLiteral("\r\x1b[2K")), 3);
    // Each line ends with a newline, which leaves the cursor right below the block; the next
    // redraw counts its way up from there.
    EXPECT_EQ(first.count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(first.endsWith(QLatin1Char('\n')));

    // drawn is passed by value and as the place for the new count. The old 3 is copied before the
    // call can overwrite it, and the output then starts by moving up three lines.
    const QString second = FleetText::RedrawBlock(rows, 80, drawn, &drawn);
    EXPECT_TRUE(second.startsWith(QStringLiteral("\x1b[3A\r\x1b[2K"))) << second;
    EXPECT_EQ(second.count(QLatin1Char('\n')), 3);
    EXPECT_EQ(drawn, 3);

    // A shorter block clears the lines left below it and ends right below itself.
    rows.removeLast();
    const QString shorter = FleetText::RedrawBlock(rows, 80, 3, &drawn);
    EXPECT_EQ(drawn, 2);
    EXPECT_TRUE(shorter.startsWith(QStringLiteral("\x1b[3A"))) << shorter;
    // Two rows replace three lines: after moving up 3 and writing 2, the third line is erased and
    // the cursor goes up 1 again. It then stands right below the two rows, as the new count of 2
    // requires.
    EXPECT_TRUE(shorter.endsWith(QStringLiteral("\r\x1b[2K\n\x1b[1A"))) << shorter;

    // A serial number wider than the terminal wraps; the count follows it.
    rows = {Row(QStringLiteral("KG000000000003"), 3, Result::Running)};
    // The serial number has 14 characters, which a terminal 5 wide breaks into lines of 5, 5 and
    // 4. The count has to be 3 for one row, or the next redraw would not move up far enough.
    FleetText::RedrawBlock(rows, 5, 0, &drawn);
    EXPECT_EQ(drawn, 3);
}

TEST(FleetTextTest, ProgressLineFitsTheWidthButNeverCutsTheSerial)
{
    FleetRow running = Row(QStringLiteral("KG000003"), 3, Result::Running);
    running.stage = QStringLiteral("Writing FPGA 0 image (chunk 17 of 212)");
    running.percent = 37;
    const FleetRow failed = Row(QStringLiteral("KG000004"), 4, Result::Failed, 12.34,
                                QStringLiteral("FPGA 0 write failed (error 8)"));
    const FleetRow pending = Row(QStringLiteral("KG000005"), 5, Result::Pending);

    // The bar has ten cells and rounds down: 37 percent fills three of them.
    EXPECT_EQ(FleetText::ProgressLine(running, 200),
              QStringLiteral("KITE-3G  KG000003  [###.......]   37%  Writing FPGA 0 image (chunk 17 of 212)"));
    // The line up to the end of the word Writing is exactly 46 characters long, so the cut takes
    // just the rest of the stage.
    EXPECT_EQ(FleetText::ProgressLine(running, 46), QStringLiteral("KITE-3G  KG000003  [###.......]   37%  Writing"));
    // A finished row shows its result and time in place of the bar, followed by its message.
    EXPECT_EQ(FleetText::ProgressLine(failed, 200),
              QStringLiteral("KITE-3G  KG000004  failed  12.3 s  FPGA 0 write failed (error 8)"));

    for (const FleetRow& row : {running, failed, pending}) {
        // Widths below 8 are narrower than the serial number itself, so the loop also covers lines
        // that cannot fit.
        for (int width = 1; width <= 100; ++width) {
            const QString line = FleetText::ProgressLine(row, width);
            EXPECT_TRUE(line.contains(row.serial)) << width << ": " << line.toStdString();
            // The serial number wins over the width: at width 3 the line may still be 8 characters
            // long, at width 20 no more than 20.
            EXPECT_LE(line.size(), std::max(width, static_cast<int>(row.serial.size()))) << line.toStdString();
            // A cut can fall right after a gap, as width 47 would for the running row, and the
            // space left at the end has to go.
            EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
        }
    }
}

TEST(FleetTextTest, QuestionListsEveryModuleAndWarnsOnce)
{
    // Installed and wanted release are both 1.1, which brings out the note that the module is
    // updated anyway.
    FleetRow current = Row(QStringLiteral("KG000004"), 4, Result::Pending);
    current.from = QStringLiteral("1.1");
    // The 12 minutes come from the second argument and are not worked out from the rows. The
    // module lines come first, and the question with its warning follows once for all of them,
    // without a newline at the end.
    EXPECT_EQ(FleetText::ConfirmationQuestion({Row(QStringLiteral("KG000003"), 3, Result::Pending), current}, 12),
              QStringLiteral("KG000003 (KITE-3G, port 3): 1.0 -> 1.1\n"
                             "KG000004 (KITE-3G, port 4): 1.1 -> 1.1 (up to date, updated anyway)\n"
                             "Update 2 modules? This may take up to 12 minutes. Do not unplug the converters "
                             "during this operation."));
}

}
