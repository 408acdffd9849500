// Several virtual modules in one simulator as a fleet meets them: a module
// that comes back from its reboot on another port, two modules that trade
// ports across their reboots, and a module whose FPGA write fails at one
// chunk while its neighbour updates. The host side is the protocol over the
// serial link, as the program uses it.
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "sim/ControlChannel.h"
#include "sim/Simulator.h"
#include "support/SimRawPort.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using namespace std::chrono_literals;
using calyxsim::ExecuteControl;
using calyxsim::Fault;
using P = CModuleProtocol;
namespace ImageKey = calyxsim::ImageKey;

// The progress receiver the protocol needs; it just keeps the latest value and shows nothing.
struct NoProgress : CProgressIF
{
    void SetProgress(float f) override { last = f; }
    float GetProgress() const override { return last; }
    float last = 0;
};

// Uses lstat, which looks at the link itself. A port name whose target is already gone still
// counts as existing, where a check that follows links would miss it.
bool LinkExists(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Repeatable test data that differs by seed. The term i >> 8 keeps the pattern from repeating
// every 256 bytes: with seed 1, byte 0 is 5 but byte 256 is 6, so a chunk stored at the wrong
// place shows up in the comparison.
std::string Image(size_t size, int seed)
{
    std::string image(size, '\0');
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 13 + seed * 5 + (i >> 8)) & 0xFF);
    return image;
}

// One host connection to a port, as a session of the program holds it.
struct Host
{
    explicit Host(const QString& pattern) : serial(pattern), protocol(&serial, &progress) {}
    bool Open(int port) { return serial.Open(port); }

    // The order of these members matters: protocol receives pointers to serial and progress, so it
    // is built after them and destroyed before them.
    CPosixSerialIF serial;
    NoProgress progress;
    P protocol;
};

class SimFleetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A fresh simulator (each case of a table starts from one).
    void NewSim()
    {
        // The old simulator goes first, so that it cannot add a late event to the list after it
        // has been cleared.
        sim.reset();
        events.clear();
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + "/ttyACM%1");
        // The lock is shared with SawEvent, which reads the list while the simulator may be
        // reporting.
        sim->SetEventHandler([this](const QString& line) {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.append(line);
        });
    }

    // With reappearOn at -1 no other port is set for the return. Small chunks and short busy
    // phases keep transfers quick, and the tests compute their chunk numbers from the 64 bytes. To
    // be called after NewSim and before Start. A failed assertion here leaves only this helper,
    // not the calling test.
    void Add(int port, const QString& serial, int reappearOn = -1, int rebootDelayMs = 100)
    {
        calyxsim::ModuleOptions o;
        o.port = port;
        o.model = calyxsim::Model::Kite3g;
        o.serial = serial;
        o.reappearOn = reappearOn;
        o.rebootDelayMs = rebootDelayMs;
        o.chunkSize = 64;
        o.eraseBusyCount = 1;
        o.endBusyCount = 1;
        o.busyIntervalMs = 5;
        QString error;
        ASSERT_TRUE(sim->AddModule(o, &error)) << error.toStdString();
    }

    void Start()
    {
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    }

    // The serial number the module on `port` reports; empty when the port
    // does not open or does not answer.
    QString SerialOn(int port)
    {
        Host host(sim->Pattern());
        QString serial;
        if (!host.Open(port) || host.protocol.GetSerialNumber(serial) != 0)
            return QString();
        return serial;
    }

    // The protocol's result, where 0 means success; a port that does not open gives 1, so callers
    // need only one comparison.
    int Reboot(int port)
    {
        Host host(sim->Pattern());
        return host.Open(port) ? host.protocol.RebootModule() : 1;
    }

    // Waits for a line that matches in full. Lines are not used up: one reported earlier in the
    // same simulator satisfies the call at once. The lock is taken anew for each look, so the
    // handler can add lines in between.
    bool SawEvent(const QString& line)
    {
        return testsupport::WaitFor([&] {
            std::lock_guard<std::mutex> lock(eventsMutex);
            return events.contains(line);
        });
    }

    QTemporaryDir dir;
    std::mutex eventsMutex;
    QStringList events;
    // Last, so that it stops (and stops reporting events) first.
    std::unique_ptr<calyxsim::Simulator> sim;
};

TEST_F(SimFleetTest, ModuleComesBackOnItsReappearancePortWithItsSerial)
{
    // Both ways of setting the new port must lead to the same result: the option given before the
    // start and the command sent to the running simulator.
    for (const bool byControlLine : {false, true}) {
        SCOPED_TRACE(byControlLine ? "set by the control line" : "set at start");
        NewSim();
        Add(3, "KG000031", byControlLine ? -1 : 7);
        Start();
        if (byControlLine) {
            ASSERT_TRUE(ExecuteControl(*sim, "reappear 3 7").ok);
        }

        ASSERT_EQ(Reboot(3), 0);
        ASSERT_TRUE(sim->WaitPlugged(7, 10s)) << "did not come back on port 7";
        EXPECT_TRUE(SawEvent("moved 3 to 7"));
        EXPECT_FALSE(sim->IsPlugged(3));
        EXPECT_FALSE(LinkExists(sim->PortPath(3))) << "old port name left behind";
        EXPECT_EQ(SerialOn(7), "KG000031");
        EXPECT_FALSE(ExecuteControl(*sim, "unplug 3").ok) << "no module is on port 3 any more";

        // It stays on its new port across the next reboot.
        const int plugs = sim->PlugCount(7);
        // Port 7 is already plugged before this reboot, so waiting for IsPlugged could succeed too
        // early. The count taken beforehand shows that the module really left and returned.
        ASSERT_EQ(Reboot(7), 0);
        ASSERT_TRUE(sim->WaitPlugCount(7, plugs + 1, 10s));
        EXPECT_EQ(SerialOn(7), "KG000031");
    }
}

// Each module is to return on the port the other one holds at the start, so neither can finish its
// move until the other has left.
TEST_F(SimFleetTest, TwoModulesSwapPortsAcrossTheirReboots)
{
    struct Case
    {
        const char* what;
        bool firstWaitsForSecond; // the first is due back while the second still holds the port
    };
    const Case cases[] = {{"both reboot at once", false}, {"the first is due back before the second leaves", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSim();
        // The 300 ms delay leaves time for the second reboot in the first case. In the second case
        // the test lets it run out, so the first module finds port 4 still taken.
        Add(3, "KG000003", 4, 300);
        Add(4, "KG000004", 3, 300);
        Start();
        const int plugs3 = sim->PlugCount(3);
        const int plugs4 = sim->PlugCount(4);

        ASSERT_EQ(Reboot(3), 0);
        if (c.firstWaitsForSecond) {
            // This event proves that the first module's delay is over while port 4 is occupied.
            // Only then is the second rebooted, which makes the order certain without a fixed
            // sleep.
            ASSERT_TRUE(SawEvent("waiting 3 for port 4"));
            EXPECT_EQ(SerialOn(4), "KG000004") << "the waiting module took the port too early";
        }
        ASSERT_EQ(Reboot(4), 0);

        ASSERT_TRUE(SawEvent("moved 3 to 4"));
        ASSERT_TRUE(SawEvent("moved 4 to 3"));
        // Both ports are polled together, since the serial numbers can be read only once each
        // module is plugged in again.
        ASSERT_TRUE(testsupport::WaitFor([&] { return sim->IsPlugged(3) && sim->IsPlugged(4); }));
        EXPECT_EQ(SerialOn(3), "KG000004");
        EXPECT_EQ(SerialOn(4), "KG000003");
        // The plug count travels with the module, not the port: port 3 now shows the earlier count
        // of the module from port 4, plus one for its return.
        EXPECT_EQ(sim->PlugCount(3), plugs4 + 1);
        EXPECT_EQ(sim->PlugCount(4), plugs3 + 1);
        EXPECT_NE(sim->PtyPath(3), sim->PtyPath(4));
        // Each port name must lead to the terminal of the module now behind it, not to the one it
        // had before the swap.
        EXPECT_EQ(QFile::symLinkTarget(sim->PortPath(3)), sim->PtyPath(3));
        EXPECT_EQ(QFile::symLinkTarget(sim->PortPath(4)), sim->PtyPath(4));
    }
}

TEST_F(SimFleetTest, FailingFpgaChunkFailsOneModuleWhileItsNeighbourUpdates)
{
    struct Case
    {
        const char* control;
        int result;
    };
    // Without a status the fault answers FA; a given status is read as hexadecimal, with or
    // without 0x.
    const Case cases[] = {
        {"fault 3 fpgachunk 4", P::kModuleErrorFA},
        {"fault 3 fpgachunk 4 f9", P::kModuleErrorF9},
        {"fault 3 fpgachunk 4 0xf8", P::kModuleErrorF8},
    };
    // 581 bytes, which makes nine full chunks of 64 and a last one of 5. Chunk 4 thus fails in the
    // middle of the transfer, with 3 chunks or 192 bytes already stored.
    const std::string image = Image(64 * 9 + 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        NewSim();
        Add(3, "KG000003");
        Add(4, "KG000004");
        Start();
        ASSERT_TRUE(ExecuteControl(*sim, c.control).ok);

        Host failing(sim->Pattern());
        Host healthy(sim->Pattern());
        ASSERT_TRUE(failing.Open(3));
        ASSERT_TRUE(healthy.Open(4));
        // Both results start as failures, so a transfer that never set its result cannot pass for
        // a success.
        int failingResult = 1;
        int healthyResult = 1;
        // The neighbour updates on its own thread so that the two transfers can overlap. Each side
        // reads from its own stream, because a stream has a single read position.
        std::thread other([&] {
            std::istringstream stream(image);
            healthyResult = healthy.protocol.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size()));
        });
        {
            std::istringstream stream(image);
            failingResult = failing.protocol.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size()));
        }
        // Joined before any check: the result may be read only after the thread has ended, and a
        // failed assertion that left the test with the thread still joinable would terminate the
        // program.
        other.join();

        EXPECT_EQ(failingResult, c.result);
        EXPECT_EQ(sim->RequestCount(3, 0x8A), 0u) << "end of transfer after the failed chunk";
        const auto broken = sim->Image(3, ImageKey::Fpga(0));
        ASSERT_TRUE(broken.has_value());
        // The failed image stays visible but incomplete, with just the chunks before the fault;
        // the failing chunk itself is not stored.
        EXPECT_FALSE(broken->complete);
        EXPECT_EQ(broken->chunks, 3);
        EXPECT_EQ(broken->data, QByteArray::fromStdString(image.substr(0, 64 * 3)));

        EXPECT_EQ(healthyResult, 0);
        const auto written = sim->Image(4, ImageKey::Fpga(0));
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(written->complete);
        EXPECT_EQ(written->data, QByteArray::fromStdString(image));

        // The line is clean, and the fault stays for the next image.
        unsigned char version = 0;
        EXPECT_EQ(failing.protocol.GetProtocolVersion(version), 0);
        std::istringstream again(image);
        EXPECT_EQ(failing.protocol.UpdateFpga(2, 0, 0, again, static_cast<unsigned>(image.size())), c.result);
    }
}

TEST_F(SimFleetTest, ChunkFaultForOneTransferOnlyAndControlLinesChecked)
{
    NewSim();
    Add(3, "KG000003");
    Start();
    const char* bad[] = {
        "fault 3 fpgachunk",          // no chunk
        "fault 3 fpgachunk 0",        // chunks count from 1
        "fault 3 fpgachunk 2 zz",     // status not hexadecimal
        "fault 3 fpgachunk 2 fa 1 9", // too many words
        "reappear 3",                 // no port
        "reappear 3 x",
        "reappear 9 3", // no module on port 9
    };
    for (const char* line : bad)
        EXPECT_FALSE(ExecuteControl(*sim, line).ok) << line;

    // The last word limits the fault to one transfer. The image below has three chunks, so chunk 2
    // is reached both times: the first update fails with F8 and the second goes through.
    ASSERT_TRUE(ExecuteControl(*sim, "fault 3 fpgachunk 2 f8 1").ok);
    Host host(sim->Pattern());
    ASSERT_TRUE(host.Open(3));
    const std::string image = Image(64 * 3, 2);
    std::istringstream first(image);
    EXPECT_EQ(host.protocol.UpdateFpga(2, 0, 0, first, static_cast<unsigned>(image.size())), P::kModuleErrorF8);
    std::istringstream second(image);
    EXPECT_EQ(host.protocol.UpdateFpga(2, 0, 0, second, static_cast<unsigned>(image.size())), 0);
    // Other transfers never meet the fault.
    ASSERT_TRUE(ExecuteControl(*sim, "fault 3 fpgachunk 1").ok);
    const unsigned char word[4] = {1, 2, 3, 4};
    // A fault on chunk 1 would hit the very first chunk of an FPGA image, yet a block write
    // succeeds while it is set.
    EXPECT_EQ(host.protocol.WriteBlock(0, 0, word, 4), 0);
}

#ifdef CALYX_SIM_PROGRAM

// Returns the first line with that prefix, or an empty string at the deadline. Lines read before
// it are dropped, so a later call cannot find them; lines after it stay for the next call.
QString WaitForLine(QProcess& p, const QString& prefix, std::chrono::milliseconds deadline = 10s)
{
    QString found;
    testsupport::WaitFor(
        [&] {
            while (found.isEmpty() && p.canReadLine()) {
                const QString line = QString::fromLocal8Bit(p.readLine()).trimmed();
                if (line.startsWith(prefix))
                    found = line;
            }
            // No event loop runs in this test, so the program's output arrives only while the
            // process object is being waited on. The short 20 ms wait lets the deadline be checked
            // regularly.
            if (found.isEmpty())
                p.waitForReadyRead(20);
            return !found.isEmpty();
        },
        deadline);
    return found;
}

// Reads lines from the program until every one of `lines` has come, in any order.
bool WaitForLines(QProcess& p, QStringList lines, std::chrono::milliseconds deadline = 10s)
{
    // Works on its own copy of the list and strikes out each line as it comes. Only whole lines
    // match, and other output read meanwhile is lost to later calls.
    return testsupport::WaitFor(
        [&] {
            while (!lines.isEmpty() && p.canReadLine())
                lines.removeAll(QString::fromLocal8Bit(p.readLine()).trimmed());
            if (!lines.isEmpty())
                p.waitForReadyRead(20);
            return lines.isEmpty();
        },
        deadline);
}

TEST(SimFleetProgramTest, OptionsSwapPortsAndFailAChunk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pattern = dir.path() + "/ttyACM%1";
    QProcess p;
    // Options that follow a --port belong to that module: port 1 returns on 2 and fails its second
    // chunk with F9, while port 2 returns on 1.
    p.start(QStringLiteral(CALYX_SIM_PROGRAM),
            {"--ports", pattern, "--reboot-delay", "200", "--port", "1", "--model", "kite3g", "--serial", "KG000001",
             "--reappear-on", "2", "--fail-fpga-chunk", "2:f9", "--port", "2", "--model", "kite3g", "--serial",
             "KG000002", "--reappear-on", "1"});
    ASSERT_TRUE(p.waitForStarted());
    // The space after the number keeps a port such as 20 from matching.
    ASSERT_FALSE(WaitForLine(p, "plugged 2 ").isEmpty()) << p.readAllStandardError().toStdString();

    using testsupport::Be16;
    using testsupport::Be32;
    using testsupport::Bytes;
    using testsupport::Request;
    testsupport::SimRawPort one;
    ASSERT_TRUE(testsupport::WaitFor([&] { return one.Open(dir.path() + "/ttyACM1"); }));
    // Announces 8 bytes, sent below as two chunks of 4, so that the second is the one set to fail.
    // In the replies the fourth byte is the status: 0 for the first chunk, F9 for the second.
    ASSERT_EQ(testsupport::StatusOf(one.Exchange(Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(8)))), 0);
    EXPECT_EQ(one.Exchange(Request(0x88, Be16(4) + Bytes({1, 2, 3, 4}))), Bytes({0xC8, 0, 4, 0}));
    EXPECT_EQ(one.Exchange(Request(0x88, Be16(4) + Bytes({5, 6, 7, 8}))), Bytes({0xC8, 0, 4, 0xF9}));
    EXPECT_FALSE(WaitForLine(p, "fail 1 fpga:0 chunk 2 status f9").isEmpty());

    EXPECT_EQ(one.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    testsupport::SimRawPort two;
    ASSERT_TRUE(two.Open(dir.path() + "/ttyACM2"));
    EXPECT_EQ(two.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    // The two moves may be reported in either order, so they are awaited together. Waiting for one
    // after the other could drop the line still needed.
    EXPECT_TRUE(WaitForLines(p, {"moved 1 to 2", "moved 2 to 1"}));

    // New connections for the modules after the swap; each port name is tried until it opens, as
    // it now leads to the other module.
    testsupport::SimRawPort back1;
    testsupport::SimRawPort back2;
    ASSERT_TRUE(testsupport::WaitFor([&] { return back1.Open(dir.path() + "/ttyACM1"); }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return back2.Open(dir.path() + "/ttyACM2"); }));
    // The serial number starts after the first four bytes of the reply.
    EXPECT_EQ(back1.Exchange(Request(0x9B)).mid(4), QByteArray("KG000002"));
    EXPECT_EQ(back2.Exchange(Request(0x9B)).mid(4), QByteArray("KG000001"));

    p.write("quit\n");
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}

// Each set of options must make the program end by itself with exit code 2. If it accepted them
// and kept running, the wait for its end would run out and fail the test.
TEST(SimFleetProgramTest, RefusesBadFleetOptions)
{
    const QStringList bad[] = {
        {"--reappear-on", "2", "--port", "1", "--model", "kite3g"}, // before a port
        {"--port", "1", "--model", "kite3g", "--reappear-on", "-1"},
        {"--port", "1", "--model", "kite3g", "--fail-fpga-chunk", "0"},
        {"--port", "1", "--model", "kite3g", "--fail-fpga-chunk", "2:zz"},
        {"--port", "1", "--model", "kite3g", "--fail-fpga-chunk", "2:fa:1"},
    };
    for (const QStringList& args : bad) {
        QProcess p;
        p.start(QStringLiteral(CALYX_SIM_PROGRAM), args);
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
}

#endif

}
