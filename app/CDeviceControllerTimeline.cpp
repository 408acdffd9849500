// The controller's part of the timeline: what it tells its owner goes into
// the timeline beside the link's exchanges.
#include "app/CDeviceController.h"

#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"

// Needs the engine to exist already, since its protocol recorder is watched from here on. Call it
// once: a second call would connect the handlers again and double the entries.
void CDeviceController::WireTimeline()
{
    mTimeline.Watch(&mEngine->mProtocol.Recorder());
    // Direct connections: the event is stamped when it happens, on whichever
    // thread it happens.
    connect(this, &CDeviceController::PostAppStatusMessage, this,
            [this](const QString& text) { mTimeline.Add(Timeline::KindStatus(), text); }, Qt::DirectConnection);
    // Progress steps with an empty text only move the bar and leave no entry; the numeric value is
    // not recorded at all.
    connect(this, &CDeviceController::PostUpdateProgressMessage, this, [this](const QString& text, int) {
        if (!text.isEmpty())
            mTimeline.Add(Timeline::KindUpdate(), text);
    }, Qt::DirectConnection);
    // Serial number and release are fetched when the signal fires, so both must be set before
    // UpdateStarted is emitted.
    connect(this, &CDeviceController::UpdateStarted, this, [this] {
        mTimeline.Add(Timeline::KindUpdateStart(),
                      QStringLiteral("serial number %1, release %2").arg(UpdateSerialNumber(), VersionText(UpdateRelease().mRelease)));
    }, Qt::DirectConnection);
    // Outcome and message form one entry, for example "failed: " followed by the message.
    connect(this, &CDeviceController::UpdateChainFinished, this, [this](bool succeeded, const QString& message) {
        mTimeline.Add(Timeline::KindUpdateEnd(),
                      QStringLiteral("%1: %2").arg(succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed"), message));
    }, Qt::DirectConnection);
    connect(this, &CDeviceController::DiscoveryFinished, this, [this] { RecordDiscovery(); }, Qt::DirectConnection);
}

// Reads the device list and port failures as they stand, so it belongs after a pass has delivered
// both. Several modules share one entry, joined by "; ", whereas each failed port gets its own.
void CDeviceController::RecordDiscovery()
{
    QStringList found;
    for (int i = 0; i < Devices().entries.size(); ++i)
        found << QStringLiteral("%1 serial %2").arg(Devices().entries[i], Devices().serials.value(i));
    mTimeline.Add(Timeline::KindDiscovery(), found.isEmpty() ? QStringLiteral("no module found")
                                                             : found.join(QStringLiteral("; ")));
    for (const PortOpenFailure& f : PortFailures())
        mTimeline.Add(Timeline::KindPortFailure(),
                      QStringLiteral("port %1 (%2): %3").arg(f.port).arg(f.path, PortFailureReason(f.error)));
}
