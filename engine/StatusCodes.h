#pragma once

#include <QString>

// Engine status codes: 0 success, negative for failures and conditions.
namespace EngineStatus
{
enum Code : int {
    kOk = 0,
    kUnknownDevice = -1,
    kProtocolMismatch = -2,
    kBadModuleTypeRead = -3,
    kNoModuleType = -4,
    kBadModuleType = -5,
    kNoModuleInformation = -6,
    kNotConnected = -7,
    kBadFpgaVersion = -8,
    kDataConfigDisabled = -9,
    kTimeout = -10,
    kFailure = -11,
    kFileError = -12,
    kBadReply = -13,
    kNoMemory = -14,
    kBadInterface = -18,
    kFpgaStatusFA = -19,
    kTypeSupportNotInstalled = -21,
    kNotRunningApplication = -22,
    kWrongModule = -23,
    kRebootRejected = -24,
    kFpgaStatusF9 = -25,
    kFpgaStatusF8 = -26,
    kModuleBusy = -27, // the module kept answering busy beyond the request's time limit
    kNoReleaseSelected = -40,
    kMissingFpga = -42,
    kUpdateCancelled = -43, // the update was cancelled (program closing)
    kNotVerified = -44,     // after the update the module does not report the release's versions
};

// Protocol result to engine code, by operation group.
int FromStandard(int protocolResult);
int FromModuleTypeRequest(int protocolResult);
int FromDeviceMemory(int protocolResult);
int FromReboot(int protocolResult);
int FromFirmware(int protocolResult);
int FromFpga(int protocolResult);
}

// The user's text for an engine status code; "Unknown error code" for codes
// without one. Translated in the main window's context.
QString StatusCodeText(int code);
