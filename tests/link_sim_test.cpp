// The protocol over a real pty against the virtual module: transfers, busy
// replies, faults and reboot.
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "model/CVersion.h"
#include "sim/Simulator.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using namespace std::chrono_literals;
using calyxsim::Fault;
namespace ImageKey = calyxsim::ImageKey;
using P = CModuleProtocol;
// The tests run CModuleProtocol over a CPosixSerialIF opened on a port of the simulator, then
// compare the protocol's result with what the simulator recorded: images, request counts and plug
// counts. The fixture builds the simulator, the serial interface and the protocol anew for each
// test, in that order, so options and faults do not carry over between tests. Faults are set
// before the call they should disturb. After a reboot or unplug the same serial object is opened
// again, and the protocol goes on using it.
constexpr int kPort = 3;

struct Progress : CProgressIF
{
    void SetProgress(float f) override
    {
        // The flag latches, so reports of 0.5, 0.4 and 0.6 leave it set although the last one
        // rose. An equal report does not count as backwards.
        if (f < last)
            backwards = true;
        last = f;
        ++reports;
    }
    float GetProgress() const override { return last; }
    float last = 0;
    int reports = 0;
    bool backwards = false;
};

std::string Image(size_t size, int seed)
{
    std::string image(size, '\0');
    // The i >> 8 term makes blocks of 256 bytes differ, as i * 31 alone repeats after 256. With
    // seed 1, byte 0 is 7 and byte 256 is 8, so a chunk stored four chunks too far along shows up
    // in the comparison.
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return image;
}

class LinkSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + "/ttyACM%1");
        calyxsim::ModuleOptions options;
        options.port = kPort;
        options.model = calyxsim::Model::Kite3g;
        options.chunkSize = 64;
        options.eraseBusyCount = 3;
        options.busyIntervalMs = 20;
        options.rebootDelayMs = 200;
        QString error;
        // A fatal failure here ends SetUp and the test body is not run, so the tests may use
        // serial and protocol without checking them.
        ASSERT_TRUE(sim->AddModule(options, &error)) << error.toStdString();
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        serial = std::make_unique<CPosixSerialIF>(sim->Pattern());
        ASSERT_TRUE(serial->Open(kPort));
        // The protocol gets plain pointers to serial and progress. Both are declared before it and
        // therefore outlive it, as members are destroyed in reverse order.
        protocol = std::make_unique<P>(serial.get(), &progress);
    }

    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    std::unique_ptr<CPosixSerialIF> serial;
    Progress progress;
    std::unique_ptr<P> protocol;
};

TEST_F(LinkSimTest, IdentityCommands)
{
    unsigned char version = 0;
    EXPECT_EQ(protocol->GetProtocolVersion(version), 0);
    EXPECT_EQ(version, 1);
    CModuleProtocol::ModuleStatus status;
    ASSERT_EQ(protocol->GetModuleStatus(status), 0);
    EXPECT_EQ(status.mRunState, 1);
    EXPECT_EQ(CVersion(status.mCncAppMajor, status.mCncAppMinor), CVersion(1, 0));
    QString text;
    EXPECT_EQ(protocol->GetSerialNumber(text), 0);
    EXPECT_EQ(text, "KG000001");
    EXPECT_EQ(protocol->GetBoardAssembly(text), 0);
    EXPECT_EQ(text, "102678-R1");
    EXPECT_EQ(protocol->SetModuleName("Studio 4"), 0);
    EXPECT_EQ(protocol->GetModuleName(text), 0);
    EXPECT_EQ(text, "Studio 4");
    int type = -1;
    EXPECT_EQ(protocol->GetModuleType(type), 0);
    EXPECT_EQ(type, 1);
}

TEST_F(LinkSimTest, BlockWriteThenReadRoundTrips)
{
    // Chunk size 1 makes every byte its own chunk on both paths.
    sim->UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.chunkSize = 1; });
    const unsigned char word[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(protocol->WriteBlock(0, 0, word, 4), 0);
    unsigned char back[4] = {};
    ASSERT_EQ(protocol->ReadBlock(0, 0, back, 4), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), 4), QByteArray(reinterpret_cast<const char*>(word), 4));
    // Four bytes at chunk size 1 must give exactly four 0x88 requests; a change that merges chunks
    // fails here even if the data still match.
    EXPECT_EQ(sim->RequestCount(kPort, 0x88), 4u);
}

TEST_F(LinkSimTest, BlockReadCompletesWhenTheModuleDeliversLess)
{
    const unsigned char word[4] = {1, 2, 3, 4};
    ASSERT_EQ(protocol->WriteBlock(0, 0, word, 4), 0);
    sim->AddFault(kPort, Fault::ShortRead(1));
    unsigned char back[4] = {};
    ASSERT_EQ(protocol->ReadBlock(0, 0, back, 4), 0);
    EXPECT_EQ(back[3], 4);
    // The chunk size is still 64, so one request would do for four bytes. The four counted here
    // show the protocol asking again until the length is reached.
    EXPECT_EQ(sim->RequestCount(kPort, 0x89), 4u);
}

TEST_F(LinkSimTest, FirmwareTransferArrivesIntactWithBusyProgress)
{
    // 657 bytes at a chunk size of 64 make ten full chunks and one of 17, hence the 11 expected
    // below from both the module and the protocol.
    const std::string image = Image(64 * 10 + 17, 1);
    std::istringstream stream(image);
    ASSERT_EQ(protocol->UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size())), 0);
    const auto record = sim->Image(kPort, ImageKey::Fpga(0));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->complete);
    EXPECT_EQ(record->data, QByteArray::fromStdString(image));
    EXPECT_EQ(record->chunks, 11);
    EXPECT_GT(protocol->BusyTicks(), 0u) << "erase busy replies not counted";
    EXPECT_EQ(protocol->StepsDone(), 11u);
    EXPECT_FALSE(progress.backwards);
    // The last report must lie past the half and not above 1; reaching exactly 1 is not required.
    EXPECT_GT(progress.last, 0.5f);
    EXPECT_LE(progress.last, 1.0f);
}

TEST_F(LinkSimTest, ApplicationTransferAndReboot)
{
    const std::string image = Image(3000, 2);
    std::istringstream stream(image);
    ASSERT_EQ(protocol->UpdateCncApp(stream, static_cast<long long>(image.size())), 0);
    EXPECT_TRUE(sim->Image(kPort, ImageKey::Application())->complete);

    // Counted before the reboot, so that a module which returns quickly is still seen as one plug
    // more.
    const int plugs = sim->PlugCount(kPort);
    ASSERT_EQ(protocol->RebootModule(), 0);
    serial->Close();
    ASSERT_TRUE(sim->WaitPlugCount(kPort, plugs + 1, 10s)) << "module did not come back";
    ASSERT_TRUE(serial->Open(kPort));
    CModuleProtocol::ModuleStatus status;
    ASSERT_EQ(protocol->GetModuleStatus(status), 0);
    EXPECT_EQ(status.mRunState, 1);
    // An image the module cannot identify runs as a pending version.
    EXPECT_EQ(CVersion(status.mCncAppMajor, status.mCncAppMinor), CVersion(254, 0));
}

TEST_F(LinkSimTest, InterruptedApplicationLeavesSafeBoot)
{
    sim->AddFault(kPort, Fault::Silence(0x88, 3));
    const std::string image = Image(64 * 5, 3);
    std::istringstream stream(image);
    EXPECT_EQ(protocol->UpdateCncApp(stream, static_cast<long long>(image.size())), P::kTimeout);
    // With the fault gone, only the unfinished image can decide how the module starts.
    sim->ClearFaults(kPort);
    ASSERT_EQ(protocol->RebootModule(), 0);
    serial->Close();
    // The plug at Start is the first and the one after the reboot is the second.
    ASSERT_TRUE(sim->WaitPlugCount(kPort, 2, 10s));
    ASSERT_TRUE(serial->Open(kPort));
    CModuleProtocol::ModuleStatus status;
    ASSERT_EQ(protocol->GetModuleStatus(status), 0);
    EXPECT_NE(status.mRunState, 1);
    EXPECT_TRUE(CVersion(status.mCncAppMajor, status.mCncAppMinor).IsNone());
}

TEST_F(LinkSimTest, ModuleFaultsGiveTheirResults)
{
    // Each row pairs one fault with the result UpdateFpga must return for it.
    struct Case { Fault fault; int result; };
    const Case cases[] = {
        {Fault::Status(0xFE, 0x88, 3), P::kTimeout},
        {Fault::Status(0xFA, 0x87), P::kModuleErrorFA},
        {Fault::Reject(0x87), P::kRejected},
        {Fault::BadLength(0x87, 0, -1), P::kBadLength},
    };
    for (const Case& c : cases) {
        sim->ClearFaults(kPort);
        // The rows share one simulator and one protocol. Without the reset, the 0x8A count below
        // would include requests from earlier rows.
        sim->ResetCounters(kPort);
        sim->AddFault(kPort, c.fault);
        const std::string image = Image(64 * 5, 4);
        std::istringstream stream(image);
        EXPECT_EQ(protocol->UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size())), c.result);
        EXPECT_EQ(sim->RequestCount(kPort, 0x8A), 0u) << "end of transfer after a failure";
        // The line is clean for the next request.
        sim->ClearFaults(kPort);
        unsigned char version = 0;
        EXPECT_EQ(protocol->GetProtocolVersion(version), 0);
    }
}

TEST_F(LinkSimTest, BusyStormIsRiddenOut)
{
    sim->AddFault(kPort, Fault::Busy(20, 0x81));
    CModuleProtocol::ModuleStatus status;
    EXPECT_EQ(protocol->GetModuleStatus(status), 0);
    // The exact figure pins how busy replies turn into ticks: the fault's 20 must give 40.
    EXPECT_EQ(protocol->BusyTicks(), 40u);
}

TEST_F(LinkSimTest, SilenceTimesOut)
{
    sim->AddFault(kPort, Fault::Silence(0x97));
    // The preset text shows that a failed read leaves the caller's string as it was.
    QString name = "keep";
    EXPECT_EQ(protocol->GetModuleName(name), P::kTimeout);
    EXPECT_EQ(name, "keep");
}

TEST_F(LinkSimTest, UnplugMidTransferFailsQuickly)
{
    sim->AddFault(kPort, Fault::UnplugAfterChunk(4));
    // Forty chunks leave plenty still to send when the module goes after the fourth.
    const std::string image = Image(64 * 40, 5);
    std::istringstream stream(image);
    EXPECT_EQ(protocol->UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size())), P::kTimeout);
    // The unplug is waited for before Open is tried, so that the refusal below does not depend on
    // timing. The port opens again only after Plug.
    EXPECT_TRUE(sim->WaitUnplugged(kPort, 5s));
    EXPECT_FALSE(serial->Open(kPort));
    ASSERT_TRUE(sim->Plug(kPort));
    ASSERT_TRUE(serial->Open(kPort));
    unsigned char version = 0;
    EXPECT_EQ(protocol->GetProtocolVersion(version), 0);
}

}
