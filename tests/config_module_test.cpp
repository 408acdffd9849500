// Configuration blocks against a virtual module: the word travels through the
// block transfers of the protocol and lands in parameter block (0, 0).
#include "catalog/CModuleTypeXML.h"
#include "catalog/ModuleDescription.h"
#include "config/CKite.h"
#include "config/CKite3d.h"
#include "config/CMoth2.h"
#include "config/ConfigBlocks.h"
#include "engine/ParamBlockMap.h"
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "model/CModuleInfo.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Runs the same tests for the three models over a simulated serial link. For each test the fixture
// starts a simulator with one module, opens its port, puts the protocol on top and creates the
// matching block. The tests then choose values in the block and look at the word the simulator
// stores, or plant a word there and read it back through the block. Faults tied to a request code
// show what remains after a failed transfer.
constexpr int kPort = 4;
// Request codes passed to RequestCount and Fault::Status to pick out the request that begins a
// write or a read.
constexpr int kBeginBlockWrite = 0x8B;
constexpr int kBeginBlockRead = 0x8C;

// Ties a simulated model to the type number that ConfigBlocks::Create expects. The two must
// describe the same model, or the block would read a word of another layout.
struct ModelCase
{
    calyxsim::Model model;
    int type;
    const char* typeFile; // below the demo installation
    const char* name;
};

// Keeps test listings readable: a case prints as its model name.
void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigModuleTest : public ::testing::TestWithParam<ModelCase>
{
protected:
    // The order matters: the module is added before the simulator starts, and the simulator runs
    // before the port is opened. A failed assertion here keeps the test body from running, so the
    // tests need not check the pointers again.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // %1 is the place for the port number; the serial side gets the same pattern and fills in
        // its own port when it opens.
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + QStringLiteral("/ttyACM%1"));
        calyxsim::ModuleOptions options;
        options.port = kPort;
        options.model = GetParam().model;
        options.chunkSize = 2; // a word takes several chunks
        QString error;
        ASSERT_TRUE(sim->AddModule(options, &error)) << error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        serial = std::make_unique<CPosixSerialIF>(sim->Pattern());
        ASSERT_TRUE(serial->Open(kPort));
        protocol = std::make_unique<CModuleProtocol>(serial.get(), nullptr);
        block.reset(ConfigBlocks::Create(GetParam().type, 0, 0));
        ASSERT_NE(block, nullptr);
    }

    // Reads what the module holds, past the protocol, so a write is checked without relying on a
    // read. Block {0, 0} matches the ids given to Create.
    QByteArray StoredWord() const { return sim->State(kPort).blocks.at({0, 0}).data; }

    // The counterpart for reads: it changes the module's memory directly, so the tests of reading
    // do not depend on a working write.
    void StoreWord(const QByteArray& word)
    {
        ASSERT_TRUE(sim->UpdateState(kPort, [&](calyxsim::ModuleState& s) { s.blocks.at({0, 0}).data = word; }));
    }

    // A word with every field at its last list entry (or the first, where the
    // last is the default).
    void ChooseLastEntries()
    {
        for (const CSettingDef& def : block->Layout().mSettings) {
            const CSettingEntry& last = def.mEntries.back();
            // Example: the centre cut of Kite-3G offers 0 and 1 and defaults to 1, so its last
            // entry is the default and 0 is taken, which sets its inverted bit in the word.
            const int value = last.mValue == def.mDefault ? def.mEntries.front().mValue : last.mValue;
            ASSERT_EQ(block->SetSetting(def.mKey, value), CConfigBlockIF::SetResult::Ok);
        }
    }

    // Members are destroyed from the last to the first. The protocol holds a raw pointer to the
    // serial port, the port talks to the simulator, and the simulator works inside dir, so each
    // must be declared after what it uses.
    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    std::unique_ptr<CPosixSerialIF> serial;
    std::unique_ptr<CModuleProtocol> protocol;
    std::unique_ptr<CConfigBlockIF> block;
};

TEST_P(ConfigModuleTest, WriteSendsTheWholeWord)
{
    ChooseLastEntries();
    const QByteArray word = block->PackWord();
    ASSERT_EQ(word.size(), block->WordSize());
    // An all-zero word could match a block that was never written.
    ASSERT_NE(word, QByteArray(word.size(), '\0'));

    EXPECT_EQ(block->WriteToModule(*protocol), 0);
    EXPECT_EQ(StoredWord().toHex(), word.toHex());
    // However many chunks carry the word, it must be one write transfer.
    EXPECT_EQ(sim->RequestCount(kPort, kBeginBlockWrite), 1u);
}

TEST_P(ConfigModuleTest, ReadDecodesTheStoredWord)
{
    ChooseLastEntries();
    const QByteArray word = block->PackWord();
    StoreWord(word);

    // A fresh block at its defaults, so the values can only come from the module. A successful
    // read returns the number of bytes, 3 or 4 depending on the model, whereas a successful write
    // returns 0.
    std::unique_ptr<CConfigBlockIF> reader(ConfigBlocks::Create(GetParam().type, 0, 0));
    EXPECT_EQ(reader->ReadFromModule(*protocol), block->WordSize());
    EXPECT_EQ(reader->PackWord().toHex(), word.toHex());
    for (const auto& state : reader->ListSettings())
        EXPECT_FALSE(state.mText.isEmpty()) << state.mDef->mKey;
}

TEST_P(ConfigModuleTest, FailedReadLeavesTheFieldsAlone)
{
    // The module holds a different word than the block, so even a partly applied read would change
    // the result.
    StoreWord(QByteArray(block->WordSize(), '\xff'));
    ChooseLastEntries();
    const QByteArray before = block->PackWord();

    ASSERT_TRUE(sim->AddFault(kPort, calyxsim::Fault::Status(0x05, kBeginBlockRead)));
    // A failed read returns 0 and not a negative code; callers have to compare with WordSize().
    EXPECT_EQ(block->ReadFromModule(*protocol), 0);
    EXPECT_EQ(block->PackWord(), before);

    ASSERT_TRUE(sim->ClearFaults(kPort));
    EXPECT_EQ(block->ReadFromModule(*protocol), block->WordSize()) << "the link recovered";
}

TEST_P(ConfigModuleTest, FailedWriteReturnsTheProtocolResult)
{
    ASSERT_TRUE(sim->AddFault(kPort, calyxsim::Fault::Status(0x05, kBeginBlockWrite)));
    const QByteArray stored = StoredWord();
    block->SetDefaults();
    // SetField stores 1 without asking the list, which is enough to make the word differ from the
    // defaults.
    block->SetField(block->Layout().mSettings.front().mKey, 1);
    // Unlike a read, a failed write passes the negative protocol result on.
    EXPECT_LT(block->WriteToModule(*protocol), 0);
    EXPECT_EQ(StoredWord(), stored);
}

TEST_P(ConfigModuleTest, KeptForTheDemoModuleTypeAndReadThroughTheDescription)
{
    CModuleInfo module;
    CModuleTypeXML reader;
    LoadModuleDescription(module, &reader, QStringLiteral(CALYX_DEMO_DIR "/") + QLatin1String(GetParam().typeFile));
    ASSERT_EQ(module.mTypeId, static_cast<uint32_t>(GetParam().type));
    ASSERT_NE(module.GetParamBlock(0, 0), nullptr);
    ParamBlockMap blocks;
    // The map gets a raw pointer while the fixture keeps ownership; the map is local and goes away
    // first.
    blocks.Attach(0, 0, block.get());

    ChooseLastEntries();
    const QByteArray word = block->PackWord();
    EXPECT_TRUE(blocks.Write(module, *protocol, 0, 0));
    EXPECT_EQ(StoredWord().toHex(), word.toHex());

    // Clears the chosen values, so the match below must come from the module.
    block->SetDefaults();
    EXPECT_TRUE(blocks.ReadAll(module, *protocol));
    EXPECT_EQ(block->PackWord().toHex(), word.toHex());
}

// The lambda supplies the end of each test name. Google Test allows just letters, digits and
// underscores there, hence "Kite3G" without a hyphen.
INSTANTIATE_TEST_SUITE_P(Models, ConfigModuleTest,
                         ::testing::Values(ModelCase{calyxsim::Model::Kite3g, 1, "types/kite3g/kite3g.xml", "Kite3G"},
                                           ModelCase{calyxsim::Model::Moth2, 2, "types/moth2/moth2.xml", "Moth2"},
                                           ModelCase{calyxsim::Model::Kite3d, 3, "types/kite3d/kite3d.xml", "Kite3D"}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

} // namespace
