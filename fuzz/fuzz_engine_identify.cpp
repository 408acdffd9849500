// Fuzzes the engine's identification and configuration read against the
// module's side of the line, with the demo installation's catalogs: the
// operation byte chooses the run mode (bits 0-1) and whether the
// configuration is read once more afterwards (bit 2).
#include "FuzzLine.h"
#include "FuzzSupport.h"

#include "catalog/CModuleTypes.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"

#include <memory>
#include <vector>

namespace
{
using fuzzsupport::Check;

// The demo catalogs, scanned once for the whole run.
class ScannedTypes : public CModuleTypes
{
public:
    // The scan happens here once, so an object is ready to use as soon as it is built.
    explicit ScannedTypes(const QString& base)
        : CModuleTypes(base)
    {
        // The call is qualified because a plain ScanTypes() would reach the empty override below
        // and leave the catalogs unread.
        CModuleTypes::ScanTypes();
    }
    // Later virtual calls to rescan do nothing, so the shared catalogs stay the same from one
    // input to the next.
    void ScanTypes() override {}
};

// Lists the codes that identification may return. A new engine code has to be added here, or the
// check in the fuzz target fails.
bool IsIdentifyResult(int r)
{
    using namespace EngineStatus;
    switch (r) {
    case kOk:
    case kUnknownDevice:
    case kProtocolMismatch:
    case kBadModuleType:
    case kNoModuleInformation:
    case kDataConfigDisabled:
    case kTimeout:
    case kFailure:
    case kBadReply:
    case kNoMemory:
    case kTypeSupportNotInstalled:
        return true;
    default:
        return false;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString base = QStringLiteral(CALYX_FUZZ_DEMO_DIR);
    static ScannedTypes types(base);
    Check(types.HasType(1) && types.HasType(2) && types.HasType(3), "demo installation has all three types");

    const fuzzline::Arguments args(data, size);
    // The run mode is a global, so it is set again for each input before the engine exists;
    // otherwise the mode of the previous input would carry over.
    gRunMode = args.Operation() & 3;

    FakeSerial serial;
    serial.Open(1);
    fuzzline::Script(serial, data, size);

    AppServices services;
    services.SetBaseDirectory(base);
    std::unique_ptr<CCmdEngine> engine;
    // Blocks stay alive for the whole input: the engine only borrows them.
    std::vector<std::unique_ptr<CConfigBlockIF>> blocks;
    ParamBlockMap kept;
    int typeChanges = 0;
    int identified = 0;
    // The handlers capture engine by reference and are installed while it is still null, so a call
    // made during its construction is counted but creates no block.
    services.SetModuleTypeChangedHandler([&] {
        ++typeChanges;
        if (!engine)
            return;
        blocks.emplace_back(ConfigBlocks::Create(static_cast<int>(engine->Module().mTypeId), 0, 0));
        if (CConfigBlockIF* block = blocks.back().get())
            kept.Attach(block->mFpgaId, block->mBlockId, block);
    });
    services.SetModuleIdentifiedHandler([&] { ++identified; });

    engine = std::make_unique<CCmdEngine>(&serial, &services, &types, 0);
    engine->SetParamBlocks(&kept);
    // The busy limit is measured on the simulated line's clock, which keeps the outcome
    // independent of how fast the host runs.
    engine->Protocol().SetClock([&serial] { return serial.NowMs(); });

    const int result = engine->Identify();
    Check(IsIdentifyResult(result), "identification gives one of its engine codes");
    const bool reachedEnd = result == EngineStatus::kOk || result == EngineStatus::kDataConfigDisabled;
    Check(identified == (reachedEnd ? 1 : 0), "the owner is told exactly when identification runs to its end");
    if (result == EngineStatus::kUnknownDevice || result == EngineStatus::kProtocolMismatch
        || result == EngineStatus::kNoModuleInformation)
        Check(!engine->IsConnected(), "a module that was not identified is not connected");
    if (reachedEnd)
        Check(engine->IsConnected(), "an identified module is connected");
    Check(engine->Module().mTypeId <= 3, "module type 0..3");
    Check(engine->Module().mName.size() <= 8 && engine->Module().mSerialNumber.size() <= 8
              && engine->Module().mBoardAssembly.size() <= 9,
          "identity texts within their fields");
    // The comparison works both ways: settings must be readable after a full read in run state 1,
    // and must not be readable after any other outcome.
    Check(engine->IsDataConfigEnabled() == (result == EngineStatus::kOk && engine->Module().mRunState == 1),
          "settings readable exactly after a full configuration read");
    if (result == EngineStatus::kOk && engine->Module().mRunState != 1)
        Check(engine->Module().mTypeId == 0 && engine->Module().mName.isEmpty(), "safe-boot module has no identity");
    const float progress = engine->GetProgress();
    Check(progress >= 0.0f && progress <= 1.0f, "progress fraction within 0..1");

    if (args.Operation() & 4) {
        const int again = engine->ReadConfiguration();
        Check(again == EngineStatus::kOk || again == EngineStatus::kDataConfigDisabled, "configuration read result");
        Check(engine->IsDataConfigEnabled() == (again == EngineStatus::kOk), "settings readable follows the read");
    }
    // Locals are destroyed in reverse order, so kept and blocks, declared after engine, would go
    // first. Resetting here destroys the engine while everything it borrows still exists.
    engine.reset();
    return 0;
}
