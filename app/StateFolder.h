#pragma once

#include "link/SafeFile.h"

#include <QString>

#include <sys/types.h>
#include <unistd.h>

// The user's state folder, $XDG_STATE_HOME/calyx (else
// ~/.local/state/calyx): the records of updates under way and the history.
// What Calyx reads there decides what it tells the user and which firmware a
// module is given back, so the folder is used only when it is the user's
// alone: made with mode 0700, refused when it belongs to another user or
// others may write to it, reached by SafeFile's walk and held open while its
// files are read or written. Its files are opened as regular files only,
// never through a link, never blocking, and read only up to a bound.
namespace StateFolder
{
// $XDG_STATE_HOME/calyx; ~/.local/state/calyx when XDG_STATE_HOME is unset
// or relative.
QString Path();

// The folder at path, open; made (0700, its parents as the umask gives) when
// missing and make is set. Not open, with the user's text in *refusal, when
// it cannot be used: its way is refused, it belongs to anyone but user, or
// its group or others may write to it. Without make, a missing folder gives
// a folder that is not open and an empty *refusal.
SafeFile::Folder Open(const QString& path, bool make, QString* refusal, uid_t user = ::geteuid());

// Why a folder whose status is st cannot be the state folder of user; empty
// when it can.
QString Refusal(const QString& path, uid_t owner, mode_t mode, uid_t user);
}
