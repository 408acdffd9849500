// Configuration blocks: word layout of each model (pack and decode), factory
// defaults and the settings table with its list entries.
#include "config/CKite.h"
#include "config/CKite3d.h"
#include "config/CMoth2.h"
#include "config/ConfigBlocks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace
{

// Checks the three block models against hex words written out by hand, then the factory and the
// tables that describe the fields. The pack tests set fields on a fresh block and compare the word
// it builds; the decode tests feed a word in and look at the fields. The consistency and
// round-trip tests walk the layout tables, so a setting added to one of these models is covered
// without a new case. Further tests reach fields by key, through the checked route of SetSetting
// and the raw route of SetField.
QByteArray Word(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Takes the interface type, so one helper packs any of the three models. The tests turn the raw
// bytes into hex, so that a mismatch reads like the tables.
QByteArray Packed(const CConfigBlockIF& block)
{
    return block.PackWord();
}

// One row of a pack table: a change made to a block at its defaults and the whole word expected
// after it. Comparing the whole word also catches a field that spills into its neighbour.
template <class Block>
struct PackCase
{
    const char* what;
    std::function<void(Block&)> set;
    // Hex digits with byte 0 first, two per byte: "20000000" means 0x20 in byte 0 and zeros after
    // it.
    const char* word;
};

// ---------------------------------------------------------------- Kite-3G

TEST(KiteTest, PackTable)
{
    // The rows fix where each field sits. Input bit depth 2 gives 0x20 in byte 0, so the field
    // starts at bit 4; output range 2 gives 0x80 in byte 2, so it starts at bit 6. The centre cut
    // is stored inverted: on, the default, leaves bit 5 of byte 3 clear, and off sets it. Cut-down
    // values follow from the field width: 5 & 3 is 1, and -1 & 3 is 3.
    const PackCase<CKite> cases[] = {
        {"defaults", [](CKite&) {}, "00000000"},
        {"center cut off", [](CKite& k) { k._output2KCenterCutIsOn = false; }, "00000020"},
        {"input bit depth 10 Bit", [](CKite& k) { k._inputVideoBitDepth = 2; }, "20000000"},
        {"output range Full", [](CKite& k) { k._outputVideoColorRange = 2; }, "00008000"},
        {"input format", [](CKite& k) { k._inputVideoFormat = 3; }, "03000000"},
        {"input colour", [](CKite& k) { k._inputVideoColor = 3; }, "0c000000"},
        {"input bit depth", [](CKite& k) { k._inputVideoBitDepth = 3; }, "30000000"},
        {"input range", [](CKite& k) { k._inputVideoColorRange = 1; }, "40000000"},
        {"3G-B mode", [](CKite& k) { k._input3G_BMode = 3; }, "00030000"},
        {"output protocol", [](CKite& k) { k._outputVideoMode = 3; }, "00000300"},
        {"output colour space", [](CKite& k) { k._outputVideoFormat = 3; }, "00000c00"},
        {"output bit depth", [](CKite& k) { k._outputVideoBitDepth = 3; }, "00003000"},
        {"output range", [](CKite& k) { k._outputVideoColorRange = 3; }, "0000c000"},
        {"HDMI audio", [](CKite& k) { k._outputHDMIAudioChannels = 3; }, "00000003"},
        {"analog audio", [](CKite& k) { k._outputAnalogAudio = 3; }, "0000000c"},
        {"2xHD channel", [](CKite& k) { k._output2xHDChannel = 1; }, "00000010"},
        // values wider than their field lose their upper bits
        {"input format 5", [](CKite& k) { k._inputVideoFormat = 5; }, "01000000"},
        {"input range 3", [](CKite& k) { k._inputVideoColorRange = 3; }, "40000000"},
        {"2xHD channel 2", [](CKite& k) { k._output2xHDChannel = 2; }, "00000000"},
        {"output range 7", [](CKite& k) { k._outputVideoColorRange = 7; }, "0000c000"},
        {"negative", [](CKite& k) { k._input3G_BMode = -1; }, "00030000"},
        {"everything",
         [](CKite& k) {
             // Byte 0 adds up to 0x03 + 0x0c + 0x30 + 0x40 = 0x7f, so its top bit stays free. Byte
             // 3 is 0x03 + 0x0c + 0x10 + 0x20 = 0x3f, where 0x20 comes from the centre cut being
             // off.
             k._inputVideoFormat = k._inputVideoColor = k._inputVideoBitDepth = k._input3G_BMode = 3;
             k._inputVideoColorRange = 1;
             k._outputVideoMode = k._outputVideoFormat = k._outputVideoBitDepth = k._outputVideoColorRange = 3;
             k._outputHDMIAudioChannels = k._outputAnalogAudio = 3;
             k._output2xHDChannel = 1;
             k._output2KCenterCutIsOn = false;
         },
         "7f03ff3f"},
    };
    for (const auto& c : cases) {
        CKite kite(0, 0);
        c.set(kite);
        EXPECT_EQ(Packed(kite).toHex(), QByteArray(c.word)) << c.what;
        // PackByte must agree with PackWord byte by byte. The cast is needed because QByteArray
        // holds char, which may be signed: 0xc0 would then compare as -64.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(kite.PackByte(i), static_cast<unsigned char>(Word(c.word)[i])) << c.what;
    }
    const CKite kite(0, 0);
    // An index outside the word, on either side, yields 0.
    EXPECT_EQ(kite.PackByte(4), 0);
    EXPECT_EQ(kite.PackByte(-1), 0);
}

TEST(KiteTest, DecodeTable)
{
    struct Case
    {
        const char* word;
        std::function<void(const CKite&)> check;
    };
    // The words are chosen to set neighbouring fields to different values, so that a wrong shift
    // or two swapped fields shows up.
    const Case cases[] = {
        {"00000020",
         [](const CKite& k) {
             EXPECT_FALSE(k._output2KCenterCutIsOn);
             EXPECT_EQ(Packed(k).toHex(), QByteArray("00000020"));
         }},
        {"00000000", [](const CKite& k) { EXPECT_TRUE(k._output2KCenterCutIsOn); }},
        {"0000c000", [](const CKite& k) { EXPECT_EQ(k._outputVideoColorRange, 3) << "a value the list lacks"; }},
        {"ffffffff",
         [](const CKite& k) {
             // With all bits set, a field decodes to the largest number it can hold: 3 for two
             // bits, 1 for one bit. The centre cut reads as off because its bit is inverted.
             EXPECT_EQ(k._inputVideoFormat, 3);
             EXPECT_EQ(k._inputVideoColor, 3);
             EXPECT_EQ(k._inputVideoBitDepth, 3);
             EXPECT_EQ(k._inputVideoColorRange, 1);
             EXPECT_EQ(k._input3G_BMode, 3);
             EXPECT_EQ(k._outputVideoMode, 3);
             EXPECT_EQ(k._outputVideoFormat, 3);
             EXPECT_EQ(k._outputVideoBitDepth, 3);
             EXPECT_EQ(k._outputVideoColorRange, 3);
             EXPECT_EQ(k._outputHDMIAudioChannels, 3);
             EXPECT_EQ(k._outputAnalogAudio, 3);
             EXPECT_EQ(k._output2xHDChannel, 1);
             EXPECT_FALSE(k._output2KCenterCutIsOn);
             EXPECT_EQ(Packed(k).toHex(), QByteArray("7f03ff3f")) << "unused bits are sent as 0";
         }},
        {"2d010000",
         [](const CKite& k) {
             // 0x2d is 0010 1101. Read from the low end in pairs it gives format 01 = 1, colour 11
             // = 3 and bit depth 10 = 2; bit 6 is clear, so the range is 0.
             EXPECT_EQ(k._inputVideoFormat, 1);
             EXPECT_EQ(k._inputVideoColor, 3);
             EXPECT_EQ(k._inputVideoBitDepth, 2);
             EXPECT_EQ(k._inputVideoColorRange, 0);
             EXPECT_EQ(k._input3G_BMode, 1);
         }},
        {"00002600",
         [](const CKite& k) {
             // 0x26 is 0010 0110: mode 2, format 1, bit depth 2 and range 0, again from the low
             // end.
             EXPECT_EQ(k._outputVideoMode, 2);
             EXPECT_EQ(k._outputVideoFormat, 1);
             EXPECT_EQ(k._outputVideoBitDepth, 2);
             EXPECT_EQ(k._outputVideoColorRange, 0);
         }},
        {"00000019",
         [](const CKite& k) {
             // 0x19 is 0001 1001: HDMI audio 1, analog audio 2 and the 2xHD channel in bit 4. Bit
             // 5 is clear, so the centre cut stays on.
             EXPECT_EQ(k._outputHDMIAudioChannels, 1);
             EXPECT_EQ(k._outputAnalogAudio, 2);
             EXPECT_EQ(k._output2xHDChannel, 1);
             EXPECT_TRUE(k._output2KCenterCutIsOn);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        CKite kite(0, 0);
        kite._inputVideoFormat = 2; // decoding overwrites every field
        kite._output2KCenterCutIsOn = false;
        // The temporary QByteArray lives until the end of this full expression, so the pointer is
        // valid during the call. Keeping the pointer for a later statement would leave it
        // dangling.
        kite.DecodeWord(reinterpret_cast<const unsigned char*>(Word(c.word).constData()));
        c.check(kite);
    }
}

TEST(KiteTest, DefaultsAndConstruction)
{
    CKite kite(3, 4);
    EXPECT_EQ(kite.mFpgaId, 3);
    EXPECT_EQ(kite.mBlockId, 4);
    EXPECT_TRUE(kite._output2KCenterCutIsOn);
    EXPECT_EQ(kite.WordSize(), 4);
    EXPECT_EQ(kite.GroupName(), QStringLiteral("KITE-3G"));

    // All fields are moved off their defaults first; otherwise SetDefaults could do nothing and
    // still pass.
    const unsigned char ones[4] = {0xff, 0xff, 0xff, 0xff};
    kite.DecodeWord(ones);
    // SetDefaults reports success as 0. The default word is all zeros although the centre cut is
    // on, because of the inverted bit.
    EXPECT_EQ(kite.SetDefaults(), 0);
    EXPECT_EQ(Packed(kite).toHex(), QByteArray("00000000"));
    EXPECT_TRUE(kite._output2KCenterCutIsOn);
    EXPECT_EQ(kite._outputAnalogAudio, 0);
}

// ---------------------------------------------------------------- Kite-3D

TEST(Kite3dTest, PackTable)
{
    // This word has three bytes. In the flips row, left 3 gives 0x0c and right 1 gives 0x10 in
    // byte 0, together 0x1c. A range of 4 has no bit within the two-bit field and packs as 0.
    const PackCase<CKite3d> cases[] = {
        {"defaults", [](CKite3d&) {}, "000000"},
        {"flips", [](CKite3d& k) { k._inputFlipLeft = 3; k._inputFlipRight = 1; }, "1c0000"},
        {"HDMI audio 8 Channel", [](CKite3d& k) { k._hdmiAudioOut = 2; }, "000080"},
        {"3D mode", [](CKite3d& k) { k._hdmi3dMode = 3; }, "030000"},
        {"protocol", [](CKite3d& k) { k._protocol = 2; }, "000200"},
        {"colour space", [](CKite3d& k) { k._colorSpace = 3; }, "000c00"},
        {"colour range", [](CKite3d& k) { k._colorRange = 2; }, "002000"},
        {"SDI select", [](CKite3d& k) { k._hdmiVideoSelect = 3; }, "000003"},
        {"analog audio", [](CKite3d& k) { k._analogAudioOut = 1; }, "000010"},
        {"HDMI audio 7", [](CKite3d& k) { k._hdmiAudioOut = 7; }, "0000c0"},
        {"range 4 is cut to 0", [](CKite3d& k) { k._colorRange = 4; }, "000000"},
    };
    for (const auto& c : cases) {
        CKite3d block(0, 0);
        c.set(block);
        EXPECT_EQ(Packed(block).toHex(), QByteArray(c.word)) << c.what;
    }
    CKite3d block(0, 0);
    block._hdmi3dMode = 3;
    EXPECT_EQ(block.PackByte(0), 3);
    // Index 3 is a real byte in the four-byte models but lies past the end here, so it must yield
    // 0.
    EXPECT_EQ(block.PackByte(3), 0) << "the word has three bytes";
    EXPECT_EQ(block.WordSize(), 3);
    EXPECT_EQ(block.GroupName(), QStringLiteral("KITE-3D"));
}

TEST(Kite3dTest, DecodeIgnoresUnusedBits)
{
    struct Case
    {
        const char* word;
        // The order must match the array built from the block below, since the two are compared by
        // index.
        int fields[9]; // in settings file order
    };
    // The first three words set just bits that belong to no field: bits 2-3 of byte 2, then bits
    // 6-7 of byte 1 and of byte 0. In "1b2d93", 0x1b gives mode 3, left 2, right 1; 0x2d gives
    // protocol 1, colour space 3, range 2; 0x93 gives select 3, analog audio 1, HDMI audio 2.
    const Case cases[] = {
        {"00000c", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"00c000", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"c00000", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1b2d93", {3, 2, 1, 1, 3, 2, 3, 1, 2}},
        {"ffffff", {3, 3, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        CKite3d block(0, 0);
        // A non-zero start value shows that decoding a zero field really writes it.
        block._protocol = 1;
        block.DecodeWord(reinterpret_cast<const unsigned char*>(Word(c.word).constData()));
        const int actual[9] = {block._hdmi3dMode,     block._inputFlipLeft, block._inputFlipRight,
                               block._protocol,       block._colorSpace,    block._colorRange,
                               block._hdmiVideoSelect, block._analogAudioOut, block._hdmiAudioOut};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(actual[i], c.fields[i]) << c.word << " field " << i;
    }
}

// ---------------------------------------------------------------- MOTH2

TEST(Moth2Test, PackTable)
{
    // Byte 3 holds two four-bit fields, the format in the high half and the frame rate in the low
    // half: 9 gives 0x90 and 15 gives 0x0f. The SD format is a single bit, bit 2 of byte 0, so 1
    // gives 0x04 and 2 is lost.
    const PackCase<CMoth2> cases[] = {
        {"defaults", [](CMoth2&) {}, "00000000"},
        {"WUXGA", [](CMoth2& m) { m._outputFormat = 9; }, "00000090"},
        {"VESA", [](CMoth2& m) { m._outputFrameRate = 15; }, "0000000f"},
        {"anamorphic", [](CMoth2& m) { m._outputSDFormat = 1; }, "04000000"},
        {"protocol", [](CMoth2& m) { m._outputVideoMode = 2; }, "00020000"},
        {"colour space", [](CMoth2& m) { m._outputVideoFormat = 3; }, "000c0000"},
        {"deep colour", [](CMoth2& m) { m._outputVideoDeepColor = 2; }, "00200000"},
        {"colour range", [](CMoth2& m) { m._outputVideoColorRange = 2; }, "00800000"},
        {"HDMI audio", [](CMoth2& m) { m._outputHDMIAudioChannels = 2; }, "00000200"},
        {"analog audio", [](CMoth2& m) { m._outputAnalogAudio = 3; }, "00000c00"},
        {"scaling", [](CMoth2& m) { m._outputScaling = 2; }, "00002000"},
        {"format 0x1F keeps 4 bits", [](CMoth2& m) { m._outputFormat = 0x1F; }, "000000f0"},
        {"SD format 2 is cut to 0", [](CMoth2& m) { m._outputSDFormat = 2; }, "00000000"},
    };
    for (const auto& c : cases) {
        CMoth2 block(0, 0);
        c.set(block);
        EXPECT_EQ(Packed(block).toHex(), QByteArray(c.word)) << c.what;
    }
    EXPECT_EQ(CMoth2(0, 0).GroupName(), QStringLiteral("MOTH2"));
}

TEST(Moth2Test, DecodeTable)
{
    CMoth2 block(0, 0);
    // 0x57 splits into format 5 and frame rate 7. Decoding keeps codes that the lists do not
    // offer, so what the module holds is not altered by reading it.
    block.DecodeWord(reinterpret_cast<const unsigned char*>(Word("00000057").constData()));
    EXPECT_EQ(block._outputFormat, 5) << "a code no list entry offers";
    EXPECT_EQ(block._outputFrameRate, 7);

    // 0xfb has every bit set except bit 2, so a decoder that looked at any other bit would not
    // give 0.
    block.DecodeWord(reinterpret_cast<const unsigned char*>(Word("fb000000").constData()));
    EXPECT_EQ(block._outputSDFormat, 0) << "only bit 2 of byte 0 is used";
    block.DecodeWord(reinterpret_cast<const unsigned char*>(Word("ffffffff").constData()));
    EXPECT_EQ(block._outputSDFormat, 1);
    // Bits outside the fields are dropped on packing: byte 0 falls from 0xff to 0x04 and byte 2
    // from 0xff to 0x3f.
    EXPECT_EQ(Packed(block).toHex(), QByteArray("04ff3fff"));

    // 0xe6 is 1110 0110: mode 2, format 1, deep colour 2, range 3. 0x2d is 0010 1101: HDMI audio
    // 1, analog audio 3, scaling 2.
    block.DecodeWord(reinterpret_cast<const unsigned char*>(Word("00e62d00").constData()));
    EXPECT_EQ(block._outputVideoMode, 2);
    EXPECT_EQ(block._outputVideoFormat, 1);
    EXPECT_EQ(block._outputVideoDeepColor, 2);
    EXPECT_EQ(block._outputVideoColorRange, 3);
    EXPECT_EQ(block._outputHDMIAudioChannels, 1);
    EXPECT_EQ(block._outputAnalogAudio, 3);
    EXPECT_EQ(block._outputScaling, 2);
}

// ---------------------------------------------------------------- all models

std::vector<std::unique_ptr<CConfigBlockIF>> AllBlocks()
{
    // Create hands back a raw pointer that the caller owns, so each block goes straight into a
    // unique_ptr. The type numbers 1, 2 and 3 are CKite, CMoth2 and CKite3d; a new model has to be
    // added here to be covered by the table tests.
    std::vector<std::unique_ptr<CConfigBlockIF>> blocks;
    for (int type : {1, 2, 3})
        blocks.emplace_back(ConfigBlocks::Create(type, 0, 0));
    return blocks;
}

TEST(ConfigBlocksTest, FactoryByModuleType)
{
    // The temporary unique_ptr frees the block after the comparison, at the end of the full
    // expression, so the cast still sees a live object.
    EXPECT_NE(dynamic_cast<CKite*>(std::unique_ptr<CConfigBlockIF>(ConfigBlocks::Create(1, 0, 0)).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CMoth2*>(std::unique_ptr<CConfigBlockIF>(ConfigBlocks::Create(2, 0, 0)).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CKite3d*>(std::unique_ptr<CConfigBlockIF>(ConfigBlocks::Create(3, 0, 0)).get()),
              nullptr);
    // Type numbers on both sides of the valid range give null instead of a fallback model.
    for (int type : {0, 4, -1, 255})
        EXPECT_EQ(ConfigBlocks::Create(type, 0, 0), nullptr) << type;
    // Compares addresses: LayoutFor must return the model's own shared description, not an equal
    // copy.
    EXPECT_EQ(ConfigBlocks::LayoutFor(2), &CMoth2::Description());
    EXPECT_EQ(ConfigBlocks::LayoutFor(0), nullptr);

    // Two different ids show that they are not swapped on their way into the block.
    std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(3, 7, 9));
    EXPECT_EQ(block->mFpgaId, 7);
    EXPECT_EQ(block->mBlockId, 9);
}

TEST(ConfigBlocksTest, TablesAreConsistent)
{
    for (const auto& block : AllBlocks()) {
        const CConfigLayout& layout = block->Layout();
        SCOPED_TRACE(block->GroupName().toStdString());
        // Both sets are made anew for each block, so two models may share a key but one model may
        // not use it twice.
        std::set<QString> keys;
        std::set<QString> combos;
        int usedBits[4] = {0, 0, 0, 0};
        for (const CSettingDef& def : layout.mSettings) {
            SCOPED_TRACE(def.mKey.toStdString());
            EXPECT_TRUE(keys.insert(def.mKey).second) << "duplicate key";
            EXPECT_TRUE(combos.insert(def.mComboBox).second) << "duplicate list";
            EXPECT_TRUE(def.mKey.startsWith(QLatin1Char('_')));
            EXPECT_TRUE(def.mComboBox.startsWith(QLatin1Char('m')));
            EXPECT_TRUE(def.mComboBox.endsWith(QStringLiteral("ComboBox")));
            // An assertion that ends the test, because mByte is used as an index into usedBits
            // just below.
            ASSERT_LT(def.mByte, layout.mWordSize);
            // Mask() is the unshifted mask. A two-bit field at shift 4 gives 3 << 4 = 0x30;
            // anything above 0xFF would mean that the field runs over the end of its byte.
            const int bits = def.Mask() << def.mShift;
            EXPECT_LE(bits, 0xFF);
            // usedBits collects the bits claimed so far in each byte, so a shared bit is reported
            // at the second field that claims it.
            EXPECT_EQ(usedBits[def.mByte] & bits, 0) << "fields overlap";
            usedBits[def.mByte] |= bits;

            std::set<QString> texts;
            for (std::size_t i = 0; i < def.mEntries.size(); ++i) {
                const CSettingEntry& entry = def.mEntries[i];
                EXPECT_TRUE(texts.insert(entry.mText).second) << "duplicate entry text";
                // An entry wider than its field would be cut when packed and come back from the
                // module as a different choice.
                EXPECT_EQ(entry.mValue & def.Mask(), entry.mValue) << "entry value does not fit the field";
                // Only ItemData lists carry their own values. In the other mappings the list
                // position is taken as the value, so inserting or reordering entries there would
                // change what is sent.
                if (def.mMapping != CListMapping::ItemData) {
                    EXPECT_EQ(entry.mValue, static_cast<int>(i)) << "list position is the value";
                }
            }
            EXPECT_NE(def.EntryForValue(def.mDefault), nullptr) << "the default is offered";
        }
    }
}

TEST(ConfigBlocksTest, EveryEntryRoundTripsThroughTheWord)
{
    for (const auto& block : AllBlocks()) {
        const int type = block->Layout().mTypeId;
        for (const CSettingDef& def : block->Layout().mSettings) {
            for (const CSettingEntry& entry : def.mEntries) {
                std::unique_ptr<CConfigBlockIF> source(ConfigBlocks::Create(type, 0, 0));
                // The entry is chosen by its text, so this also shows that each text leads back to
                // its own entry.
                ASSERT_EQ(source->SetSetting(def.mKey, entry.mText), CConfigBlockIF::SetResult::Ok);
                const QByteArray word = source->PackWord();
                std::unique_ptr<CConfigBlockIF> target(ConfigBlocks::Create(type, 0, 0));
                const unsigned char ones[4] = {0xff, 0xff, 0xff, 0xff};
                // Starting from all ones means that the second decode has to overwrite every
                // field; bits left behind would change the text or the word. Four bytes are enough
                // for the three-byte model too.
                target->DecodeWord(ones);
                target->DecodeWord(reinterpret_cast<const unsigned char*>(word.constData()));
                EXPECT_EQ(target->EntryText(def.mKey), entry.mText) << def.mKey.toStdString();
                EXPECT_EQ(target->PackWord(), word);
            }
        }
    }
}

// ---------------------------------------------------------------- settings by key

TEST(SettingsTableTest, ListShowsValuesAndEntryTexts)
{
    CKite kite(0, 0);
    kite._inputVideoBitDepth = 2;
    kite._outputVideoColorRange = 3;
    const auto states = kite.ListSettings();
    // Ends the test on a wrong count, since the loop below uses the same index for order, which
    // has 13 names.
    ASSERT_EQ(states.size(), 13u);
    // This is the order of the settings table, not of the bits in the word: bit depth comes before
    // colour here but sits above it in byte 0.
    const char* order[] = {"_inputVideoFormat",      "_inputVideoBitDepth",     "_inputVideoColor",
                           "_inputVideoColorRange",  "_input3G_BMode",          "_outputVideoFormat",
                           "_outputVideoBitDepth",   "_outputVideoColorRange",  "_outputVideoMode",
                           "_output2xHDChannel",     "_output2KCenterCutIsOn",  "_outputHDMIAudioChannels",
                           "_outputAnalogAudio"};
    for (std::size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(states[i].mDef->mKey, QLatin1String(order[i]));
    EXPECT_EQ(states[0].mText, QStringLiteral("Auto"));
    EXPECT_EQ(states[1].mValue, 2);
    EXPECT_EQ(states[1].mText, QStringLiteral("10 Bit"));
    EXPECT_EQ(states[3].mText, QStringLiteral("SMPTE"));
    EXPECT_EQ(states[7].mValue, 3);
    // The number is still reported, so an empty text means "not in the list" and not "not set".
    EXPECT_EQ(states[7].mText, QString()) << "a value the list does not offer";
    // The bool field is reported as 1 or 0 like the other fields.
    EXPECT_EQ(states[10].mValue, 1);
    EXPECT_EQ(states[10].mText, QStringLiteral("On"));
    EXPECT_EQ(states[12].mText, QStringLiteral("Ch 1+2"));

    EXPECT_EQ(CKite3d(0, 0).ListSettings().size(), 9u);
    EXPECT_EQ(CMoth2(0, 0).ListSettings().size(), 10u);
}

TEST(SettingsTableTest, SetSettingAcceptsEntryTextsAndOfferedValues)
{
    using R = CConfigBlockIF::SetResult;
    struct Case
    {
        int type;
        const char* key;
        const char* input;
        R result;
        int value; // field afterwards (unchanged default on failure)
    };
    // The input is compared with the entry texts first, ignoring case and outer blanks, and only
    // then taken as a number that the list must offer. Frame rate "25" therefore gives 2, the
    // value of the entry with that text, while "15" gives 15, the value of VESA. "7" fits the
    // four-bit field but is refused because no entry has it. Keys work with or without the leading
    // underscore.
    const Case cases[] = {
        {1, "_inputVideoBitDepth", "10 Bit", R::Ok, 2},
        {1, "inputVideoBitDepth", "12 Bit", R::Ok, 3},
        {1, "_inputVideoBitDepth", "3", R::Ok, 3},
        {1, "_inputVideoBitDepth", "1", R::InvalidValue, 0}, // 1 is not offered
        {1, "_inputVideoBitDepth", "11 Bit", R::InvalidValue, 0},
        {1, "_output2KCenterCutIsOn", "Off", R::Ok, 0},
        {1, "_output2KCenterCutIsOn", "2", R::InvalidValue, 1},
        {1, "_outputAnalogAudio", "ch 7+8", R::Ok, 3},
        {1, "_nosuchsetting", "Auto", R::UnknownKey, -1},
        {1, "_outputFormat", "Auto", R::UnknownKey, -1}, // a MOTH2 key
        {2, "_outputFrameRate", "25", R::Ok, 2},        // the entry text wins over the number
        {2, "_outputFrameRate", "50", R::Ok, 5},
        {2, "_outputFrameRate", "15", R::Ok, 15},
        {2, "_outputFrameRate", "VESA", R::Ok, 15},
        {2, "_outputFrameRate", " vesa ", R::Ok, 15},
        {2, "_outputFrameRate", "7", R::InvalidValue, 0},
        {2, "_outputFormat", "WUXGA", R::Ok, 9},
        {2, "_outputFormat", "5", R::InvalidValue, 0},
        {2, "_outputAnalogAudio", "channel 5+6", R::Ok, 2},
        {2, "_outputAnalogAudio", "Channel 5+6", R::Ok, 2},
        {3, "_hdmiVideoSelect", "SDI 2 ", R::Ok, 2},
        {3, "_hdmiVideoSelect", "SDI 2", R::Ok, 2},
        {3, "_hdmi3dMode", "Auto", R::Ok, 0},
        {3, "_hdmi3dMode", "Frame Packed", R::Ok, 3},
        {3, "_colorRange", "", R::InvalidValue, 0},
        {3, "_colorRange", "Full Range", R::Ok, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- '" + c.input + "'");
        std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(c.type, 0, 0));
        const QByteArray before = block->PackWord();
        EXPECT_EQ(block->SetSetting(QString::fromLatin1(c.key), QString::fromLatin1(c.input)), c.result);
        // GetField leaves the variable alone for an unknown key, so -1 survives and matches those
        // rows. A refused value still has a known key, so there GetField succeeds and returns the
        // default.
        int value = -1;
        EXPECT_EQ(block->GetField(QString::fromLatin1(c.key), value), c.result != R::UnknownKey);
        EXPECT_EQ(value, c.value);
        if (c.result != R::Ok) {
            EXPECT_EQ(block->PackWord(), before) << "a refused value changes nothing";
        }
    }
}

TEST(SettingsTableTest, RawFieldAccessByKey)
{
    CMoth2 moth(0, 0);
    // SetField skips the list check that SetSetting makes: 5 is refused for this key there and
    // stored here.
    EXPECT_TRUE(moth.SetField(QStringLiteral("_outputFormat"), 5));
    EXPECT_EQ(moth._outputFormat, 5) << "raw values are stored unvalidated";
    EXPECT_EQ(moth.EntryText(QStringLiteral("_outputFormat")), QString());
    EXPECT_EQ(moth.SetSetting(QStringLiteral("outputScaling"), 2), CConfigBlockIF::SetResult::Ok);
    EXPECT_EQ(moth._outputScaling, 2);
    EXPECT_EQ(moth.EntryText(QStringLiteral("_outputScaling")), QStringLiteral("Scale"));
    EXPECT_FALSE(moth.SetField(QStringLiteral("_bogus"), 1));
    // An unknown key gives the same empty text as a value without an entry. The result of SetField
    // or GetField tells the two apart.
    EXPECT_EQ(moth.EntryText(QStringLiteral("_bogus")), QString());

    CKite kite(0, 0);
    EXPECT_TRUE(kite.SetField(QStringLiteral("_output2KCenterCutIsOn"), 0));
    EXPECT_FALSE(kite._output2KCenterCutIsOn);
    // The field is a bool, so 7 is not kept: it reads back as 1.
    EXPECT_TRUE(kite.SetField(QStringLiteral("_output2KCenterCutIsOn"), 7));
    EXPECT_TRUE(kite._output2KCenterCutIsOn) << "any non-zero value switches it on";
    int value = -1;
    EXPECT_TRUE(kite.GetField(QStringLiteral("output2KCenterCutIsOn"), value));
    EXPECT_EQ(value, 1);
}

TEST(SettingsTableTest, PageMappingsOfTheListsThatCarryData)
{
    const CSettingDef* depth = CKite::Description().Find(QStringLiteral("_inputVideoBitDepth"));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->mMapping, CListMapping::ItemData);
    EXPECT_EQ(depth->mComboBox, QStringLiteral("mInputBitDepthComboBox"));
    // Positions and values differ in this list: value 2 is the second entry, and value 1 has no
    // entry, which gives -1. Using the position as the value would send the wrong depth.
    EXPECT_EQ(depth->PositionOfValue(2), 1);
    EXPECT_EQ(depth->PositionOfValue(1), -1);

    const CSettingDef* standard = CMoth2::Description().Find(QStringLiteral("_outputFormat"));
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->mMapping, CListMapping::ItemData);
    EXPECT_EQ(standard->mEntries.at(2).mText, QStringLiteral("WUXGA"));
    // The third entry carries 9, so position 2 must not be packed in its place; the same holds for
    // VESA, at position 1 with value 15.
    EXPECT_EQ(standard->mEntries.at(2).mValue, 9);
    const CSettingDef* rate = CMoth2::Description().Find(QStringLiteral("_outputFrameRate"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->mEntries.at(1).mText, QStringLiteral("VESA"));
    EXPECT_EQ(rate->mEntries.at(1).mValue, 15);

    EXPECT_EQ(CKite::Description().Find(QStringLiteral("_output2KCenterCutIsOn"))->mMapping, CListMapping::Switch);
    // The trailing blank belongs to the stored text. SetSetting accepts "Auto" all the same
    // because it ignores outer blanks, but an exact comparison with the text needs the blank.
    EXPECT_EQ(CKite3d::Description().Find(QStringLiteral("_hdmi3dMode"))->mEntries.at(0).mText,
              QStringLiteral("Auto "));
    EXPECT_EQ(CKite3d::Description().Find(QStringLiteral("hdmiVideoSelect"))->mComboBox,
              QStringLiteral("mVideoSdiInSelectComboBox"));
}

} // namespace
