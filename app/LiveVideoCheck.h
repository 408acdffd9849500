#pragma once

#include <QStringList>

class ModuleSession;

namespace LiveVideoCheck
{
// Reads the connected module's status registers and returns its inputs with
// video present (LiveVideo::Inputs). When they cannot be read, *error (if
// given) says why and the list is empty.
QStringList LiveInputs(ModuleSession& session, QString* error = nullptr);
}
