// Fuzzes the device settings file reader of every model: whatever the file
// holds, reading gives defined fields in bounded time and memory, and what is loaded survives a save and
// a reload unchanged.
#include "FuzzSupport.h"

#include "app/DeviceSettingsFile.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"

#include <QSettings>

#include <memory>
#include <vector>

namespace
{
std::vector<int> Values(const CConfigBlockIF& block)
{
    std::vector<int> values;
    for (const auto& state : block.ListSettings())
        values.push_back(state.mValue);
    return values;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    // QSettings caches parsed files by name and re-reads a file only when its
    // size or time stamp changed, so every input gets a fresh name.
    static unsigned counter = 0;
    const QString name = QStringLiteral("settings-%1.ini").arg(++counter);
    const QString path = fuzzsupport::WriteInput(name, data, size);
    const QString copy = fuzzsupport::Folder().filePath(QStringLiteral("copy-%1.ini").arg(counter));

    for (int type : {1, 2, 3}) {
        std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(type, 0, 0));
        // the reader the program uses for files the user opens
        DeviceSettingsFile::Read(path, block->GroupName(), *block);
        const QByteArray word = block->PackWord();
        Check(word.size() == block->WordSize(), "word size");
        for (const auto& state : block->ListSettings())
            Check(state.mText.isEmpty() || state.mDef->EntryForValue(state.mValue), "entry text of an offered value");

        {
            QSettings saved(copy, QSettings::IniFormat);
            saved.beginGroup(block->GroupName());
            block->SaveSettings(saved);
            saved.endGroup();
        }
        std::unique_ptr<CConfigBlockIF> reloaded(ConfigBlocks::Create(type, 0, 0));
        {
            QSettings settings(copy, QSettings::IniFormat);
            settings.beginGroup(reloaded->GroupName());
            reloaded->LoadSettings(settings);
            settings.endGroup();
        }
        Check(Values(*reloaded) == Values(*block), "save and reload keep every field");
        Check(reloaded->PackWord() == word, "save and reload keep the word");

        // decoding the packed word and packing again is stable
        std::unique_ptr<CConfigBlockIF> decoded(ConfigBlocks::Create(type, 0, 0));
        decoded->DecodeWord(reinterpret_cast<const unsigned char*>(word.constData()));
        Check(decoded->PackWord() == word, "decode(pack) packs to the same word");
        QFile::remove(copy);
    }
    QFile::remove(path);
    return 0;
}
