#include "engine/StatusCodes.h"

#include <QCoreApplication>

namespace EngineStatus
{

int FromStandard(int r)
{
    switch (r) {
    case 0: return kOk;
    case -2: case -5: case -6: return kBadReply;
    case -4: return kTimeout;
    default: return kFailure;
    }
}

int FromModuleTypeRequest(int r)
{
    return r == -9 ? kNoMemory : FromStandard(r);
}

int FromDeviceMemory(int r)
{
    return r == -16 ? kBadInterface : FromStandard(r);
}

int FromReboot(int r)
{
    return r == -2 ? kRebootRejected : FromStandard(r);
}

int FromFirmware(int r)
{
    switch (r) {
    case 0: return kOk;
    case -10: case -11: return kFileError;
    case -9: return kNoMemory;
    case -2: case -5: case -6: case -7: return kBadReply;
    case -4: return kTimeout;
    default: return kFailure;
    }
}

int FromFpga(int r)
{
    switch (r) {
    case -19: return kFpgaStatusFA;
    case -20: return kFpgaStatusF9;
    case -21: return kFpgaStatusF8;
    default: return FromFirmware(r);
    }
}

}

QString StatusCodeText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 0: text = QT_TRANSLATE_NOOP("MainWindow", "Ok"); break;
    case -1: text = QT_TRANSLATE_NOOP("MainWindow", "Unknown device"); break;
    case -2: text = QT_TRANSLATE_NOOP("MainWindow", "Protocol mismatch"); break;
    case -3: text = QT_TRANSLATE_NOOP("MainWindow", "Bad read of Module Type ID"); break;
    case -4: text = QT_TRANSLATE_NOOP("MainWindow", "No Module Type"); break;
    case -5: text = QT_TRANSLATE_NOOP("MainWindow", "Bad Module Type"); break;
    case -6: text = QT_TRANSLATE_NOOP("MainWindow", "No module information"); break;
    case -7: text = QT_TRANSLATE_NOOP("MainWindow", "Not connected"); break;
    case -8: text = QT_TRANSLATE_NOOP("MainWindow", "Bad FPGA version"); break;
    case -9: text = QT_TRANSLATE_NOOP("MainWindow", "Data config disabled"); break;
    case -21: text = QT_TRANSLATE_NOOP("MainWindow", "Type Support Not Installed"); break;
    case -23: text = QT_TRANSLATE_NOOP("MainWindow", "Wrong module"); break;
    default: text = QT_TRANSLATE_NOOP("MainWindow", "Unknown error code"); break;
    }
    return QCoreApplication::translate("MainWindow", text);
}
