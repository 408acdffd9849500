/*
 * Builds a module's state from its factory layout or from JSON, and writes it back as JSON. The
 * configuration header rules the parameter blocks: ApplyConfigHeader decides which blocks exist
 * and how long they are, and both Factory and FromJson go through it before block data can be
 * stored. Load and Save wrap the JSON conversion with file access. Reading works on a copy or a
 * separate map first, so refused input leaves the target state unchanged.
 */
#include "ModuleState.h"
#include "SafeWrite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace calyxsim
{

// The result is exactly width bytes: longer values are cut, shorter ones filled with zeros, so
// "AB" at width 4 becomes 'A', 'B', 0, 0. Cutting first also keeps the fill count from going
// negative.
QByteArray PadField(const QByteArray& value, int width)
{
    QByteArray f = value.left(width);
    f.append(QByteArray(width - f.size(), '\0'));
    return f;
}

// Removes trailing zeros only; zeros inside the field stay, and a field of nothing but zeros
// becomes empty. A value that itself ended in zero bytes does not survive PadField followed by
// this.
QByteArray StripField(const QByteArray& field)
{
    int n = field.size();
    while (n > 0 && field[n - 1] == '\0')
        --n;
    return field.left(n);
}

// A model without a layout yields the default-constructed state. Otherwise every FPGA and every
// lookup table starts at the one fpgaVersion of the layout.
ModuleState ModuleState::Factory(Model model)
{
    ModuleState s;
    const HardwareLayout* layout = LayoutForModel(model);
    if (!layout)
        return s; // blank: safe boot only
    s.moduleType = layout->typeId;
    s.release = layout->release;
    s.safeBoot = layout->safeBoot;
    s.application = layout->application;
    s.name = layout->name;
    s.board = layout->board;
    s.serial = layout->serial;
    for (const FpgaLayout& f : layout->fpgas) {
        s.fpgaVersions[f.device] = layout->fpgaVersion;
        for (const LutLayout& l : f.luts)
            s.lutVersions[{f.device, l.id}] = layout->fpgaVersion;
    }
    // The new state has no blocks yet, so there is no data to carry over and each declared block
    // starts as zeros.
    s.ApplyConfigHeader(layout->FactoryConfigHeader());
    return s;
}

// The header is a count byte, then 4 bytes per FPGA, each followed by 5 bytes per block. One FPGA
// with two blocks takes 1 + 4 + 10 = 15 bytes; 14 or 16 are refused. An empty header is refused as
// well, while a single 0 byte is valid and removes all blocks.
bool ModuleState::ApplyConfigHeader(const QByteArray& header)
{
    const auto byteAt = [&header](int i) { return static_cast<uint8_t>(header[i]); };
    // Blocks are collected here and the members touched only after the whole header has parsed, so
    // a bad header changes nothing.
    std::map<std::pair<uint8_t, uint8_t>, ParamBlock> declared;
    int pos = 0;
    if (header.isEmpty())
        return false;
    const int fpgaCount = byteAt(pos++);
    for (int f = 0; f < fpgaCount; ++f) {
        // Has to come before the reads below, as the counts come from the header itself and may
        // promise more than it holds.
        if (pos + 4 > header.size())
            return false;
        const uint8_t fpgaId = byteAt(pos);
        const int blockCount = byteAt(pos + 1);
        pos += 4; // id, block count, interface, device
        for (int b = 0; b < blockCount; ++b) {
            if (pos + 5 > header.size())
                return false;
            ParamBlock block;
            const uint8_t blockId = byteAt(pos);
            block.start = static_cast<uint16_t>(byteAt(pos + 1) << 8 | byteAt(pos + 2));
            block.length = static_cast<uint16_t>(byteAt(pos + 3) << 8 | byteAt(pos + 4));
            pos += 5;
            // If a header declares the same FPGA and block twice, the later entry wins.
            declared[{fpgaId, blockId}] = block;
        }
    }
    // Leftover bytes mean that the counts and the content disagree, so the header is refused.
    if (pos != header.size())
        return false;
    // A block that was already there keeps its data, fitted to the new length: going from 8 to 4
    // bytes keeps the first 4, going from 4 to 8 appends 4 zeros. This must happen before blocks
    // is replaced below.
    for (auto& [key, block] : declared) {
        const auto old = blocks.find(key);
        block.data = old != blocks.end() ? old->second.data : QByteArray();
        block.data = block.data.left(block.length);
        block.data.append(QByteArray(block.length - block.data.size(), '\0'));
    }
    configHeader = header;
    blocks = std::move(declared);
    return true;
}

namespace
{

QString FieldText(const QByteArray& field) { return QString::fromLatin1(field); }
// Latin-1 uses one byte per character, so cutting at width here counts field bytes.
QByteArray TextField(const QString& text, int width) { return StripField(text.toLatin1().left(width)); }

QString PairKey(uint8_t a, uint8_t b) { return QStringLiteral("%1.%2").arg(a).arg(b); }

// Reads back what PairKey writes by treating it as a version: "3.12" is the pair 3 and 12.
bool ParsePairKey(const QString& key, uint8_t* a, uint8_t* b)
{
    Version v;
    if (!Version::Parse(key, &v))
        return false;
    *a = v.major;
    *b = v.minor;
    return true;
}

// A missing key counts as success and leaves *out alone; only a value that is present but does not
// parse fails.
bool ReadVersion(const QJsonObject& json, const char* key, Version* out)
{
    if (!json.contains(QLatin1String(key)))
        return true;
    return Version::Parse(json.value(QLatin1String(key)).toString(), out);
}

}

QJsonObject ModuleState::ToJson() const
{
    QJsonObject o;
    o["moduleType"] = moduleType;
    o["release"] = release.Text();
    o["safeBoot"] = safeBoot.Text();
    o["application"] = application.Text();
    // Left out when empty; for a missing key FromJson keeps the value its target already had.
    if (!applicationFolder.isEmpty())
        o["applicationFolder"] = applicationFolder;
    o["statusFlag"] = statusFlag;
    o["name"] = FieldText(name);
    o["boardAssembly"] = FieldText(board);
    o["serialNumber"] = FieldText(serial);
    QJsonObject fpgas;
    for (const auto& [device, v] : fpgaVersions)
        fpgas[QString::number(device)] = v.Text();
    o["fpgas"] = fpgas;
    QJsonObject luts;
    for (const auto& [key, v] : lutVersions)
        luts[PairKey(key.first, key.second)] = v.Text();
    o["lookupTables"] = luts;
    o["configHeader"] = QString::fromLatin1(configHeader.toHex());
    // Only the data is stored per block. Start and length are found again from configHeader when
    // the state is read.
    QJsonObject blockData;
    for (const auto& [key, block] : blocks)
        blockData[PairKey(key.first, key.second)] = QString::fromLatin1(block.data.toHex());
    o["blocks"] = blockData;
    return o;
}

// Starts from the current *out, so missing keys keep their values, and assigns it only at the very
// end, so a failure half-way changes nothing.
bool ModuleState::FromJson(const QJsonObject& json, ModuleState* out)
{
    ModuleState s = *out;
    if (json.contains("moduleType")) {
        // A value that is not a whole number becomes -1 and is refused by the range check.
        const int t = json.value("moduleType").toInt(-1);
        if (t < 0 || t > 255)
            return false;
        s.moduleType = t;
    }
    if (!ReadVersion(json, "release", &s.release) || !ReadVersion(json, "safeBoot", &s.safeBoot)
        || !ReadVersion(json, "application", &s.application))
        return false;
    if (json.contains("applicationFolder"))
        s.applicationFolder = json.value("applicationFolder").toString();
    if (json.contains("statusFlag"))
        s.statusFlag = json.value("statusFlag").toBool();
    if (json.contains("name"))
        s.name = TextField(json.value("name").toString(), kNameWidth);
    if (json.contains("boardAssembly"))
        s.board = TextField(json.value("boardAssembly").toString(), kBoardWidth);
    if (json.contains("serialNumber"))
        s.serial = TextField(json.value("serialNumber").toString(), kSerialWidth);
    if (json.contains("fpgas")) {
        // A present key replaces the whole map, so an empty object clears all versions instead of
        // merging with the old ones.
        s.fpgaVersions.clear();
        const QJsonObject fpgas = json.value("fpgas").toObject();
        for (auto it = fpgas.begin(); it != fpgas.end(); ++it) {
            bool ok = false;
            const int device = it.key().toInt(&ok);
            Version v;
            // The range is checked before the cast to uint8_t, which would otherwise turn device
            // 256 into device 0.
            if (!ok || device < 0 || device > 255 || !Version::Parse(it.value().toString(), &v))
                return false;
            s.fpgaVersions[static_cast<uint8_t>(device)] = v;
        }
    }
    if (json.contains("lookupTables")) {
        s.lutVersions.clear();
        const QJsonObject luts = json.value("lookupTables").toObject();
        for (auto it = luts.begin(); it != luts.end(); ++it) {
            uint8_t device = 0;
            uint8_t id = 0;
            Version v;
            if (!ParsePairKey(it.key(), &device, &id) || !Version::Parse(it.value().toString(), &v))
                return false;
            s.lutVersions[{device, id}] = v;
        }
    }
    if (json.contains("configHeader")) {
        const QByteArray header = QByteArray::fromHex(json.value("configHeader").toString().toLatin1());
        // Clearing first keeps ApplyConfigHeader from carrying over old block data. An empty
        // header is valid here and leaves the module with no blocks, though ApplyConfigHeader
        // itself would refuse it.
        s.blocks.clear();
        s.configHeader.clear();
        if (!header.isEmpty() && !s.ApplyConfigHeader(header))
            return false;
    }
    // Must follow the header step, which creates the blocks filled in here. Without a configHeader
    // key the data goes into the blocks the state already had.
    if (json.contains("blocks")) {
        const QJsonObject data = json.value("blocks").toObject();
        for (auto it = data.begin(); it != data.end(); ++it) {
            uint8_t fpga = 0;
            uint8_t block = 0;
            if (!ParsePairKey(it.key(), &fpga, &block))
                return false;
            auto found = s.blocks.find({fpga, block});
            if (found == s.blocks.end())
                continue; // not declared by the header: nothing to keep
            // The data is fitted to the declared length, whatever the file holds: "0102" for a
            // 4-byte block becomes 01 02 00 00.
            QByteArray bytes = QByteArray::fromHex(it.value().toString().toLatin1()).left(found->second.length);
            bytes.append(QByteArray(found->second.length - bytes.size(), '\0'));
            found->second.data = bytes;
        }
    }
    *out = s;
    return true;
}

bool ModuleState::Load(const QString& path, ModuleState* out, QString* error)
{
    // A state file is small: a device, a FIFO or a huge file planted at its
    // name is refused, never read until it ends.
    constexpr qint64 kMaxStateFileSize = 4 * 1024 * 1024;
    QByteArray text;
    QString reason;
    bool missing = false;
    // A missing file returns false without setting *error, which lets the caller tell a first
    // start from an unreadable file.
    if (!ReadFileSafely(path, kMaxStateFileSize, &text, &reason, &missing)) {
        if (error && !missing)
            *error = QStringLiteral("cannot read %1: %2").arg(path, reason);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // A parse error leaves doc null, so this one test catches broken text as well as valid JSON
    // that is not an object.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a module state file: %2").arg(path, parseError.errorString());
        return false;
    }
    if (!FromJson(doc.object(), out)) {
        if (error)
            *error = QStringLiteral("%1 holds invalid values").arg(path);
        return false;
    }
    return true;
}

bool ModuleState::Save(const QString& path, QString* error) const
{
    QString reason;
    if (!WriteFileSafely(path, QJsonDocument(ToJson()).toJson(QJsonDocument::Indented), &reason)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

}
