#pragma once

// What a module does with one complete request: the faults it meets, the
// commands the running firmware knows, and the answer it plans. Transfers,
// device memory and the flash do the work; this decides who does it.

#include "LineFraming.h"
#include "ReplyPlan.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace calyxsim
{

class DeviceMemory;
class FaultSwitches;
class PersistentState;
class Transfers;
struct ModuleOptions;

class CommandDispatch
{
public:
    // Event lines ("config-header ...", "reboot ...") go to *events.
    CommandDispatch(const ModuleOptions& options, PersistentState& flash, DeviceMemory& memory, Transfers& transfers,
                    FaultSwitches& faults, QStringList* events);

    // The answer to a request (a lone first byte: malformed); none when a
    // fault silences it.
    std::optional<Answer> Handle(const QByteArray& request);

private:
    ReplyPlan Execute(const QByteArray& request, std::optional<int> shortRead);

    const ModuleOptions& mOptions;
    PersistentState& mFlash;
    DeviceMemory& mMemory;
    Transfers& mTransfers;
    FaultSwitches& mFaults;
    QStringList* mEvents;
};

}
