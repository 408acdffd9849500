// The session's part of the history: every settings write from a file or the
// Compare dialog, revert and identity write leaves one record (ModuleHistory;
// the update chain writes its own). Recording never changes the outcome of
// the action.
#include "app/ModuleSession.h"

#include "app/ModuleHistory.h"
#include "catalog/CatalogNames.h"
#include "engine/CCmdEngine.h"
#include "engine/StatusCodes.h"

#include <QThread>

namespace
{

QString ResultWord(bool ok)
{
    return ok ? QStringLiteral("succeeded") : QStringLiteral("failed");
}

}

void ModuleSession::RecordHistory(const QString& action, const QString& from, const QString& to, bool ok,
                                  const QString& message)
{
    // Written on the owner's thread, in the order of the actions.
    if (QThread::currentThread() != thread()) {
        OnOwnersThread([=] { RecordHistory(action, from, to, ok, message); });
        return;
    }
    HistoryRecord r;
    r.serial = mEngine->Module().mSerialNumber;
    r.model = CatalogNames::ModuleTypeName(static_cast<int>(mEngine->Module().mTypeId));
    r.port = mAppIF->SerialLink().OpenPortNumber();
    r.action = action;
    r.from = from;
    r.to = to;
    r.result = ResultWord(ok);
    r.message = message;
    ModuleHistory::Append(r);
}
