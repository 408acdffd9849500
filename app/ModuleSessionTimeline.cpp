// The session's part of the timeline: what it tells its owner goes into the
// timeline beside the link's exchanges.
#include "app/ModuleSession.h"

#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "model/VersionText.h"
#include "engine/CCmdEngine.h"

void ModuleSession::WireTimeline()
{
    mTimeline.Watch(&mEngine->Protocol().Recorder());
    // Direct connections: the event is stamped when it happens, on whichever
    // thread it happens.
    connect(this, &ModuleSession::PostAppStatusMessage, this,
            [this](const QString& text) { mTimeline.Add(Timeline::KindStatus(), text); }, Qt::DirectConnection);
    connect(mChain.get(), &UpdateChain::PostUpdateProgressMessage, this, [this](const QString& text, int) {
        if (!text.isEmpty())
            mTimeline.Add(Timeline::KindUpdate(), text);
    }, Qt::DirectConnection);
    connect(mChain.get(), &UpdateChain::UpdateStarted, this, [this] {
        mTimeline.Add(Timeline::KindUpdateStart(),
                      QStringLiteral("serial number %1, release %2").arg(mChain->UpdateSerialNumber(), VersionText(mRelease->Chosen().mRelease)));
    }, Qt::DirectConnection);
    connect(mChain.get(), &UpdateChain::UpdateChainFinished, this, [this](bool succeeded, const QString& message) {
        mTimeline.Add(Timeline::KindUpdateEnd(),
                      QStringLiteral("%1: %2").arg(succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed"), message));
    }, Qt::DirectConnection);
}
