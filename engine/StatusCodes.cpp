/*
 * Maps protocol results to engine codes and engine codes to short texts. FromStandard holds the
 * common mapping; the variants for single operations replace one result and leave the rest to it,
 * while FromFpga builds on FromFirmware in the same way. Results without a case end as kFailure,
 * so a new protocol result needs its own case to be told apart.
 */
#include "engine/StatusCodes.h"

#include "link/CModuleProtocol.h"

#include <QCoreApplication>

namespace EngineStatus
{
using P = CModuleProtocol;

int FromStandard(int r)
{
    switch (r) {
    case P::kOk: return kOk;
    case P::kRejected: case P::kBadLength: case P::kWrongReply: return kBadReply;
    case P::kTimeout: return kTimeout;
    case P::kStayedBusy: return kModuleBusy;
    default: return kFailure;
    }
}

int FromModuleTypeRequest(int r)
{
    // FromStandard alone would turn kNoMemory into kFailure.
    return r == P::kNoMemory ? kNoMemory : FromStandard(r);
}

int FromDeviceMemory(int r)
{
    return r == P::kBadInterface ? kBadInterface : FromStandard(r);
}

int FromReboot(int r)
{
    // A refusal becomes -24 here instead of the general -13, so the user can read that the reboot
    // was refused.
    return r == P::kRejected ? kRebootRejected : FromStandard(r);
}

int FromFirmware(int r)
{
    switch (r) {
    case P::kOk: return kOk;
    case P::kStreamError: case P::kStreamShort: return kFileError;
    case P::kNoMemory: return kNoMemory;
    // kZeroChunkSize counts as a bad reply here, whereas kCountMismatch and kChunkOverrun fall to
    // kFailure.
    case P::kRejected: case P::kBadLength: case P::kWrongReply: case P::kZeroChunkSize: return kBadReply;
    case P::kTimeout: return kTimeout;
    case P::kStayedBusy: return kModuleBusy;
    default: return kFailure;
    }
}

int FromFpga(int r)
{
    switch (r) {
    case P::kModuleErrorFA: return kFpgaStatusFA;
    case P::kModuleErrorF9: return kFpgaStatusF9;
    case P::kModuleErrorF8: return kFpgaStatusF8;
    default: return FromFirmware(r);
    }
}

}

QString StatusCodeText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 0: text = QT_TRANSLATE_NOOP("StatusCodes", "Ok"); break;
    case -1: text = QT_TRANSLATE_NOOP("StatusCodes", "Unknown device"); break;
    case -2: text = QT_TRANSLATE_NOOP("StatusCodes", "Protocol mismatch"); break;
    case -3: text = QT_TRANSLATE_NOOP("StatusCodes", "Bad read of Module Type ID"); break;
    case -4: text = QT_TRANSLATE_NOOP("StatusCodes", "No Module Type"); break;
    case -5: text = QT_TRANSLATE_NOOP("StatusCodes", "Bad Module Type"); break;
    case -6: text = QT_TRANSLATE_NOOP("StatusCodes", "No module information"); break;
    case -7: text = QT_TRANSLATE_NOOP("StatusCodes", "Not connected"); break;
    case -8: text = QT_TRANSLATE_NOOP("StatusCodes", "Bad FPGA version"); break;
    case -9: text = QT_TRANSLATE_NOOP("StatusCodes", "Data config disabled"); break;
    case -21: text = QT_TRANSLATE_NOOP("StatusCodes", "Type Support Not Installed"); break;
    case -23: text = QT_TRANSLATE_NOOP("StatusCodes", "Wrong module"); break;
    // Codes such as -10 or -27 land here. FailureText recognises this text by asking for code 1,
    // so 1 must stay without a case.
    default: text = QT_TRANSLATE_NOOP("StatusCodes", "Unknown error code"); break;
    }
    return QCoreApplication::translate("StatusCodes", text);
}
