// Fuzzes the module type file reader and the module description built from it.
#include "FuzzSupport.h"

#include "catalog/CModuleTypeXML.h"
#include "catalog/ModuleDescription.h"
#include "catalog/OwnedList.h"
#include "model/CModuleInfo.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    // Load takes a path, so the input goes through a file, which the second reader loads again
    // further down.
    const QString path = fuzzsupport::WriteInput(QStringLiteral("moduletype.xml"), data, size);

    CModuleTypeXML reader;
    const bool loaded = reader.Load(path);
    // The equality checks both directions: another version must not load, and a refused file must
    // not report 0.1.
    Check(loaded == (reader.GetVersion() == QLatin1String("0.1")), "Load succeeds exactly for version 0.1");
    Check(loaded || reader.HasError(), "a failed load leaves an error text");
    const int type = reader.GetType();
    Check(type >= 0 && type <= 3, "module type ID in 0..3");
    // The results are dropped here and in the loops below, because the calls themselves are the
    // test: each one must cope with whatever the file holds.
    reader.GetFpgaId();
    reader.GetAddress();

    QList<CModuleTypeFPGAXMLIF*> list;
    reader.GetFpgas(list);
    Check(loaded || list.isEmpty(), "no FPGAs without a document");
    for (const auto& fpga : TakeOwnership(list)) {
        fpga->GetId();
        fpga->GetName();
        const int interface = fpga->GetInterface();
        Check(interface >= -1 && interface <= 3, "interface number in -1..3");
        fpga->GetDeviceId();
        fpga->GetFirmwareInterface();
        fpga->GetFirmwareDeviceId();
        fpga->GetFirmwareStart();
        fpga->GetFirmwareRevisionStart();
        fpga->GetLookupTableRegisterStart();
        QList<CModuleTypeBlockXMLIF*> blocks;
        fpga->GetParamBlocks(blocks);
        for (const auto& block : TakeOwnership(blocks)) {
            block->GetId();
            block->GetName();
            block->GetStart();
            block->GetLength();
        }
        QList<CModuleTypeLookupTableXMLIF*> tables;
        fpga->GetLookupTables(tables);
        for (const auto& table : TakeOwnership(tables)) {
            table->GetId();
            table->GetName();
            table->GetDeviceId();
            table->GetStart();
            table->GetLength();
        }
    }
    // The text is taken after all the getters have run, so anything they added to it must be gone
    // as well.
    reader.TakeErrorText();
    Check(!reader.HasError(), "TakeErrorText clears the text");

    CModuleInfo module;
    // A separate reader keeps the state and error text of the first pass out of this one.
    CModuleTypeXML second;
    LoadModuleDescription(module, &second, path);
    Check(!second.HasError(), "the load takes the error text");
    Check(loaded || module.mFpgas.empty(), "a failed load leaves no FPGAs");
    QByteArray description;
    // This also runs after a refused file, where the FPGA list is empty but the description must
    // still hold something.
    module.AppendDescription(description);
    Check(!description.isEmpty(), "the description holds at least the FPGA count");
    return 0;
}
