// Real exchanges with the virtual module, recorded in the input format of the
// line fuzz targets and replayed on the scripted link: the replay must send
// the same requests and give the same results. With CALYX_FUZZ_SEED_DIR set,
// the recordings are written there as seed inputs (commands/, transfers/,
// engine/), which is how the committed seed corpora were made.
#include "catalog/CModuleTypes.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "fuzz/ProtocolOps.h"
#include "link/CPosixSerialIF.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using fuzzline::Reply;
constexpr int kPort = 3;

// Passes everything through and keeps, per request, the bytes read after it.
class RecordingLink : public CSerialIF
{
public:
    // The link behind is kept by reference, not owned: it has to be open already or be opened
    // through this object, and it must outlive the recorder.
    explicit RecordingLink(CSerialIF& link)
        : mLink(link)
    {
    }
    void PrepareDiscovery() override { mLink.PrepareDiscovery(); }
    bool Open(int port) override { return mLink.Open(port); }
    bool Close() override { return mLink.Close(); }
    bool IsOpen() const override { return mLink.IsOpen(); }
    int GetPortCount() const override { return mLink.GetPortCount(); }
    int Read(void* buffer, int count) override
    {
        // Bytes are credited to the latest write, however many reads they arrive in: reads of 3
        // and then 5 bytes after one request make one reply of 8. Bytes read before the first
        // write are passed on but not recorded, and a result of zero or less adds nothing.
        const int n = mLink.Read(buffer, count);
        if (!replies.isEmpty() && n > 0)
            replies.last().bytes.append(static_cast<const char*>(buffer), n);
        return n;
    }
    void Write(const void* buffer, int count) override
    {
        writes.append(QByteArray(static_cast<const char*>(buffer), count));
        // A request gets its reply entry at once, empty until something is read. A request without
        // an answer thus keeps its place, and replies[i] belongs to writes[i].
        replies.append(Reply());
        mLink.Write(buffer, count);
    }
    void Purge() override { mLink.Purge(); }

    QList<QByteArray> writes;
    QList<Reply> replies;

private:
    CSerialIF& mLink;
};

// Builds raw argument bytes. An int is cut to its low byte, so a larger number has to be spelled
// out, high byte first: 1, 44 is 1 * 256 + 44 = 300.
QByteArray Args(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Without the variable this returns at once, and the test is a plain replay check. The function
// returns void because ASSERT_TRUE needs that; a failed open marks the test as failed and leaves
// Save, but the calling loop goes on with its next case. An earlier recording of the same name is
// replaced.
void Save(const QString& folder, const QString& name, const QByteArray& input)
{
    const QByteArray dir = qgetenv("CALYX_FUZZ_SEED_DIR");
    if (dir.isEmpty())
        return;
    const QString path = QString::fromLocal8Bit(dir) + "/" + folder;
    QDir().mkpath(path);
    QFile file(path + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(input);
}

// The pointer leads into the array's own buffer, so the array must stay alive and unchanged while
// it is used. That is why the tests keep their inputs in named locals instead of passing
// temporaries.
const uint8_t* Data(const QByteArray& input)
{
    return reinterpret_cast<const uint8_t*>(input.constData());
}

class FuzzSeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calyxsim::ModuleOptions options = modules.Options(kPort, Model::Kite3g);
        // This sets how the transfer test's images are split: 300 bytes go as four chunks of 64
        // and one of 44, 100 bytes as 64 and 36.
        options.chunkSize = 64;
        ASSERT_TRUE(modules.Add(options));
        link = std::make_unique<CPosixSerialIF>(modules.Pattern());
        ASSERT_TRUE(link->Open(kPort));
    }

    VirtualModules modules;
    // Declared after the modules and therefore destroyed before them: the link is gone by the time
    // its virtual module is taken down.
    std::unique_ptr<CPosixSerialIF> link;
};

TEST_F(FuzzSeedTest, CommandExchangesReplayOnTheScriptedLink)
{
    using namespace fuzzops;
    struct Case
    {
        const char* name;
        uint8_t op;
        QByteArray args;
        std::vector<Fault> faults;
        // The result expected from the live run. For kModuleErrorFB and kModuleErrorFC it merely
        // selects the looser check, that the result is negative.
        int result;
    };
    // The cases share the fixture's one module and run in this order, so what a set case stores is
    // still there for those after it. The plain reads of name, board and serial number come before
    // the cases that set them, and the reboot comes last.
    const Case cases[] = {
        {"protocol-version", kGetProtocolVersion, {}, {}, 0},
        {"module-status", kGetModuleStatus, {}, {}, 0},
        {"module-status-busy", kGetModuleStatus, {}, {Fault::Busy(3, 0x81)}, 0},
        {"config-header", kWriteConfigHeader, Args({1, 1, 0, 0}), {}, 0},
        {"module-type", kGetModuleType, {}, {}, 0},
        {"set-module-type", kSetModuleType, Args({1}), {}, 0},
        {"fpga-revision", kReadFpgaRevision, Args({1, 0, 0, 0}), {}, 0},
        {"fpga-revision-no-target", kReadFpgaRevision, Args({3, 0, 0, 0}), {}, P::kModuleErrorFB},
        {"lut-revision", kReadLutRevision, Args({1, 0, 1, 0, 0, 0x10, 0x01}), {}, 0},
        {"release", kGetReleaseVersion, {}, {}, 0},
        {"set-release", kSetReleaseVersion, Args({1, 0}), {}, 0},
        {"name", kGetModuleName, {}, {}, 0},
        {"name-bad-length", kGetModuleName, {}, {Fault::BadLength(0x97)}, P::kBadLength},
        {"set-name", kSetModuleName, "KITE-3G", {}, 0},
        {"board", kGetBoardAssembly, {}, {}, 0},
        {"set-board", kSetBoardAssembly, "102678-R", {}, 0},
        {"serial", kGetSerialNumber, {}, {}, 0},
        {"serial-rejected", kGetSerialNumber, {}, {Fault::Reject(0x9B)}, P::kRejected},
        {"set-serial", kSetSerialNumber, "SN000123", {}, 0},
        {"write-memory", kWriteDeviceMemory, Args({1, 0, 0, 0, 0, 0x20, 4, 9}), {}, 0},
        {"read-memory", kReadDeviceMemory, Args({1, 0, 0, 0, 0, 0x20, 4}), {}, 0},
        {"read-memory-busy", kReadDeviceMemory, Args({1, 0, 0, 0, 0, 0x20, 16}), {Fault::Busy(2, 0x9E)}, 0},
        {"end-without-transfer", kEndTransfer, {}, {}, P::kModuleErrorFC},
        {"reboot", kRebootModule, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults belong to the port and not to the case: one left over from the case before would
        // otherwise disturb this exchange.
        modules.Sim().ClearFaults(kPort);
        for (const Fault& f : c.faults)
            modules.Sim().AddFault(kPort, f);
        // A new recorder for each case around the same open link, so that writes and replies hold
        // this exchange alone.
        RecordingLink recording(*link);
        P live(&recording, nullptr);
        // The live run gets its arguments from the operation byte followed by the argument bytes,
        // the replay from the whole encoded input. Both have to yield the same arguments, or the
        // requests compared below would differ.
        const QByteArray opAndArgs = QByteArray(1, static_cast<char>(c.op)) + c.args;
        const fuzzline::Arguments args(Data(opAndArgs), static_cast<size_t>(opAndArgs.size()));
        CommandOutputs liveOut;
        const int result = RunCommand(live, args, liveOut);
        // Module errors depend on the virtual module; check the ones named.
        if (c.result != P::kModuleErrorFB && c.result != P::kModuleErrorFC)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_LT(result, 0);

        const QByteArray input = fuzzline::Encode(c.op, c.args, recording.replies);
        FakeSerial serial;
        serial.Open(1);
        // The recorded replies are loaded before the command runs, because the command reads its
        // answers from this link while it executes.
        fuzzline::Script(serial, Data(input), static_cast<size_t>(input.size()));
        P replay(&serial, nullptr);
        CommandOutputs replayOut;
        // Compared with the live result and not with c.result, so the replay must also reproduce
        // the exact code of a module error, for which the live check accepts any negative value.
        EXPECT_EQ(RunCommand(replay, fuzzline::Arguments(Data(input), static_cast<size_t>(input.size())), replayOut),
                  result);
        EXPECT_EQ(serial.mWrites, recording.writes);
        EXPECT_EQ(replayOut.text, liveOut.text);
        Save("commands", c.name, input);
    }
}

TEST_F(FuzzSeedTest, TransferExchangesReplayOnTheScriptedLink)
{
    using namespace fuzzops;
    struct Case
    {
        const char* name;
        uint8_t op;
        QByteArray args;
    };
    // Sizes: block 4 bytes; images of 300 and 100 bytes in chunks of 64.
    const Case cases[] = {
        {"block-write", kWriteBlock, Args({0, 0, 0, 0, 0, 0, 0, 4})},
        {"block-read", kReadBlock, Args({0, 0, 0, 0, 0, 0, 0, 4})},
        {"fpga", kUpdateFpga, Args({2, 0, 0, 0, 0, 0, 1, 44})},
        {"lut", kUpdateLut, Args({1, 0, 1, 0x10, 0x10, 0, 0, 100})},
        // Last: the module leaves its application to receive a new one.
        {"application", kUpdateCncApp, Args({0, 0, 0, 0, 0, 0, 1, 44})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLink recording(*link);
        P live(&recording, nullptr);
        const QByteArray opAndArgs = QByteArray(1, static_cast<char>(c.op)) + c.args;
        const fuzzline::Arguments args(Data(opAndArgs), static_cast<size_t>(opAndArgs.size()));
        // The image is made once from the arguments and given to both runs, so a difference in the
        // requests cannot come from the data sent.
        const std::string image = Image(args);
        std::string liveRead;
        // The result has no fixed expectation here; the replay has to match it. The number of
        // requests shows that the live transfer got beyond its first step.
        const int result = RunTransfer(live, args, image, liveRead);
        EXPECT_GE(recording.writes.size(), 3) << "begin, chunks and end";

        const QByteArray input = fuzzline::Encode(c.op, c.args, recording.replies);
        FakeSerial serial;
        serial.Open(1);
        fuzzline::Script(serial, Data(input), static_cast<size_t>(input.size()));
        P replay(&serial, nullptr);
        std::string replayRead;
        EXPECT_EQ(RunTransfer(replay, fuzzline::Arguments(Data(input), static_cast<size_t>(input.size())), image,
                              replayRead),
                  result);
        EXPECT_EQ(serial.mWrites, recording.writes);
        EXPECT_EQ(replayRead, liveRead);
        Save("transfers", c.name, input);
    }
}

// The engine on a link, with the demo installation and owner-side blocks.
struct EngineRig
{
    // The handler is set before the engine exists because the engine's constructor already calls
    // it. It captures this, so a rig must stay where it was built.
    explicit EngineRig(CSerialIF* serial)
    {
        services.SetBaseDirectory(VirtualModules::DemoDir());
        services.SetModuleTypeChangedHandler([this] {
            // The engine's constructor selects type 0 before it is stored here.
            if (!engine)
                return;
            // Blocks are added at each type change and not removed while the rig lives, since kept
            // is handed plain pointers. A growing vector moves its unique_ptrs but not the blocks
            // they own, so those pointers stay valid. When Create() gives null, nothing is
            // attached.
            blocks.emplace_back(ConfigBlocks::Create(static_cast<int>(engine->Module().mTypeId), 0, 0));
            if (CConfigBlockIF* block = blocks.back().get())
                kept.Attach(block->mFpgaId, block->mBlockId, block);
        });
        types = std::make_unique<CModuleTypes>(VirtualModules::DemoDir());
        engine = std::make_unique<CCmdEngine>(serial, &services, types.get(), 0);
        engine->SetParamBlocks(&kept);
    }
    AppServices services;
    std::unique_ptr<CModuleTypes> types;
    std::vector<std::unique_ptr<CConfigBlockIF>> blocks;
    ParamBlockMap kept;
    // Declared last, so it is destroyed first, while the services, types and blocks it was given
    // pointers to still exist.
    std::unique_ptr<CCmdEngine> engine;
};

TEST_F(FuzzSeedTest, IdentificationsReplayOnTheScriptedLink)
{
    const struct
    {
        const char* name;
        Model model;
        bool safeBoot;
    } cases[] = {
        {"kite3g", Model::Kite3g, false},
        {"moth2", Model::Moth2, false},
        {"kite3d", Model::Kite3d, false},
        {"kite3g-safe-boot", Model::Kite3g, true},
    };
    // Counted up before use: the fixture's module holds port 3, so the four cases get ports 4 to
    // 7.
    int port = kPort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++port;
        ASSERT_TRUE(modules.Add(port, c.model));
        if (c.safeBoot) {
            // Without an application the module starts its safe-boot firmware.
            modules.Sim().UpdateState(port, [](calyxsim::ModuleState& s) { s.application = calyxsim::Version::None(); });
            // The state is changed first and the module plugged in again afterwards, because the
            // firmware is chosen when it starts. The link is opened only after that.
            modules.Sim().Unplug(port);
            ASSERT_TRUE(modules.Sim().Plug(port));
        }
        CPosixSerialIF portLink(modules.Pattern());
        ASSERT_TRUE(portLink.Open(port));
        RecordingLink recording(portLink);
        EngineRig live(&recording);
        const int result = live.engine->Identify();
        EXPECT_EQ(result, 0);

        // There is no command to choose here: operation 0 without arguments fills the head of the
        // input, and the replay calls Identify() itself.
        const QByteArray input = fuzzline::Encode(0, QByteArray(), recording.replies);
        FakeSerial serial;
        serial.Open(1);
        fuzzline::Script(serial, Data(input), static_cast<size_t>(input.size()));
        // A second rig with an engine and blocks of its own, so the replay starts from the same
        // state as the live run and takes nothing over from it.
        EngineRig replay(&serial);
        EXPECT_EQ(replay.engine->Identify(), result);
        EXPECT_EQ(serial.mWrites, recording.writes);
        EXPECT_EQ(replay.engine->Module().mTypeId, live.engine->Module().mTypeId);
        EXPECT_EQ(replay.engine->Module().mSerialNumber, live.engine->Module().mSerialNumber);
        EXPECT_EQ(replay.engine->IsDataConfigEnabled(), live.engine->IsDataConfigEnabled());
        Save("engine", c.name, input);
    }
}

}
