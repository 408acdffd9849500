// The reader of recorded timelines (calyx-sim --replay): regular files of a
// bounded size only, ports of the range, read times that cannot overflow the
// clock they are added to.
#include "sim/Replay.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using calyxsim::Replay;

// Builds a timeline of two entries. The exchange comes second and entries are counted from 1,
// which is why the errors below speak of "entry 2". Port and time are pasted in as raw JSON
// tokens, so a case can pass 1.5, 9e18 or a quoted string as easily as an integer.
QByteArray Timeline(const QByteArray& port, const QByteArray& us)
{
    return "{\"format\":\"calyx-timeline\",\"entries\":[{\"kind\":\"message\"},"
           "{\"kind\":\"exchange\",\"port\":" + port + ",\"request\":\"800003\",\"requestLength\":3,"
           "\"reply\":[{\"hex\":\"c0000500\",\"us\":" + us + "}]}]}";
}

TEST(ReplayReaderTest, PortsAndTimesOutsideTheirRangesAreRefused)
{
    const struct
    {
        const char* port;
        const char* us;
        // With -1 the port is left to the file. Any other value is range-checked itself, with a
        // message that names no entry.
        int portOption;
        const char* error; // empty: loads
    } cases[] = {
        {"3", "632", -1, ""},
        {"9", "3600000000", -1, ""},
        {"0", "0", 0, ""},
        {"99", "632", -1, "entry 2 names port 99: ports are 0 to 9"},
        {"-1", "632", -1, "entry 2 names port -1: ports are 0 to 9"},
        {"3", "632", 99, "port 99 is no port: ports are 0 to 9"},
        {"3", "9e18", -1, "entry 2 has a read at 9000000000000000000 us: times are whole microseconds from 0 to 3600000000"},
        {"3", "3600000001", -1, "times are whole microseconds from 0 to 3600000000"},
        {"3", "-5", -1, "entry 2 has a read at -5 us"},
        {"3", "1.5", -1, "entry 2 has a read at 1.5 us"},
        {"3", "\"soon\"", -1, "entry 2 has a read at soon us"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("port ") + c.port + ", us " + c.us);
        Replay replay;
        QString error;
        const bool loaded = replay.LoadJson(Timeline(c.port, c.us), c.portOption, &error);
        // Each expected error is a substring of the message, so a row can quote just the part it
        // is about, as the one for 3600000001 does.
        if (*c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error;
        } else {
            ASSERT_TRUE(loaded) << error;
            // The message entry is not counted; only the exchange is.
            EXPECT_EQ(replay.Count(), 1u);
            // The same three bytes as the recorded request, so the answer has to match.
            const Replay::Answer a = replay.Next(QByteArray::fromHex("800003"));
            EXPECT_TRUE(a.matches);
            // An assertion, because the next line indexes the first read.
            ASSERT_EQ(a.reads.size(), 1u);
            // Compared as 64-bit numbers: the largest allowed time, 3600000000, does not fit a
            // signed 32-bit int.
            EXPECT_EQ(a.reads[0].first.count(), QByteArray(c.us).toLongLong());
        }
    }
}

TEST(ReplayReaderTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("timeline.json");
    {
        // The block closes the file and so flushes its buffered content before Load opens it by
        // path.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Timeline("3", "632"));
    }
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath("large.json");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that has to be refused.
        ASSERT_TRUE(f.resize(Replay::kMaxFileSize + 1)); // sparse
    }
    const struct
    {
        QString path;
        const char* error;
    } cases[] = {
        {good, ""},
        {fifo, "it is not a regular file"},        // would block on a plain open
        {QStringLiteral("/dev/zero"), "it is not a regular file"}, // would never end
        {dir.path(), "it is not a regular file"},
        {large, "more than 67108864 bytes"},
        {dir.filePath("absent.json"), "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Replay replay;
        QString error;
        const bool loaded = replay.Load(c.path, -1, &error);
        // An empty error text marks the path that must load, so the expected result is its
        // negation.
        EXPECT_EQ(loaded, !*c.error) << error;
        if (*c.error) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error;
        }
    }
}

}
