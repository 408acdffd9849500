// The module description filled from a module type file, the dispatch of the
// kept configuration blocks over its parameter blocks, and its configuration
// header image.
#include "catalog/CModuleTypeXML.h"
#include "catalog/ModuleDescription.h"
#include "config/CConfigBlockIF.h"
#include "engine/ParamBlockMap.h"
#include "link/CModuleProtocol.h"
#include "model/CModuleInfo.h"
#include "support/FakeSerial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// CALYX_TEST_DATA_DIR is joined to the literal by the compiler, so it has to be a macro that
// expands to a string literal.
QString Fixture(const char* name)
{
    return QStringLiteral(CALYX_TEST_DATA_DIR "/catalog/") + QLatin1String(name);
}

// A configuration block that records the order of the module accesses and
// answers reads with a scripted result.
class RecordingBlock : public CConfigBlockIF
{
public:
    // The log is borrowed and has to outlive the block. The default read result of 4 counts as a
    // success for ReadAll, and so does 3, while a block given 0 makes it stop.
    RecordingBlock(std::vector<std::string>* log, uint8_t fpgaId, uint8_t blockId, int readResult = 4)
        : CConfigBlockIF(fpgaId, blockId), mLog(log), mReadResult(readResult)
    {
    }

    int SetDefaults() override { return 0; }
    bool SaveSettings(QSettings&) override { return true; }
    bool LoadSettings(QSettings&) override { return true; }
    int ReadFromModule(CModuleProtocol&) override
    {
        mLog->push_back("read " + Name());
        return mReadResult;
    }
    int WriteToModule(CModuleProtocol&) override
    {
        mLog->push_back("write " + Name());
        // A result that no other path in these tests produces, so a caller's -3 can only have come
        // from here and not from the 0 reported when no block is kept.
        return -3;
    }
    const CConfigLayout& Layout() const override
    {
        // Static because the function returns a reference, and a plain local would be gone by the
        // time the caller used it.
        static const CConfigLayout empty;
        return empty;
    }

private:
    // Gives "fpga:block", for example "0:5". std::to_string turns the 8-bit ids into digits, where
    // appending them directly would add raw characters.
    std::string Name() const { return std::to_string(mFpgaId) + ":" + std::to_string(mBlockId); }

    // Shared by the blocks of one test, so that a single list shows the order of accesses across
    // blocks.
    std::vector<std::string>* mLog;
    int mReadResult;
};

class ModuleInfoTest : public ::testing::Test
{
protected:
    void Load(const char* fixture)
    {
        // The reader ends with this function, so what the tests look at afterwards has to have
        // been copied into the module.
        CModuleTypeXML reader;
        LoadModuleDescription(module, &reader, Fixture(fixture));
        EXPECT_FALSE(reader.HasError()) << "the load takes the error text";
    }

    CModuleInfo module;
    FakeSerial serial;
    // Holds the address of serial, so it is declared after it: members are built in this order and
    // destroyed in reverse.
    CModuleProtocol protocol{&serial, nullptr};
    std::vector<std::string> log;
};

TEST_F(ModuleInfoTest, LoadFillsTheFpgaTree)
{
    Load("moduletype_attributes.xml");
    EXPECT_EQ(module.mTypeId, 2u);
    EXPECT_EQ(module.mFpgaId, 31);
    // The address is kept in 16 bits, so 70000 wraps to 4464.
    EXPECT_EQ(module.mAddress, 70000 - 65536);

    std::vector<uint8_t> ids;
    module.GetFpgaIds(ids);
    EXPECT_EQ(ids, (std::vector<uint8_t>{0, 1, 2}));

    const CFpgaInfo* hex = module.GetFpga(0);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->mName, QStringLiteral("Hex"));
    EXPECT_EQ(hex->mInterface, 1);
    EXPECT_EQ(hex->mDeviceId, 31);
    EXPECT_EQ(hex->mFirmwareInterface, 2);
    EXPECT_EQ(hex->mFirmwareDeviceId, 0x66);
    EXPECT_EQ(hex->mFirmwareStart, 0x77u);
    EXPECT_EQ(hex->mFirmwareRevisionStart, 0x2345) << "stored in 16 bits";
    EXPECT_EQ(hex->mLookupTableRegisterStart, 0x10u);
    EXPECT_EQ(hex->mInstalledVersion, CVersion::None());
    ASSERT_EQ(hex->mParamBlocks.size(), 1u);
    const CParamBlockInfo& block = hex->mParamBlocks.at(0);
    EXPECT_EQ(block.mName, QStringLiteral("Config"));
    EXPECT_EQ(block.mStart, 0x1234);
    EXPECT_EQ(block.mLength, 4);
    const CLookupTableInfo* table = hex->GetLookupTable(1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->mName, QStringLiteral("Gamma"));
    EXPECT_EQ(table->mDeviceId, 1);
    EXPECT_EQ(table->mStart, 0x1000u);
    EXPECT_EQ(table->mLength, 0x1000u);
    EXPECT_EQ(table->mInstalledVersion, CVersion(0, 0));

    // FPGA 2 reports -1 for its firmware interface but 0 for its firmware device id, so the two
    // getters do not share one fallback value.
    EXPECT_EQ(module.GetFirmwareInterface(2), -1);
    EXPECT_EQ(module.GetFirmwareDeviceId(2), 0);
    EXPECT_EQ(module.GetFirmwareStart(1), 0x80000000u) << "32-bit attributes are unsigned";
    EXPECT_EQ(module.GetFpga(2)->mParamBlocks.count(44), 1u);
}

TEST_F(ModuleInfoTest, LaterElementsWithTheSameIdReplaceEarlierOnes)
{
    Load("moduletype_duplicates.xml");
    // Two entries remain because the map is keyed by id: the second FPGA 0 takes the place of the
    // first and FPGA 1 stands beside it.
    ASSERT_EQ(module.mFpgas.size(), 2u);
    const CFpgaInfo* fpga = module.GetFpga(0);
    ASSERT_NE(fpga, nullptr);
    EXPECT_EQ(fpga->mName, QStringLiteral("Second"));
    EXPECT_EQ(fpga->mInterface, 2);
    EXPECT_EQ(fpga->mDeviceId, 3);
    ASSERT_EQ(fpga->mParamBlocks.size(), 2u) << "nothing of the first FPGA 0 remains";
    EXPECT_EQ(fpga->mParamBlocks.at(0).mName, QStringLiteral("New"));
    EXPECT_EQ(fpga->mParamBlocks.at(0).mStart, 4);
    EXPECT_EQ(fpga->mLookupTables.size(), 1u);
    EXPECT_EQ(fpga->GetLookupTable(2)->mName, QStringLiteral("B"));
    EXPECT_EQ(module.GetFpga(1)->mParamBlocks.at(0).mName, QStringLiteral("Own"))
        << "block ids are unique per FPGA only";
}

TEST_F(ModuleInfoTest, FailedLoadEmptiesTheTreeAndKeepsTheTypeFields)
{
    Load("moduletype_attributes.xml");
    // The fixture itself gives type 2. With 7 in place, a failed load that reset or rewrote the
    // field would show.
    module.mTypeId = 7;
    // Covers a file whose content is refused, broken XML and a file that cannot be opened. The
    // three leave the module in the same state.
    for (const char* bad : {"moduletype_two.xml", "malformed.xml", "no-such-file.xml"}) {
        CModuleTypeXML reader;
        LoadModuleDescription(module, &reader, Fixture(bad));
        EXPECT_FALSE(reader.HasError()) << bad;
        EXPECT_TRUE(module.mFpgas.empty()) << bad;
        EXPECT_EQ(module.mTypeId, 7u);
        EXPECT_EQ(module.mFpgaId, 31);
        EXPECT_EQ(module.mAddress, 70000 - 65536);
        // Fills the tree again, since otherwise the next round would find it empty whatever the
        // load did. This also sets the type id back to 2, hence the 7 once more.
        Load("moduletype_attributes.xml");
        module.mTypeId = 7;
    }
}

TEST_F(ModuleInfoTest, KeptBlocksServeOnlyDescribedParamBlocks)
{
    Load("moduletype_duplicates.xml");
    // The fixture describes blocks 0 and 5 on FPGA 0 and block 0 on FPGA 1. So the first two
    // blocks here have a counterpart, the third names a missing block and the fourth a missing
    // FPGA.
    RecordingBlock onFpga0(&log, 0, 5);
    RecordingBlock onFpga1(&log, 1, 0);
    RecordingBlock noBlock(&log, 1, 5);
    RecordingBlock noFpga(&log, 9, 0);
    ParamBlockMap blocks;
    for (RecordingBlock* block : {&onFpga0, &onFpga1, &noBlock, &noFpga})
        blocks.Attach(block->mFpgaId, block->mBlockId, block);
    EXPECT_EQ(blocks.Find(0, 5), &onFpga0);
    // The module does describe block 0 of FPGA 0, but Find looks only at what was attached.
    EXPECT_EQ(blocks.Find(0, 0), nullptr);

    blocks.WriteAll(module, protocol);
    EXPECT_EQ(log, (std::vector<std::string>{"write 0:5", "write 1:0"}));
    EXPECT_EQ(module.GetFpga(1)->mParamBlocks.count(5), 0u) << "keeping a block creates no parameter block";

    // Detach goes by the block's pointer, while attaching null clears the entry for an id pair.
    // Both leave the other entries alone, as 1:5 shows.
    blocks.Detach(&onFpga0);
    blocks.Attach(1, 0, nullptr);
    EXPECT_EQ(blocks.Find(0, 5), nullptr);
    EXPECT_EQ(blocks.Find(1, 0), nullptr);
    EXPECT_EQ(blocks.Find(1, 5), &noBlock);
}

TEST_F(ModuleInfoTest, ReadAllWalksInIdOrderAndStopsAtAFailure)
{
    ParamBlockMap blocks;
    // A value ReadAll does not report here, so the 0 below proves that it was assigned even though
    // no block was read.
    int failure = -99;
    EXPECT_FALSE(blocks.ReadAll(module, protocol, &failure)) << "no FPGAs";
    EXPECT_EQ(failure, 0);

    Load("moduletype_duplicates.xml");
    EXPECT_TRUE(blocks.ReadAll(module, protocol)) << "nothing kept";
    EXPECT_TRUE(log.empty());

    RecordingBlock b10(&log, 1, 0);
    RecordingBlock b05(&log, 0, 5, 0);
    RecordingBlock b00(&log, 0, 0, 3);
    // Attached from the highest id pair to the lowest, so the order in the log comes from the walk
    // and not from the calls to Attach.
    for (RecordingBlock* block : {&b10, &b05, &b00})
        blocks.Attach(block->mFpgaId, block->mBlockId, block);

    // Block 0:0 answers 3 and the walk goes on. Block 0:5 answers 0, which counts as a failure, so
    // 1:0 is not read.
    EXPECT_FALSE(blocks.ReadAll(module, protocol));
    EXPECT_EQ(log, (std::vector<std::string>{"read 0:0", "read 0:5"}));

    log.clear();
    blocks.WriteAll(module, protocol);
    EXPECT_EQ(log, (std::vector<std::string>{"write 0:0", "write 0:5", "write 1:0"})) << "write results are ignored";
    // The recording blocks send nothing themselves, so an empty write list shows that the map adds
    // no traffic of its own.
    EXPECT_TRUE(serial.mWrites.isEmpty());
}

TEST_F(ModuleInfoTest, WriteOneBlockNeedsTheParamBlockNotAKeptBlock)
{
    Load("moduletype_duplicates.xml");
    ParamBlockMap blocks;
    int result = -99;
    // The return value says whether the module describes the block. 0:5 is described but nothing
    // is attached for it, so the call succeeds and replaces -99 with 0.
    EXPECT_TRUE(blocks.Write(module, protocol, 0, 5, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.empty()) << "nothing kept, nothing sent";
    // FPGA 1 exists but has no block 5, and FPGA 3 does not exist at all. Both are refused.
    EXPECT_FALSE(blocks.Write(module, protocol, 1, 5));
    EXPECT_FALSE(blocks.Write(module, protocol, 3, 0));

    RecordingBlock block(&log, 1, 0);
    blocks.Attach(1, 0, &block);
    EXPECT_TRUE(blocks.Write(module, protocol, 1, 0, &result)) << "true although the write failed";
    EXPECT_EQ(result, -3);
    EXPECT_EQ(log, (std::vector<std::string>{"write 1:0"}));
    EXPECT_TRUE(serial.mWrites.isEmpty());
}

TEST_F(ModuleInfoTest, DescriptionImage)
{
    QByteArray empty;
    module.AppendDescription(empty);
    // Without FPGAs the image is a single zero byte, the FPGA count.
    EXPECT_EQ(empty, QByteArray(1, '\0'));

    Load("moduletype_attributes.xml");
    // The text in front shows that the description is appended and leaves what the array already
    // holds.
    QByteArray image("head");
    module.AppendDescription(image);
    // After the count of 3, each FPGA gives its id, number of parameter blocks, interface and
    // device id, and then its blocks. For FPGA 0 that is 00 01 01 1f, 1f being 31. A block gives
    // its id, then start and length as 16 bits with the high byte first: 00 12 34 00 04 is block 0
    // at 0x1234 with length 4. An interface of -1 would appear as ff.
    const QByteArray expected = QByteArray("head") + QByteArray::fromHex("03"
                                                                         "00 01 01 1f"
                                                                         "00 12 34 00 04"
                                                                         "01 00 03 00"
                                                                         "02 01 ff 2c"
                                                                         "2c ff ff 00 01");
    EXPECT_EQ(image.toHex(' '), expected.toHex(' '));
}

} // namespace
