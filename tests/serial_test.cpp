// The POSIX serial link on real pseudo-terminals.
#include "link/CPosixSerialIF.h"
#include "support/PtyPair.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{

// Opening a port by number fills the pattern, and the reason for a refusal stays readable through
// LastOpenError until the next attempt.
TEST(PosixSerial, MissingPortIsRefusedWithItsReason)
{
    // The pair provides port 3 alone, so port 0 of the same pattern has no device node and fails
    // with ENOENT. The port count is still 10, because it does not depend on which devices exist.
    PtyPair pty(3);
    ASSERT_TRUE(pty.IsValid());
    CPosixSerialIF serial(pty.Pattern());
    EXPECT_EQ(serial.GetPortCount(), 10);
    EXPECT_FALSE(serial.Open(0));
    EXPECT_EQ(serial.LastOpenError(), ENOENT);
    EXPECT_FALSE(serial.IsOpen());
    // A successful open sets the stored error back to 0, so LastOpenError describes the latest
    // attempt and not the last failure.
    EXPECT_TRUE(serial.Open(3));
    EXPECT_EQ(serial.LastOpenError(), 0);
    EXPECT_EQ(serial.OpenPortNumber(), 3);
}

TEST(PosixSerial, OpeningAnotherPortReleasesTheFirstEvenWhenItFails)
{
    PtyPair pty(3);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(3));
    // Port 5 does not exist. The failing Open must still let go of port 3, and since a port is
    // exclusive, the second object can open it only if that happened.
    EXPECT_FALSE(serial.Open(5));
    EXPECT_FALSE(serial.IsOpen());
    CPosixSerialIF other(pty.Pattern());
    EXPECT_TRUE(other.Open(3)) << "first port still held";
}

TEST(PosixSerial, PortIsExclusive)
{
    PtyPair pty(3);
    CPosixSerialIF first(pty.Pattern());
    CPosixSerialIF second(pty.Pattern());
    ASSERT_TRUE(first.Open(3));
    EXPECT_FALSE(second.Open(3));
    EXPECT_EQ(second.LastOpenError(), EBUSY);
    EXPECT_TRUE(first.Close());
    // Close tells whether there was an open port to close, so the second call returns false.
    EXPECT_FALSE(first.Close());
    EXPECT_TRUE(second.Open(3));
}

TEST(PosixSerial, NonTtyIsRefused)
{
    QTemporaryDir dir;
    // A regular file exists and can be opened, so the refusal has to come from the terminal check:
    // ENOTTY, not ENOENT.
    QFile file(dir.path() + "/ttyACM1");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CPosixSerialIF serial(dir.path() + "/ttyACM%1");
    EXPECT_FALSE(serial.Open(1));
    EXPECT_EQ(serial.LastOpenError(), ENOTTY);
}

TEST(PosixSerial, BytesMoveBothWays)
{
    PtyPair pty(2);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(2));
    // The length is passed explicitly because the payload holds a zero byte, where a C string
    // would end after one byte.
    serial.Write("\x80\x00\x03", 3);
    EXPECT_EQ(pty.Receive(3), QByteArray("\x80\x00\x03", 3));

    // Bytes that arrive in pieces with short gaps make one read: the first
    // piece waits on the line, the second follows once the read has taken it.
    pty.Send("ab");
    ASSERT_TRUE(testsupport::WaitFor([&] { return pty.PendingForHost() == 2; }));
    std::thread module([&] {
        testsupport::WaitFor([&] { return pty.PendingForHost() == 0; });
        pty.Send("cd");
    });
    // Room for exactly the two pieces, 2 + 2 bytes: a Read that returned at the first gap would
    // give 2.
    char buffer[4] = {};
    EXPECT_EQ(serial.Read(buffer, 4), 4);
    // Join before the thread object goes out of scope, since destroying a joinable std::thread
    // ends the program. The read above is checked with EXPECT so that a failure does not return
    // before this line.
    module.join();
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
}

TEST(PosixSerial, TotalTimeoutGrowsWithTheByteCount)
{
    // A 4-byte read may wait 500 + 4 * 500 ms for its first byte: a module
    // that answers after 1.5 s is still heard.
    PtyPair pty(2);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(2));
    // The delay of 1500 ms lies below the 2500 ms allowed for four bytes but above the 1000 ms the
    // same formula gives for one, so a time-out that ignored the count would miss the answer.
    std::thread module([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        pty.Send(QByteArray("\xC0\x00\x05\x00", 4));
    });
    char header[4] = {};
    EXPECT_EQ(serial.Read(header, 4), 4);
    module.join();
    EXPECT_EQ(QByteArray(header, 4), QByteArray("\xC0\x00\x05\x00", 4));
}

TEST(PosixSerial, ReadReturnsWhatArrivedWhenTheLineFallsSilent)
{
    PtyPair pty(2);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(2));
    pty.Send("xy");
    char buffer[8] = {};
    // Eight bytes are asked for and two were sent; the short count 2 is a result, not an error,
    // and callers must compare it with what they wanted.
    EXPECT_EQ(serial.Read(buffer, 8), 2);
}

TEST(PosixSerial, PurgeDrainsStaleInput)
{
    PtyPair pty(2);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(2));
    pty.Send(QByteArray(3000, 'z'));
    // The pty hands bytes over asynchronously: wait until all are waiting.
    ASSERT_TRUE(testsupport::WaitFor([&] { return pty.PendingForHost() == 3000; }));
    serial.Purge();
    pty.Send("k");
    // Stale bytes are 'z' and the fresh one is 'k', so a single byte left by Purge would show up
    // in c.
    char c = 0;
    EXPECT_EQ(serial.Read(&c, 1), 1);
    EXPECT_EQ(c, 'k');
}

TEST(PosixSerial, ClosedLinkIsHarmless)
{
    // No port is opened in this test, so Read has to give 0, Close false, and Write and Purge
    // merely have to return.
    CPosixSerialIF serial("/nonexistent/ttyACM%1");
    char c;
    EXPECT_EQ(serial.Read(&c, 1), 0);
    serial.Write("x", 1);
    serial.Purge();
    EXPECT_FALSE(serial.Close());
}

TEST(PosixSerial, VanishedDeviceEndsReadsAtOnce)
{
    PtyPair pty(4);
    CPosixSerialIF serial(pty.Pattern());
    ASSERT_TRUE(serial.Open(4));
    pty.Vanish();
    char buffer[4];
    // The clock covers Read, Write and Purge together, so none of the three may wait on the
    // vanished device.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(serial.Read(buffer, 4), 0);
    serial.Write("abc", 3);
    serial.Purge();
    // A hang-up must not cost the full read time-out (2.5 s here).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

}
