// Device settings files: saving and loading each model's group through
// QSettings in INI format, and files that are damaged or not settings files.
#include "app/DeviceSettingsFile.h"
#include "config/CKite.h"
#include "config/CKite3d.h"
#include "config/CMoth2.h"
#include "config/ConfigBlocks.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Saves blocks to INI files in a temporary folder and loads them back, then loads files that are
// incomplete, damaged or absent. Save and Load enter the group named after the model before they
// hand QSettings to the block, so a block sees just the keys of its own model. Loading starts from
// the factory defaults and overwrites what the group contains, which is why the tests first set
// fields to other values. The last test goes through DeviceSettingsFile, which reads the file by
// path.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Uses EXPECT because ASSERT macros need a function that returns void. The QFile closes on
    // return, which flushes the content before a test opens the path. Truncating lets cases reuse
    // a name without remains of longer content.
    QString WriteFile(const char* name, const QByteArray& content) const
    {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    static void Save(CConfigBlockIF& block, const QString& path)
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(block.GroupName());
        EXPECT_TRUE(block.SaveSettings(settings));
        settings.endGroup();
        // Forces the write now, so that status() reports its errors and the file can be read at
        // once by other means.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    // Expects success from LoadSettings even for missing or damaged files: bad content leads to
    // defaults or zeros, not to a failure.
    static void Load(CConfigBlockIF& block, const QString& path)
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(block.GroupName());
        EXPECT_TRUE(block.LoadSettings(settings));
        settings.endGroup();
    }

    // Sets every field to a non-default value that its list offers.
    static void ChooseLastEntries(CConfigBlockIF& block)
    {
        for (const CSettingDef& def : block.Layout().mSettings) {
            const CSettingEntry& last = def.mEntries.back();
            // This needs at least two different values in every list, since with one entry the
            // first and the last coincide.
            const CSettingEntry& chosen = last.mValue == def.mDefault ? def.mEntries.front() : last;
            ASSERT_EQ(block.SetSetting(def.mKey, chosen.mValue), CConfigBlockIF::SetResult::Ok);
        }
    }

    // Compares stored numbers rather than packed words, because packing would hide a difference: 5
    // and 1 look the same in a two-bit field.
    static std::vector<int> Values(const CConfigBlockIF& block)
    {
        std::vector<int> values;
        for (const auto& state : block.ListSettings())
            values.push_back(state.mValue);
        return values;
    }

    QTemporaryDir dir;
};

TEST_F(SettingsFileTest, SaveAndLoadRestoreEveryField)
{
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CConfigBlockIF> saved(ConfigBlocks::Create(type, 0, 0));
        ChooseLastEntries(*saved);
        const QString path = Path("roundtrip.ini");
        // QSettings keeps groups that it finds in a file, so without this the group of the
        // previous model would stay in it.
        QFile::remove(path);
        Save(*saved, path);

        std::unique_ptr<CConfigBlockIF> loaded(ConfigBlocks::Create(type, 0, 0));
        Load(*loaded, path);
        EXPECT_EQ(Values(*loaded), Values(*saved));
        // Guards against a test that proves nothing: if the saved values were the defaults, a load
        // that read no key would pass.
        EXPECT_NE(Values(*loaded), Values(*std::unique_ptr<CConfigBlockIF>(ConfigBlocks::Create(type, 0, 0))));
    }
}

TEST_F(SettingsFileTest, ValuesAreDecimalIntegersInTheModelGroup)
{
    CKite kite(0, 0);
    kite._output2KCenterCutIsOn = false;
    kite._inputVideoBitDepth = 3;
    Save(kite, Path("kite.ini"));

    QFile file(Path("kite.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[KITE-3G]")) << text;
    // The bool is written as 0 or 1 and not as a word, because loading expects a number.
    EXPECT_TRUE(text.contains("_output2KCenterCutIsOn=0\n")) << text;
    EXPECT_TRUE(text.contains("_inputVideoBitDepth=3\n")) << text;
    // Fields at their default are written too, so the file holds the full state.
    EXPECT_EQ(text.count('='), 13) << "one key per field";

    // Saving again to the same file must replace the old value, here 0 by 1.
    kite._output2KCenterCutIsOn = true;
    Save(kite, Path("kite.ini"));
    QSettings settings(Path("kite.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("KITE-3G/_output2KCenterCutIsOn")).toString(), QStringLiteral("1"));
}

TEST_F(SettingsFileTest, MissingKeysAndForeignGroupsGiveFactoryDefaults)
{
    CKite kite(0, 0);
    kite._output2KCenterCutIsOn = false;
    kite._outputAnalogAudio = 2;
    Save(kite, Path("kite.ini"));

    // a MOTH2 block finds no group of its own in a Kite-3G file
    CMoth2 moth(0, 0);
    // Both fields are set off their defaults, so an all-zero word shows that loading resets them
    // even without a matching group.
    moth._outputFormat = 9;
    moth._outputScaling = 1;
    Load(moth, Path("kite.ini"));
    EXPECT_EQ(moth.PackWord().toHex(), QByteArray("00000000"));

    // keys that are missing keep their defaults; keys of other groups and unknown keys are ignored
    const QString partial = WriteFile("partial.ini", "[MOTH2]\n_outputFormat=3\n_outputBogus=7\n"
                                                     "[KITE-3G]\n_outputScaling=2\n");
    moth._outputScaling = 1;
    moth._outputFrameRate = 6;
    Load(moth, partial);
    EXPECT_EQ(moth._outputFormat, 3);
    // The value 2 stands in the Kite-3G group and must not reach this block; the 1 set before
    // loading must be gone as well.
    EXPECT_EQ(moth._outputScaling, 0);
    EXPECT_EQ(moth._outputFrameRate, 0);

    CKite fresh(0, 0);
    fresh._output2KCenterCutIsOn = false;
    Load(fresh, Path("does-not-exist.ini"));
    EXPECT_TRUE(fresh._output2KCenterCutIsOn);
}

TEST_F(SettingsFileTest, ValuesAreNotValidatedButMaskedWhenPacked)
{
    struct Case
    {
        const char* line;
        int value;      // the field after loading
        const char* word;
    };
    // Text that is not a decimal int counts as 0, not as a missing key. For the centre cut the two
    // differ: "true" becomes 0 and switches it off, while a missing key leaves the default, on.
    // 99999999999 overflows an int and gives 0 as well. Out-of-range numbers stay in the field and
    // are cut on packing: 5 & 3 is 1, and -1 & 3 is 3.
    const Case cases[] = {
        {"_inputVideoFormat=5", 5, "01000000"},
        {"_inputVideoFormat=abc", 0, "00000000"},
        {"_inputVideoFormat=", 0, "00000000"},
        {"_inputVideoFormat=0x3", 0, "00000000"},
        {"_inputVideoFormat=2.5", 0, "00000000"},
        {"_inputVideoFormat=1, 2", 0, "00000000"},
        {"_inputVideoFormat=99999999999", 0, "00000000"},
        {"_inputVideoFormat=-1", -1, "03000000"},
        {"_output2KCenterCutIsOn=2", 1, "00000000"},
        {"_output2KCenterCutIsOn=-7", 1, "00000000"},
        {"_output2KCenterCutIsOn=0", 0, "00000020"},
        {"_output2KCenterCutIsOn=true", 0, "00000020"}, // not a number: 0, so off
        {"_output2KCenterCutIsOn=@Invalid()", 0, "00000020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString path = WriteFile("values.ini", QByteArray("[KITE-3G]\n") + c.line + "\n");
        CKite kite(0, 0);
        // In the centre cut rows this key is absent, so it must fall back to 0; if the 1 survived,
        // the word would start with 01.
        kite._inputVideoFormat = 1;
        Load(kite, path);
        const QString key = QString::fromLatin1(c.line).section(QLatin1Char('='), 0, 0);
        // A start value that no row expects, so a GetField that wrote nothing would be noticed.
        int value = 12345;
        ASSERT_TRUE(kite.GetField(key, value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(kite.PackWord().toHex(), QByteArray(c.word));
    }
}

TEST_F(SettingsFileTest, DamagedOrForeignFilesLoadDefaults)
{
    QByteArray binary;
    // 167 is odd, so every 256 steps produce each byte value once. The sequence is fixed (13, 180,
    // 91, ...), so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>((i * 167 + 13) & 0xFF));
    // The row with embedded zeros passes its length, 3 + 9 + 1 + 11 = 24, because the text would
    // otherwise end at the first zero.
    const QByteArray contents[] = {
        binary,
        QByteArray("\0\0\0[KITE-3D]\0_protocol=2", 24),
        "<?xml version=\"1.0\"?><settings><KITE-3D _protocol=\"2\"/></settings>",
        "[KITE-3D\n_protocol=2\n",
        "[KITE-3D]\n_protocol\n_colorSpace==3\n=4\n",
        "[KITE-3D]\n_protocol=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10garbage)\n",
        "[KITE-3D]\n_protocol=@ByteArray(2)\n_colorSpace=@Rect(1 2 3 4)\n",
        QByteArray(70000, '['),
    };
    // The trace shows the row number, as the contents themselves are not readable.
    int index = 0;
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(index++);
        const QString path = WriteFile("damaged.ini", content);
        CKite3d block(0, 0);
        block._analogAudioOut = 3;
        Load(block, path);
        EXPECT_EQ(block._analogAudioOut, 0) << "defaults first";
        // Which values come out is left open for these files; they just have to stay within what a
        // two-bit field can hold.
        for (const auto& state : block.ListSettings())
            EXPECT_TRUE(state.mValue >= 0 && state.mValue <= 3)
                << state.mDef->mKey.toStdString() << "=" << state.mValue;
    }

    // a folder where the file should be cannot be read
    CKite3d block(0, 0);
    block._protocol = 2;
    Load(block, dir.path());
    EXPECT_EQ(block._protocol, 0);
}

// Settings files are opened by the user: values that QSettings would turn
// into deserialised objects (a crafted list length once made it allocate
// gigabytes) are read as what they are, text that is not a number.
TEST_F(SettingsFileTest, SerialisedValuesAreNotDeserialised)
{
    // The doubled backslashes put a single one into the file, so the escapes are left for the INI
    // reader and not resolved by the compiler.
    const QString path = WriteFile("crafted.ini",
                                   "[KITE-3D]\n"
                                   "_hdmi3dMode=2\n"
                                   "_protocol=@ByteArray(2)\n"
                                   "_colorSpace=\"@Variant(\\0\\0\\0\\v2\\0\\0^0\\x3)\"\n"
                                   "_inputFlipRight=1, @Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10)\n"
                                   "@Variant(\\0\\0\\0\\v2\\0\\0^0\\x3)\n");
    CKite3d block(0, 0);
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Read(path, block.GroupName(), block);
    // Unusable values do not make the read fail; they end up as 0 in their fields.
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // The one plain number shows that the group was really read, so the zeros below do not come
    // from a load that found nothing.
    EXPECT_EQ(block._hdmi3dMode, 2);
    EXPECT_EQ(block._protocol, 0) << "@ByteArray(2) is not the number 2";
    EXPECT_EQ(block._colorSpace, 0);
    EXPECT_EQ(block._inputFlipRight, 0);
}

} // namespace
