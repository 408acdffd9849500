#pragma once

// How one virtual module is set up: its port, board, state file and the
// timing of its replies.

#include "SimTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace calyxsim
{

class Replay;

struct ModuleOptions
{
    int port = 0;
    Model model = Model::Kite3g;
    QString stateFile;      // empty: state lives in memory only
    QString baseDir;        // installation whose catalogs identify received images
    int chunkSize = 256;    // announced in every begin reply (1..65535)
    int rebootDelayMs = 1500;
    bool throttle = false;  // model the 38400 baud line in both directions
    int eraseBusyCount = 4; // busy replies while flash is erased before a firmware begin reply
    int endBusyCount = 2;   // busy replies before the end reply of a firmware transfer
    int busyIntervalMs = 100;
    int protocolVersion = 1;
    int reappearOn = -1;    // port it comes back on after a reboot or a timed replug; -1: its own
    // Identity overrides, applied over the factory or stored state at start.
    std::optional<QString> name;
    std::optional<QString> board;
    std::optional<QString> serial;
    // USB serial string (UsbSysfs.h): unset, the module's serial number; empty, none.
    std::optional<QString> usbSerial;
    // The safe-boot firmware presents the application's serial string; false: none.
    bool safeBootUsbSerial = true;
    // Simulated input signal, "key=value" assignments of the model (see VirtualModule::SetInput).
    QStringList input;
    // Set: the module plays this recording instead of executing requests (VirtualModuleReplay.cpp).
    std::shared_ptr<Replay> replay;
};

}
