#pragma once

#include "catalog/CAssemblyCatalog.h"
#include "threads/UpdateState.h"

#include <QString>

class CCmdEngine;

// What the update stages need of the module session that runs them: its
// engine and link, the chain's state and the reconnect handshake. Implemented
// by the owner of the module's link; every function may be called from a
// stage's thread.
class UpdateChainHost
{
public:
    virtual ~UpdateChainHost() = default;

    virtual UpdateState& ChainState() = 0;
    virtual CCmdEngine& Engine() = 0;
    // The directory the release's firmware files are relative to.
    virtual QString BaseDirectory() const = 0;
    // A copy of the release selected for the module (empty when there is none).
    virtual CAssemblyInfo UpdateRelease() const = 0;
    // The serial number of the module under update, read at the start.
    virtual QString UpdateSerialNumber() const = 0;
    virtual QString LastConnectedSerialNumber() const = 0;
    // The chain was cancelled: the stages stop at the next transfer item.
    virtual bool Cancelled() const = 0;
    // The chain's owner goes away: nothing is waited for any more.
    virtual bool ShuttingDown() const = 0;
    // Manufacturing run modes end the chain with a manufacturing message.
    virtual bool ManufacturingRunMode() const = 0;

    virtual void CloseModuleLink() = 0;
    // The reconnect handshake: the stage has rebooted the module and closed
    // the link; it takes the link back once the module under update is
    // connected again, or gives up waiting.
    virtual void ReleaseLinkForReconnect() = 0;
    virtual bool TakeLinkBackAfterReconnect() = 0;
    virtual void EndReconnectWait() = 0;
    // The device name of the port under update when another program held it
    // during the reconnect wait; empty when it was not busy.
    virtual QString BusyUpdatePort() const = 0;

    // What answered after the reboot in place of the module under update,
    // in words; empty when nothing else did.
    virtual QString ReconnectMismatch() const = 0;

    virtual void SetFinalUpdateMessage(const QString& message, bool succeeded) = 0;
    // Looks for modules again once the chain has ended (any thread).
    virtual void StartDiscovery() = 0;
};
