#pragma once

#include <QString>

class ModuleSession;

// Whether an action the user starts on the module may go to it now.
namespace ActionRefusal
{
// True while the link is owned elsewhere (a discovery pass, an update stage)
// or the module does not answer; reason then gets the text to show.
bool Refused(const ModuleSession& session, QString* reason = nullptr);
}
