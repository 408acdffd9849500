// The control channel of the virtual module: command lines against a running
// simulator, and the calyx-sim program driven through stdin and stdout.
#include "link/UsbIdentity.h"
#include "sim/ControlChannel.h"
#include "sim/Simulator.h"
#include "support/SimRawPort.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using namespace std::chrono_literals;
using calyxsim::ExecuteControl;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::Bytes;
using testsupport::Request;
using testsupport::StatusOf;

// The command strings in the tests spell this number out, as in "fault 3", so the two must change
// together.
constexpr int kPort = 3;

bool LinkExists(const QString& path)
{
    // lstat looks at the link itself, so a link whose pseudo-terminal is gone still counts as
    // present. QFile::exists would follow it and miss a port left behind.
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Each test gets its own simulator with one Kite3g module and a raw host port opened on it. Tests
// change the module through ExecuteControl and see the effect in the bytes the host reads or in
// the simulator's own counters.
class SimControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + "/ttyACM%1");
        calyxsim::ModuleOptions o;
        o.port = kPort;
        o.model = calyxsim::Model::Kite3g;
        o.busyIntervalMs = 5;
        QString error;
        // The module is added before Start, and the host opens the port path after it. A failed
        // ASSERT here keeps the test body from running.
        ASSERT_TRUE(sim->AddModule(o, &error)) << error.toStdString();
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    }

    // Members are destroyed in reverse order, which closes the host first, then ends the
    // simulator, and removes the directory last.
    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    testsupport::SimRawPort host;
};

TEST_F(SimControlTest, MalformedLinesAreRefusedWithoutEffect)
{
    // Each line breaks one rule: an unknown word, a missing or surplus argument, a number out of
    // range, or a port without a module.
    const char* lines[] = {
        "bogus 3",
        "plug",
        "plug x",
        "unplug 3 4",
        "reg 3 40 1",  // register address above 3f
        "reg 3 1 100", // value above ff
        "reg 3 zz 1",
        "fault 3",
        "fault 3 nosuch",
        "fault 3 status fc",     // no command code
        "fault 3 status 1fc 97", // not a byte
        "fault 3 busy -1",
        "fault 3 unplug 0",
        "fault 3 reject 97 x",
        "protocol 3 300",
        "clear 9", // no module there
        "fault 9 reject 97",
        "input 3",             // no assignment
        "input 3 video",       // not key=value
        "input 3 nosuch=1",
        "input 3 format=1081i50",
        "input 9 video=off",
        "reboot 3 1",
        "reboot 9", // no module there
        "erase 3 x",
        "erase 9",
    };
    for (const char* line : lines) {
        const calyxsim::ControlResult r = ExecuteControl(*sim, QString::fromLatin1(line));
        EXPECT_FALSE(r.ok) << line;
        EXPECT_FALSE(r.quit) << line;
        EXPECT_TRUE(r.message.startsWith("error: ")) << line;
    }
    // A fault that had taken hold in spite of the error would show in this reply. After the 4
    // header bytes come 8 bytes of name; the explicit length keeps the final zero.
    EXPECT_EQ(host.Exchange(Request(0x97)).mid(4), QByteArray("KITE-3G\0", 8));
    // Blank lines and comments are accepted without an error, so a script of commands may hold
    // both.
    EXPECT_TRUE(ExecuteControl(*sim, "").message.isEmpty());
    EXPECT_TRUE(ExecuteControl(*sim, "  # a comment").ok);
}

// The line counters hold what crossed the line both ways: every request
// byte, every reply byte including the busy replies, and the busy replies.
TEST_F(SimControlTest, LineCountsHoldWhatCrossedTheLine)
{
    sim->ResetCounters(kPort);
    const QByteArray name = Request(0x97);
    const QByteArray status = Request(0x81);
    const QByteArray nameReply = host.Exchange(name);
    // 4 header bytes and the 8 bytes of the name.
    ASSERT_EQ(nameReply.size(), 12);
    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 busy 3 0x81").ok);
    int busy = 0;
    // Exchange reads past the busy replies, counts them in busy and returns the final reply, so
    // statusReply does not include their bytes.
    const QByteArray statusReply = host.Exchange(status, &busy);
    ASSERT_EQ(StatusOf(statusReply), 0);
    ASSERT_EQ(busy, 3);
    const int busyReply = 6; // header, busy status, two filler bytes

    const calyxsim::LineCounts line = sim->Line(kPort);
    EXPECT_EQ(line.bytesIn, uint64_t(name.size() + status.size()));
    // With a 9-byte status reply this is 12 + 9 + 3 * 6 = 39. Leaving out the busy replies would
    // give 21.
    EXPECT_EQ(line.bytesOut, uint64_t(nameReply.size() + statusReply.size() + 3 * busyReply));
    EXPECT_EQ(line.busyReplies, 3u);
    const QString counts = ExecuteControl(*sim, "counts 3").message;
    // The spaces around the field keep a shorter number from matching the start of a longer one,
    // such as 1 in 12.
    EXPECT_TRUE(counts.contains(QStringLiteral(" bytes-in=%1 ").arg(line.bytesIn))) << counts.toStdString();
    EXPECT_TRUE(counts.contains(QStringLiteral(" bytes-out=%1 ").arg(line.bytesOut))) << counts.toStdString();
    EXPECT_TRUE(counts.endsWith(" busy-replies=3")) << counts.toStdString();

    sim->ResetCounters(kPort);
    EXPECT_EQ(sim->Line(kPort).bytesIn, 0u);
    EXPECT_EQ(sim->Line(kPort).busyReplies, 0u);
}

TEST_F(SimControlTest, CommandsReachTheModule)
{
    // Address and value are read as hexadecimal with or without 0x: 0a is register 10, and 55 is
    // 0x55, not decimal 55.
    EXPECT_TRUE(ExecuteControl(*sim, "reg 3 0x0a 55").ok);
    EXPECT_EQ(sim->StatusRegisters(kPort).at(10), 0x55);
    EXPECT_TRUE(ExecuteControl(*sim, "input 3 format=720p50 video=off").ok);
    // The cast is needed because at() returns char: where char is signed, the stored 0x98 is
    // negative and would not equal the int 0x98.
    EXPECT_EQ(sim->StatusRegisters(kPort).at(10), static_cast<char>(0x98));
    EXPECT_EQ(sim->StatusRegisters(kPort).at(8), 0x00);

    // Status fc is given to the second 97 request, so the first still succeeds. In the reply, D7
    // is 97 + 40 and the length 4 counts the whole message, header included.
    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 status fc 97 2").ok);
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x97))), 0);
    EXPECT_EQ(host.Exchange(Request(0x97)), Bytes({0xD7, 0, 4, 0xFC}));

    // Two faults on different commands are in force together, and neither replaces the other.
    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 busy 3 0x81").ok);
    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 badlength 80 1 -1").ok);
    int busy = 0;
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x81), &busy)), 0);
    EXPECT_EQ(busy, 3);
    // The full reply is five bytes, and the fault lowers its length field from 5 to 4 without
    // dropping a byte. Reading five bytes directly shows the fifth, which lies beyond the stated
    // length.
    host.Write(Request(0x80));
    EXPECT_EQ(host.Read(5), Bytes({0xC0, 0, 4, 0, 1}));

    // Four data bytes are asked for, which would make a reply of 4 + 4 = 8; one short gives length
    // 7 with three data bytes.
    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 shortread 1").ok);
    ASSERT_EQ(StatusOf(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4)))), 0);
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(4))), Bytes({0xC9, 0, 7, 0, 0, 1, 0}));
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x8A))), 0);

    EXPECT_TRUE(ExecuteControl(*sim, "clear 3").ok);
    EXPECT_TRUE(ExecuteControl(*sim, "protocol 3 2").ok);
    // Starting from -1 shows that Exchange really wrote the 0, and so that clear left no busy
    // fault in force.
    busy = -1;
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x81), &busy)), 0);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 2}));

    const calyxsim::ControlResult counts = ExecuteControl(*sim, "counts 3");
    // Codes are printed in hexadecimal without a prefix. Both 97 requests count, including the one
    // answered with an error, and so do both 80 requests.
    EXPECT_TRUE(counts.message.contains(" 97=2")) << counts.message.toStdString();
    EXPECT_TRUE(counts.message.contains(" 80=2")) << counts.message.toStdString();

    EXPECT_TRUE(ExecuteControl(*sim, "fault 3 unplug 1 50").ok);
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(4)))), 0);
    // Written without waiting for a reply, because the port is expected to go away instead of
    // answering. The module was plugged once at the start, so a count of 2 means it left and came
    // back.
    host.Write(Request(0x88, Be16(4) + Bytes({1, 2, 3, 4})));
    EXPECT_TRUE(sim->WaitPlugCount(kPort, 2, 5s)) << "did not vanish and come back";

    EXPECT_TRUE(ExecuteControl(*sim, "unplug 3").ok);
    // Checked without waiting: plug and unplug have taken effect by the time ExecuteControl
    // returns.
    EXPECT_FALSE(LinkExists(sim->PortPath(kPort)));
    EXPECT_TRUE(ExecuteControl(*sim, "plug 3").ok);
    EXPECT_TRUE(LinkExists(sim->PortPath(kPort)));
    // The command just raises the flag in its result; ending the program is left to whoever called
    // ExecuteControl.
    EXPECT_TRUE(ExecuteControl(*sim, "quit").quit);
}

TEST_F(SimControlTest, TrickleAndSilenceAreSwitchedOnAndLifted)
{
    // The first number is required and must be above zero; the command code after it is optional
    // but must be hexadecimal.
    for (const char* bad : {"fault 3 trickle", "fault 3 trickle 0", "fault 3 trickle x", "fault 3 trickle 10 zz"})
        EXPECT_FALSE(ExecuteControl(*sim, bad).ok) << bad;
    // A trickling line still carries the whole reply.
    ASSERT_TRUE(ExecuteControl(*sim, "fault 3 trickle 10 80").ok);
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 1}));
    ASSERT_TRUE(ExecuteControl(*sim, "clear 3").ok);

    // A silence lasts until it is lifted.
    ASSERT_TRUE(ExecuteControl(*sim, "fault 3 silence").ok);
    // The exchange above was already counted, so the waits below are relative to this value.
    const uint64_t before = sim->RequestCount(kPort, 0x80);
    host.Write(Request(0x80));
    // Nothing comes back to wait for, so the request count shows when the module has taken each
    // request. Lifting the silence before both were taken could let one of them be answered.
    ASSERT_TRUE(sim->WaitRequestCount(kPort, 0x80, before + 1, 5s));
    host.Write(Request(0x80));
    ASSERT_TRUE(sim->WaitRequestCount(kPort, 0x80, before + 2, 5s));
    ASSERT_TRUE(ExecuteControl(*sim, "clear 3").ok);
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 1})) << "the silenced requests got no reply";
}

TEST_F(SimControlTest, LiftingABusyFaultEndsItsBusyReplies)
{
    // Ten thousand busy replies 0 ms apart would take seconds on a real line;
    // lifting the fault leaves at most the one going out.
    ASSERT_TRUE(sim->UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.throttle = true; }));
    ASSERT_TRUE(ExecuteControl(*sim, "fault 3 busy 10000 81").ok);
    host.Write(Request(0x81));
    // Reading one whole busy reply proves that the run has begun before the fault is lifted;
    // status 2 marks it as busy.
    const QByteArray first = host.Read(6);
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(StatusOf(first), 2);
    ASSERT_TRUE(ExecuteControl(*sim, "clear 3").ok);
    // What follows the busy replies still queued is the real reply.
    QByteArray rest;
    // The bytes c1 00 09 open the real reply: code 81 + 40 and a length of 9, where a busy reply
    // is 6 long. Reading byte by byte finds them at any offset. The loop also ends after 20000
    // bytes or when a read comes back empty, so a missing reply cannot hang the test.
    for (int i = 0; i < 20000 && !rest.endsWith(QByteArray::fromHex("c10009")); ++i) {
        const QByteArray chunk = host.Read(1);
        if (chunk.isEmpty())
            break;
        rest += chunk;
    }
    EXPECT_TRUE(rest.endsWith(QByteArray::fromHex("c10009")));
    // (60000 bytes of busy replies were queued: seconds of line time.)
    EXPECT_LT(rest.size(), 6 * 2000) << "busy replies went on after the fault was lifted";
}

#ifdef CALYX_SIM_PROGRAM

// Reads lines from the program until one starts with prefix (or the deadline).
QString WaitForLine(QProcess& p, const QString& prefix, std::chrono::milliseconds deadline = 10s)
{
    // Lines without the prefix are read and dropped, so calls have to follow the order in which
    // the program prints. The prefix must start the line, hence "plugged " does not match
    // "unplugged ". An empty result means the deadline passed.
    QString found;
    testsupport::WaitFor(
        [&] {
            // Stops at the first match and leaves later lines buffered for the next call.
            while (found.isEmpty() && p.canReadLine()) {
                const QString line = QString::fromLocal8Bit(p.readLine()).trimmed();
                if (line.startsWith(prefix))
                    found = line;
            }
            // No event loop runs in these tests, so this call is what brings new output in from
            // the program. The short wait lets the deadline be checked again.
            if (found.isEmpty())
                p.waitForReadyRead(20);
            return !found.isEmpty();
        },
        deadline);
    return found;
}

TEST(SimProgramTest, PlaysModulesUntilQuit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pattern = dir.path() + "/ttyACM%1";
    QProcess p;
    p.setProgram(QStringLiteral(CALYX_SIM_PROGRAM));
    // Options that follow a --port belong to that module, up to the next --port; --ports and
    // --reboot-delay stand before the first.
    p.setArguments({"--ports", pattern, "--reboot-delay", "50", "--port", "4", "--model", "moth2", "--serial", "MO000077",
                    "--port", "5", "--model", "blank", "--state", dir.path() + "/blank.json"});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // The two modules may be announced in either order, so either port is accepted first. Once the
    // second line is in, both ports can be opened.
    const QString first = WaitForLine(p, "plugged ");
    const QString second = WaitForLine(p, "plugged ");
    ASSERT_FALSE(second.isEmpty()) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(first.startsWith("plugged 4 /dev/") || first.startsWith("plugged 5 /dev/")) << first.toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/blank.json"));

    testsupport::SimRawPort moth;
    ASSERT_TRUE(moth.Open(dir.path() + "/ttyACM4"));
    // The serial is eight characters after the 4-byte header, with no zero at the end, unlike the
    // model name.
    EXPECT_EQ(moth.Exchange(Request(0x9B)).mid(4), QByteArray("MO000077"));
    EXPECT_EQ(moth.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 3, 0, 1}));
    testsupport::SimRawPort blank;
    ASSERT_TRUE(blank.Open(dir.path() + "/ttyACM5"));
    // A blank module gives the same length and status as the Moth2 above but differs in the last
    // three bytes.
    EXPECT_EQ(blank.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 255, 255, 0}));

    p.write("input 4 format=720p50\n");
    // Waiting for the confirmation makes sure the input has changed before the register is read on
    // the other channel. On this model 720p50 shows as 18 in register 13, on the Kite3g as 98 in
    // register 10.
    EXPECT_EQ(WaitForLine(p, "ok input"), "ok input 4 format=720p50");
    EXPECT_EQ(moth.Exchange(Request(0x9E, Bytes({1, 0}) + Be32(13) + Bytes({1}))).mid(5), Bytes({0x18}));

    // A reboot is reported and the port comes back.
    EXPECT_EQ(moth.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    // The three lines are awaited in the order the program prints them; asking for "plugged "
    // first would throw the other two away.
    EXPECT_EQ(WaitForLine(p, "reboot "), "reboot 4");
    EXPECT_EQ(WaitForLine(p, "unplugged "), "unplugged 4");
    EXPECT_TRUE(WaitForLine(p, "plugged ").startsWith("plugged 4 "));

    p.write("unplug 5\n");
    EXPECT_EQ(WaitForLine(p, "unplugged "), "unplugged 5");
    // The link has to be gone by the time the line is printed, so there is no wait here.
    EXPECT_FALSE(LinkExists(dir.path() + "/ttyACM5"));
    p.write("fault 4 nosuch\n");
    // Errors arrive on standard output like the confirmations, and a bad command does not end the
    // program: quit below is still obeyed.
    EXPECT_TRUE(WaitForLine(p, "error").startsWith("error: bad fault"));

    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Port 4 was still plugged at quit, so its link goes away only if the program removes it on
    // the way out.
    EXPECT_FALSE(LinkExists(dir.path() + "/ttyACM4")) << "port left behind";
}

TEST(SimProgramTest, EndsWhenStdinCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.start(QStringLiteral(CALYX_SIM_PROGRAM), {"--ports", dir.path() + "/ttyACM%1", "--port", "1", "--model", "kite3d",
                                                "--port", "2", "--model", "kite3g", "--input", "format=720p50,video=on"});
    ASSERT_FALSE(WaitForLine(p, "plugged 1 ").isEmpty());
    testsupport::SimRawPort kite;
    // Only the line for port 1 was awaited, so port 2 may not exist yet and opening it is retried.
    ASSERT_TRUE(testsupport::WaitFor([&] { return kite.Open(dir.path() + "/ttyACM2"); }));
    // The --input option leaves the same value in register 10 as the input command does at run
    // time.
    EXPECT_EQ(kite.Exchange(Request(0x9E, Bytes({1, 0}) + Be32(10) + Bytes({1}))).mid(5), Bytes({0x98}));
    // Closing the channel gives the program end of file on its standard input, which must end it
    // as quit does: exit code 0 and links removed.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(LinkExists(dir.path() + "/ttyACM1"));
}

// With CALYX_SYSFS the program publishes each module's USB identity;
// "erase" and "reboot" bring a module back in safe boot, here presenting no
// serial string; at the end nothing is left.
TEST(SimProgramTest, PublishesUsbIdentityWhereCalyxSysfsSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/sys";
    // Set before the program starts, because a child process takes over the environment as it is
    // at that moment. The previous value comes back when the object goes out of scope.
    const testsupport::ScopedVariable sysfs("CALYX_SYSFS", root);
    QProcess p;
    p.start(QStringLiteral(CALYX_SIM_PROGRAM), {"--ports", dir.path() + "/ttyACM%1", "--reboot-delay", "50", "--port", "3",
                                                "--model", "kite3g", "--serial", "KG000003", "--safeboot-usb-serial", "none"});
    ASSERT_FALSE(WaitForLine(p, "plugged 3 ").isEmpty()) << p.readAllStandardError().toStdString();
    const QString port = dir.path() + "/ttyACM3";
    // Worked out after the "plugged" line, since canonicalFilePath gives an empty string for a
    // path that does not exist yet. It also resolves links in the temporary directory's own path,
    // which would otherwise spoil the comparison.
    const QString device = QFileInfo(root).canonicalFilePath() + "/devices/platform/calyx-sim/usb1/1-3";
    // Kept whole, so that the check after the erase compares path, vendor, product and serial at
    // once.
    const UsbIdentity application = UsbIdentityOf(port);
    EXPECT_EQ(application.path, device);
    EXPECT_EQ(application.vendor, "f055");
    EXPECT_EQ(application.product, "c41a");
    EXPECT_EQ(application.serial, "KG000003");

    p.write("erase 3\n");
    // The answer is awaited first, so the unchanged identity is read after the erase and not
    // before it.
    EXPECT_EQ(WaitForLine(p, "ok erase"), "ok erase 3");
    EXPECT_EQ(UsbIdentityOf(port), application) << "an erase alone does not restart the module";
    p.write("reboot 3\n");
    EXPECT_EQ(WaitForLine(p, "reboot "), "reboot 3");
    EXPECT_EQ(WaitForLine(p, "unplugged "), "unplugged 3");
    ASSERT_TRUE(WaitForLine(p, "plugged ").startsWith("plugged 3 "));
    // The device path stays the same while the product changes from c41a to c41b, and the serial
    // is empty because of --safeboot-usb-serial none. A module is therefore still found by its
    // path when its serial is missing.
    const UsbIdentity safeBoot = UsbIdentityOf(port);
    EXPECT_EQ(safeBoot.path, device);
    EXPECT_EQ(safeBoot.product, "c41b");
    EXPECT_EQ(safeBoot.serial, "");
    testsupport::SimRawPort host;
    ASSERT_TRUE(host.Open(port));
    // The same status reply as that of a blank module: the erased Kite3g no longer reports its
    // model.
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 255, 255, 0}));

    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // Both sides have to be cleared, the entries under class/tty and the device directory they
    // describe.
    EXPECT_TRUE(QDir(root + "/class/tty").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(device));
}

TEST(SimProgramTest, RefusesBadCommandLines)
{
    // Each row has one thing wrong with it. The --ports row gives a path without %1, so there is
    // no place for the port number.
    const QStringList bad[] = {
        {},
        {"--port", "1"},                                   // no model
        {"--port", "1", "--model", "kite9"},               // unknown model
        {"--port", "1", "--model", "kite3g", "--chunk", "0"},
        {"--state", "x.json", "--port", "1", "--model", "kite3g"}, // state before a port
        {"--ports", "/tmp/noport", "--port", "1", "--model", "kite3g"},
        {"--input", "video=off", "--port", "1", "--model", "kite3g"}, // input before a port
        {"--port", "1", "--model", "kite3g", "--safeboot-usb-serial", "maybe"},
    };
    for (const QStringList& args : bad) {
        QProcess p;
        p.start(QStringLiteral(CALYX_SIM_PROGRAM), args);
        // The program has to end by itself; one that accepted the arguments would go on playing
        // its modules and run into this limit.
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
        // Exit code 2 sets a refused command line apart from a normal end, which gives 0.
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
}

#endif

}
