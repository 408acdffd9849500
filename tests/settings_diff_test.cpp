// Comparing settings: a module's block against a settings file, two files,
// and the factory defaults, for every model.
#include "app/SettingsDiff.h"
#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "config/ConfigSettings.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A value of def that its list does not offer but the field can hold; -1 if none.
int OutOfListValue(const CSettingDef& def)
{
    // The mask is itself a possible value, hence <=. With mask 3 and entries 0, 1 and 2 the result
    // is 3; with entries 0 to 3 it is -1.
    for (int v = 0; v <= def.Mask(); ++v)
        if (!def.EntryForValue(v))
            return v;
    return -1;
}

// Another value of def that its list offers.
int OtherListValue(const CSettingDef& def, int value)
{
    // Values are compared as WordValue gives them, not as raw numbers, so a list entry that comes
    // out as the same word is passed over: choosing it would not count as a difference.
    for (const CSettingEntry& e : def.mEntries)
        if (SettingsDiff::WordValue(def, e.mValue) != SettingsDiff::WordValue(def, value))
            return e.mValue;
    // Without a second distinct entry the value comes back unchanged, and a caller that sets it
    // has changed nothing.
    return value;
}

// One row of the table in ModuleAgainstFile: how the file departs from a module at its defaults,
// and what the comparison must then report.
struct Case
{
    const char* name;
    // Changes the file's block before it is written; returns extra lines for
    // the group.
    std::function<QByteArray(CConfigBlockIF&)> edit;
    int differing; // -1: every setting
    bool ok;
    const char* noteContains; // "" for no note
    const char* errorContains;
};

// The parameter is a model's type number, so each TEST_P runs once per model with its own
// temporary directory and file counter.
class SettingsDiffTest : public ::testing::TestWithParam<int>
{
protected:
    // Writes a settings file with one group and one key=value line per setting, in layout order,
    // and returns its path. The extra text goes inside the same group and must bring its own line
    // ends.
    QString WriteFile(const QString& group, const CConfigBlockIF& block, const QByteArray& extra)
    {
        QByteArray text = "[" + group.toLatin1() + "]\n";
        for (const CSettingDef& def : block.Layout().mSettings)
            text += def.mKey.toLatin1() + "=" + QByteArray::number(def.mGet(block)) + "\n";
        text += extra;
        // The counter gives each call a new name, which matters when one statement writes two
        // files to compare.
        const QString path = dir.filePath(QStringLiteral("settings%1.ini").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // The QFile is destroyed on return, which flushes and closes it, so the caller can read
        // the complete file from the path.
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_P(SettingsDiffTest, ModuleAgainstFile)
{
    const int type = GetParam();
    // Any model but the one under test: Moth2 for the Kite types, Kite3G when Moth2 itself is
    // tested.
    const QString other = CatalogNames::ModuleTypeName(type == CatalogNames::kTypeMoth2 ? CatalogNames::kTypeKite3G
                                                                                        : CatalogNames::kTypeMoth2);
    const Case cases[] = {
        {"equal", [](CConfigBlockIF&) { return QByteArray(); }, 0, true, "", ""},
        {"one field",
         [](CConfigBlockIF& b) {
             // The last setting is the one changed, so a comparison that stopped early would miss
             // it.
             const CSettingDef& def = b.Layout().mSettings.back();
             def.mSet(b, OtherListValue(def, def.mGet(b)));
             return QByteArray();
         },
         1, true, "", ""},
        {"every field",
         [](CConfigBlockIF& b) {
             // Every setting needs two distinct words in its list here, otherwise OtherListValue
             // leaves it alone and the count falls short of the expected total.
             for (const CSettingDef& def : b.Layout().mSettings)
                 def.mSet(b, OtherListValue(def, def.mGet(b)));
             return QByteArray();
         },
         -1, true, "", ""},
        {"unknown key", [](CConfigBlockIF&) { return QByteArray("_noSuchSetting=1\n"); }, 0, true, "_noSuchSetting", ""},
        {"outside its list",
         [](CConfigBlockIF& b) {
             // Takes the first setting that is not a Switch and has room for an unlisted value,
             // then stops, so that exactly one row differs.
             for (const CSettingDef& def : b.Layout().mSettings)
                 if (def.mMapping != CListMapping::Switch && OutOfListValue(def) >= 0) {
                     def.mSet(b, OutOfListValue(def));
                     break;
                 }
             return QByteArray();
         },
         1, true, "is outside its list", ""},
    };
    std::unique_ptr<CConfigBlockIF> module(ConfigBlocks::Create(type, 0, 0));
    ASSERT_TRUE(module);
    module->SetDefaults();
    // A result holds one row per setting whether it differs or not, so this is the expected row
    // count and also what -1 in the table stands for.
    const int all = static_cast<int>(module->Layout().mSettings.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new block at its defaults; reusing one would carry the edits of
        // earlier cases along.
        std::unique_ptr<CConfigBlockIF> file(ConfigBlocks::Create(type, 0, 0));
        file->SetDefaults();
        // The edit has to run before WriteFile, which reads the values out of the block.
        const QByteArray extra = c.edit(*file);
        const SettingsDiff::Result r = SettingsDiff::ModuleAgainstFile(*module, WriteFile(module->GroupName(), *file, extra));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(static_cast<int>(r.rows.size()), all);
        EXPECT_EQ(r.DifferingCount(), c.differing < 0 ? all : c.differing);
        // An empty string in the table starts with the zero byte and so asks for no notes at all,
        // not for any note.
        if (*c.noteContains)
            EXPECT_TRUE(r.notes.join('\n').contains(QLatin1String(c.noteContains))) << r.notes.join('\n');
        else
            EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join('\n');
        // Left is the module, still at its defaults, and right is the file. A listed value is
        // shown by its entry's text and an unlisted one by number, so 7 would read "Code 7".
        for (const SettingsDiff::Row& row : r.DifferingRows()) {
            const CSettingDef* def = module->Layout().Find(row.key);
            ASSERT_TRUE(def);
            EXPECT_EQ(row.left, def->mDefault);
            EXPECT_EQ(row.right, def->mGet(*file));
            EXPECT_EQ(row.rightText, row.rightInList ? def->EntryForValue(row.right)->mText
                                                     : QStringLiteral("Code %1").arg(row.right));
        }
    }

    // A file of another model is an error that names both models.
    std::unique_ptr<CConfigBlockIF> foreign(ConfigBlocks::Create(CatalogNames::ModuleTypeName(CatalogNames::kTypeMoth2) == other
                                                                     ? CatalogNames::kTypeMoth2 : CatalogNames::kTypeKite3G, 0, 0));
    // The type is looked up through the name chosen above, so the group and the keys in the file
    // belong to the same model and the model is the one thing wrong with it.
    foreign->SetDefaults();
    const SettingsDiff::Result wrong = SettingsDiff::ModuleAgainstFile(*module, WriteFile(other, *foreign, QByteArray()));
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.error.contains(other) && wrong.error.contains(module->GroupName())) << wrong.error;
    // A refused comparison carries no rows, so a caller cannot mistake it for a partial result.
    EXPECT_TRUE(wrong.rows.empty());
}

TEST_P(SettingsDiffTest, DefaultsAndFilesAndOrder)
{
    const int type = GetParam();
    std::unique_ptr<CConfigBlockIF> module(ConfigBlocks::Create(type, 0, 0));
    module->SetDefaults();
    // Checked before the change below, so that the single difference found later is known to come
    // from it.
    EXPECT_EQ(SettingsDiff::ModuleAgainstDefaults(*module).DifferingCount(), 0);
    const CSettingDef& last = module->Layout().mSettings.back();
    last.mSet(*module, OtherListValue(last, last.mGet(*module)));
    const SettingsDiff::Result r = SettingsDiff::ModuleAgainstDefaults(*module);
    ASSERT_EQ(r.DifferingCount(), 1);
    EXPECT_EQ(r.DifferingRows().front().key, last.mKey);
    // The side-by-side order puts the differing row first, the rest in file order.
    const std::vector<SettingsDiff::Row> ordered = SettingsDiff::DifferingFirst(r.rows);
    // With settings s1 to sn where sn differs, the order becomes sn, s1, s2 and so on. Index 1 is
    // therefore the first setting, which needs a layout of at least two.
    EXPECT_EQ(ordered.front().key, last.mKey);
    EXPECT_EQ(ordered[1].key, module->Layout().mSettings.front().mKey);

    std::unique_ptr<CConfigBlockIF> defaults(ConfigBlocks::Create(type, 0, 0));
    defaults->SetDefaults();
    // The two WriteFile calls may run in either order; each takes its own file number, so the
    // result does not depend on it. The files must differ in the same one setting as the blocks
    // they were written from.
    const SettingsDiff::Result files =
        SettingsDiff::FileAgainstFile(WriteFile(module->GroupName(), *module, {}), WriteFile(module->GroupName(), *defaults, {}));
    ASSERT_TRUE(files.ok) << files.error;
    EXPECT_EQ(files.DifferingCount(), 1);
}

// The last argument names each instance by its type number, as GoogleTest accepts only letters,
// digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Models, SettingsDiffTest,
                         ::testing::Values(CatalogNames::kTypeKite3G, CatalogNames::kTypeMoth2, CatalogNames::kTypeKite3D),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(SettingsDiffFiles, FilesOfDifferentModelsNameBoth)
{
    QTemporaryDir dir;
    // Returns the full path, not the bare name, and the file is closed by the time the caller gets
    // it.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // The group header tells the model. Each file is consistent in itself, so the error can only
    // come from the pair, and it has to name both groups.
    const SettingsDiff::Result r = SettingsDiff::FileAgainstFile(write("a.ini", "[KITE-3G]\n_inputVideoFormat=1\n"),
                                                                 write("b.ini", "[MOTH2]\n_outputFormat=9\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("KITE-3G") && r.error.contains("MOTH2")) << r.error;
}

}
