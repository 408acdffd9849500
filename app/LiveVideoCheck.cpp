/*
 * Reads the module's status registers afresh and lets LiveVideo::Inputs pick the inputs with video
 * by module type. An empty list alone does not prove that no video is present: a failed read
 * returns one too, with its reason in *error.
 */
#include "app/LiveVideoCheck.h"

#include "app/ModuleSession.h"
#include "config/LiveVideo.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"

#include <QCoreApplication>

namespace LiveVideoCheck
{

QStringList LiveInputs(ModuleSession& session, QString* error)
{
    const int count = session.StatusRegisterCount();
    if (!session.IsConnected() || count <= 0)
        return QStringList();
    const int r = session.ReadStatusRegisters(count);
    if (r != 0) {
        if (error)
            *error = QCoreApplication::translate("LiveVideoCheck", "its status could not be read: %1").arg(FailureText(r));
        return QStringList();
    }
    return LiveVideo::Inputs(static_cast<int>(session.Engine().Module().mTypeId), session.StatusRegisters());
}

}
