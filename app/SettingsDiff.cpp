/*
 * Compares module settings held in configuration blocks. Each public comparison first obtains two
 * blocks of one model, from the module, a file group or the defaults, and hands them to Compare,
 * which makes one row per setting. Failures travel back as a Result with ok false and a reason.
 * File comparisons also gather notes on keys and values that the rows cannot show exactly.
 */
#include "app/SettingsDiff.h"

#include "app/DeviceSettingsFile.h"
#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "config/ConfigSettings.h"
#include "config/SettingsListText.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace SettingsDiff
{

namespace
{

// The module type whose settings group is named group; 0 when none.
int TypeOfGroup(const QString& group)
{
    // Only these three types count as models here; a group with another name gives 0, which
    // ModelsOf uses to drop it.
    for (const int type : {CatalogNames::kTypeKite3G, CatalogNames::kTypeMoth2, CatalogNames::kTypeKite3D})
        if (CatalogNames::ModuleTypeName(type) == group)
            return type;
    return 0;
}

// Drops one leading underscore for display: "_inputVideoFormat" reads as "inputVideoFormat".
QString PlainKey(const QString& key)
{
    return key.startsWith(QLatin1Char('_')) ? key.mid(1) : key;
}

QStringList ModelsOf(const QStringList& groups)
{
    QStringList models;
    for (const QString& g : groups)
        if (TypeOfGroup(g) != 0)
            models << g;
    return models;
}

Result Failure(const QString& error)
{
    Result r;
    r.ok = false;
    r.error = error;
    return r;
}

// Notes for a file's group: keys the model does not have, values outside
// their lists.
void NoteFileProblems(const QString& fileName, const QString& group, const CConfigBlockIF& block, QStringList& notes)
{
    // Unknown keys have no setting in the block, so they have to be looked up in the file itself.
    for (const QString& key : DeviceSettingsFile::GroupKeys(fileName, group)) {
        if (!block.Layout().Find(key))
            notes << QCoreApplication::translate("SettingsDiff", "%1: [%2] %3 is not a setting of a %2 module; it is left out of the comparison.")
                         .arg(fileName, group, key);
    }
    // This pass looks at the values loaded into the block. Switches are skipped because any value
    // reads as on or off.
    for (const CConfigBlockIF::SettingState& s : block.ListSettings()) {
        const CSettingDef& def = *s.mDef;
        if (def.mMapping == CListMapping::Switch || def.EntryForValue(s.mValue))
            continue;
        // Shows what the value turns into once cut to its field: 5 in a 2-bit field becomes 1, and
        // the note names the list entry for 1, or its code when the list has none.
        const int written = WordValue(def, s.mValue);
        const CSettingEntry* entry = def.EntryForValue(written);
        QString as = entry ? QStringLiteral("%1 \"%2\"").arg(written).arg(SettingsListText::EntryText(def, *entry))
                           : QStringLiteral("%1 (%2)").arg(written).arg(SettingsListText::CodeText(written));
        notes << QCoreApplication::translate("SettingsDiff", "%1: %2 = %3 is outside its list; a module would receive %4.")
                     .arg(fileName, PlainKey(def.mKey)).arg(s.mValue).arg(as);
    }
}

// Loads group of fileName into a new block; null with error set when the
// file cannot be read.
std::unique_ptr<CConfigBlockIF> LoadGroup(const QString& fileName, const QString& group, QString& error)
{
    // The caller owns the block. On failure the result is null and error holds the reason, so
    // callers need to test only the pointer.
    std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(TypeOfGroup(group), 0, 0));
    if (!block) {
        error = QCoreApplication::translate("SettingsDiff", "%1 is not a model with settings.").arg(group);
        return nullptr;
    }
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Read(fileName, group, *block);
    if (!r.ok) {
        error = r.message;
        return nullptr;
    }
    return block;
}

}

int Result::DifferingCount() const
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.differs; }));
}

std::vector<Row> Result::DifferingRows() const
{
    std::vector<Row> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [](const Row& r) { return r.differs; });
    return out;
}

// A switch is looked up as 0 or 1, so any nonzero value finds the entry for 1. Other values are
// looked up raw, before masking, so a 5 in a 2-bit field is not shown as entry 1.
QString ValueText(const CSettingDef& def, int value)
{
    if (const CSettingEntry* entry = def.EntryForValue(def.mMapping == CListMapping::Switch ? (value ? 1 : 0) : value))
        return SettingsListText::EntryText(def, *entry);
    return SettingsListText::CodeText(value);
}

// Inverted settings count as one bit too, so 1 and 2 are equal there. The inversion itself is not
// applied; both sides are reduced alike, which leaves the comparison unaffected. Otherwise the
// mask decides: 5 & 3 = 1.
int WordValue(const CSettingDef& def, int value)
{
    if (def.mMapping == CListMapping::Switch || def.mInverted)
        return value != 0 ? 1 : 0;
    return value & def.Mask();
}

Result Compare(const CConfigBlockIF& left, const CConfigBlockIF& right)
{
    // The loop below reads both blocks through the left layout's getters, so the two must be of
    // the same type.
    if (left.Layout().mTypeId != right.Layout().mTypeId)
        return Failure(QCoreApplication::translate("SettingsDiff", "A %1 module's settings cannot be compared with a %2 module's.")
                           .arg(left.GroupName(), right.GroupName()));
    Result result;
    result.groups << left.GroupName();
    for (const CSettingDef& def : left.Layout().mSettings) {
        Row row;
        row.group = left.GroupName();
        row.key = def.mKey;
        row.left = def.mGet(left);
        row.right = def.mGet(right);
        row.leftText = ValueText(def, row.left);
        row.rightText = ValueText(def, row.right);
        // A switch has a text for every value, so it counts as in its list whatever the raw
        // number.
        const bool isSwitch = def.mMapping == CListMapping::Switch;
        row.leftInList = isSwitch || def.EntryForValue(row.left);
        row.rightInList = isSwitch || def.EntryForValue(row.right);
        // Compares the bits and not the raw values or texts: 5 against 1 in a 2-bit field shows
        // two different texts, yet the row does not differ.
        row.differs = WordValue(def, row.left) != WordValue(def, row.right);
        result.rows.push_back(row);
    }
    return result;
}

Result ModuleAgainstFile(const CConfigBlockIF& module, const QString& fileName)
{
    const QString group = module.GroupName();
    DeviceSettingsFile::Result read;
    const QStringList groups = DeviceSettingsFile::Groups(fileName, &read);
    if (!read.ok)
        return Failure(read.message);
    // Two different refusals: the file is for other models, which are named, or it holds no model
    // group at all.
    if (!groups.contains(group)) {
        const QStringList models = ModelsOf(groups);
        if (!models.isEmpty())
            return Failure(QCoreApplication::translate("SettingsDiff", "%1 holds settings for a %2 module; the module is a %3.")
                               .arg(fileName, models.join(QStringLiteral(", ")), group));
        return Failure(QCoreApplication::translate("SettingsDiff", "%1 holds no settings for a %2 module: the group [%2] is missing.").arg(fileName, group));
    }
    QString error;
    const std::unique_ptr<CConfigBlockIF> file = LoadGroup(fileName, group, error);
    if (!file)
        return Failure(error);
    // The module is the left side and the file the right. Notes are added after the comparison and
    // concern the file only.
    Result result = Compare(module, *file);
    NoteFileProblems(fileName, group, *file, result.notes);
    return result;
}

Result ModuleAgainstDefaults(const CConfigBlockIF& module)
{
    // Created from the module's own type, so Compare finds matching layouts.
    const std::unique_ptr<CConfigBlockIF> defaults(ConfigBlocks::Create(module.Layout().mTypeId, 0, 0));
    if (!defaults)
        return Failure(QCoreApplication::translate("SettingsDiff", "A %1 module has no settings.").arg(module.GroupName()));
    defaults->SetDefaults();
    return Compare(module, *defaults);
}

Result FileAgainstFile(const QString& leftFile, const QString& rightFile)
{
    // Shared by both Groups calls, so it is checked after the first before the second uses it.
    DeviceSettingsFile::Result read;
    const QStringList leftGroups = ModelsOf(DeviceSettingsFile::Groups(leftFile, &read));
    if (!read.ok)
        return Failure(read.message);
    const QStringList rightGroups = ModelsOf(DeviceSettingsFile::Groups(rightFile, &read));
    if (!read.ok)
        return Failure(read.message);
    // Keeps the left file's group order, which then sets the order of the rows.
    QStringList common;
    for (const QString& g : leftGroups)
        if (rightGroups.contains(g))
            common << g;
    if (common.isEmpty()) {
        const auto models = [](const QStringList& g) {
            return g.isEmpty() ? QCoreApplication::translate("SettingsDiff", "no model") : g.join(QStringLiteral(", "));
        };
        return Failure(QCoreApplication::translate("SettingsDiff", "%1 holds settings for %2, %3 for %4: they hold no model in common.")
                           .arg(leftFile, models(leftGroups), rightFile, models(rightGroups)));
    }
    Result result;
    // One group that fails to load fails the whole comparison; rows gathered from earlier groups
    // are dropped.
    for (const QString& group : common) {
        QString error;
        const std::unique_ptr<CConfigBlockIF> left = LoadGroup(leftFile, group, error);
        // The right file is loaded only after the left succeeded, so error keeps the left file's
        // reason, and testing right alone covers both.
        const std::unique_ptr<CConfigBlockIF> right = left ? LoadGroup(rightFile, group, error) : nullptr;
        if (!right)
            return Failure(error);
        // Both blocks were created for the same group, so the type check in Compare has nothing to
        // refuse and part.ok needs no test.
        const Result part = Compare(*left, *right);
        result.groups << group;
        result.rows.insert(result.rows.end(), part.rows.begin(), part.rows.end());
        NoteFileProblems(leftFile, group, *left, result.notes);
        NoteFileProblems(rightFile, group, *right, result.notes);
    }
    return result;
}

std::vector<Row> DifferingFirst(const std::vector<Row>& rows)
{
    std::vector<Row> out(rows);
    // The partition must be stable, or the rows within each half would lose their settings file
    // order. It works on a copy, leaving the caller's rows as they were.
    std::stable_partition(out.begin(), out.end(), [](const Row& r) { return r.differs; });
    return out;
}

}
