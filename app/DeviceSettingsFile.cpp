#include "app/DeviceSettingsFile.h"

#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace DeviceSettingsFile
{

namespace
{

QString CannotOpen(const QString& fileName, const QString& reason)
{
    return QCoreApplication::translate("MainWindow", "Cannot open file %1:\n%2.").arg(fileName, reason);
}

}

QString GroupName(int moduleTypeId)
{
    return CatalogNames::ModuleTypeName(moduleTypeId);
}

QString DefaultFileName(int moduleTypeId)
{
    return QStringLiteral("%1/%2 Setup").arg(QDir::homePath(), GroupName(moduleTypeId));
}

Result Save(const QString& fileName, CCmdEngine& engine, CConfigBlockIF* block)
{
    // Probe that the target can be written without touching its content.
    {
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return {false, CannotOpen(fileName, probe.errorString())};
    }

    // QSettings writes the INI text; it goes to a scratch file first so that
    // the target is replaced in one step by the complete content.
    QByteArray content;
    if (engine.mConnected && block) {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            return {false, CannotOpen(fileName, scratch.errorString())};
        const QString scratchFile = scratch.filePath(QStringLiteral("settings.ini"));
        {
            QSettings store(scratchFile, QSettings::IniFormat);
            store.beginGroup(GroupName(static_cast<int>(engine.mModule.mTypeId)));
            block->SaveSettings(store);
            store.endGroup();
            store.sync();
            if (store.status() != QSettings::NoError)
                return {false, CannotOpen(fileName, QCoreApplication::translate("MainWindow", "Settings could not be written"))};
        }
        QFile written(scratchFile);
        if (written.open(QIODevice::ReadOnly))
            content = written.readAll();
    }

    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return {false, CannotOpen(fileName, out.errorString())};
    out.write(content);
    if (!out.commit())
        return {false, CannotOpen(fileName, out.errorString())};
    return {};
}

Result Open(const QString& fileName, CCmdEngine& engine, CConfigBlockIF* block)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {false, CannotOpen(fileName, file.errorString())};
    file.close();

    if (engine.mConnected && block) {
        QSettings store(fileName, QSettings::IniFormat);
        store.beginGroup(GroupName(static_cast<int>(engine.mModule.mTypeId)));
        block->LoadSettings(store);
        store.endGroup();
        engine.WriteConfigBlock(block->mFpgaId, block->mBlockId);
    }
    return {};
}

void Revert(CCmdEngine& engine, CConfigBlockIF* block)
{
    if (!engine.mConnected || !block)
        return;
    block->SetDefaults();
    engine.WriteConfigBlock(block->mFpgaId, block->mBlockId);
}

}
