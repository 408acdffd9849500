/*
 * Checks the link first and keeps its reason; otherwise a non-empty not-answering text refuses,
 * and an empty one clears reason.
 */
#include "pages/ActionRefusal.h"

#include "app/ModuleSession.h"

namespace ActionRefusal
{

bool Refused(const ModuleSession& session, QString* reason)
{
    if (session.LinkBusy(reason))
        return true;
    const QString refusal = session.NotAnsweringRefusal();
    if (reason)
        *reason = refusal;
    return !refusal.isEmpty();
}

}
