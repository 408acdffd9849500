/*
 * Turns engine codes and protocol results into a translated cause for a message. FailureText tries
 * its own sentences first, then the short texts of StatusCodeText, and last a phrase that carries
 * the number. ProtocolFailureText words refusals and malformed replies itself and sends the other
 * results through EngineStatus to FailureText.
 */
#include "engine/FailureText.h"

#include "engine/StatusCodes.h"
#include "link/CModuleProtocol.h"

#include <QCoreApplication>

QString FailureText(int code)
{
    // The literals are only marked for translation here; the lookup after the switch must use the
    // same context name to find them.
    const char* text = nullptr;
    switch (code) {
    case -10: text = QT_TRANSLATE_NOOP("FailureText", "the module did not answer in time"); break;
    case -11: text = QT_TRANSLATE_NOOP("FailureText", "the module reported a failure"); break;
    case -12: text = QT_TRANSLATE_NOOP("FailureText", "the firmware file could not be read"); break;
    case -13: text = QT_TRANSLATE_NOOP("FailureText", "the module's reply was malformed or a refusal"); break;
    case -14: text = QT_TRANSLATE_NOOP("FailureText", "the module has no memory for the transfer"); break;
    case -18: text = QT_TRANSLATE_NOOP("FailureText", "no such interface on the module"); break;
    case -19: text = QT_TRANSLATE_NOOP("FailureText", "the FPGA did not accept its image (status 0xFA)"); break;
    case -22: text = QT_TRANSLATE_NOOP("FailureText", "the module is not running its controller application"); break;
    case -24: text = QT_TRANSLATE_NOOP("FailureText", "the module refused to reboot"); break;
    case -25: text = QT_TRANSLATE_NOOP("FailureText", "the FPGA did not accept its image (status 0xF9)"); break;
    case -26: text = QT_TRANSLATE_NOOP("FailureText", "the FPGA did not accept its image (status 0xF8)"); break;
    case -27: text = QT_TRANSLATE_NOOP("FailureText", "the module stayed busy"); break;
    case -40: text = QT_TRANSLATE_NOOP("FailureText", "no release is selected for the module"); break;
    case -42: text = QT_TRANSLATE_NOOP("FailureText", "the release names an FPGA that the module type lacks"); break;
    case -43: text = QT_TRANSLATE_NOOP("FailureText", "the update was cancelled"); break;
    case -44: text = QT_TRANSLATE_NOOP("FailureText", "the module does not report the release's versions"); break;
    default: break;
    }
    if (text)
        return QCoreApplication::translate("FailureText", text);
    // StatusCodeText has no case for 1, so its answer to 1 is the translated fallback, and
    // comparing with it tells whether code has a text: -7 gives "Not connected", -99 goes on to
    // "unknown failure (code -99)".
    const QString status = StatusCodeText(code);
    if (status != StatusCodeText(1))
        return status;
    return QCoreApplication::translate("FailureText", "unknown failure (code %1)").arg(code);
}

QString ProtocolFailureText(int protocolResult)
{
    using P = CModuleProtocol;
    // Refusals and malformed replies are split before the mapping to engine codes, because
    // FromFpga folds kRejected, kBadLength, kWrongReply and kZeroChunkSize into kBadReply, whose
    // text cannot tell them apart.
    switch (protocolResult) {
    case P::kRejected:
        return QCoreApplication::translate("FailureText", "the module refused the request");
    case P::kBadLength:
    case P::kWrongReply:
    case P::kCountMismatch:
    case P::kChunkOverrun:
    case P::kZeroChunkSize:
        return QCoreApplication::translate("FailureText", "the module's reply was malformed");
    case P::kUnknownStatus:
        return FailureText(EngineStatus::kFailure);
    default:
        // kTimeout, for example, becomes -10 and reads "the module did not answer in time".
        return FailureText(EngineStatus::FromFpga(protocolResult));
    }
}
