#pragma once

#include <QByteArray>
#include <QString>

// Files Calyx writes for the user (settings files, support reports,
// recordings) on a machine other people share. Nothing is ever written
// through a symbolic link another user could have placed:
// - a link on the way to the file (a folder of the path) is followed only
//   when it belongs to the user or to root;
// - a link at the file's own name is followed only when the user made it,
//   in a folder of their own (as an editor saves through a link it was
//   opened by); any other link is refused;
// - new content goes to a temporary file (mode 0600, created exclusively)
//   in the target's folder and replaces the target in one rename, which
//   replaces whatever entry sits at the name and never follows it.
// Failures come back as a reason in words ("it is a symbolic link that
// belongs to another user"), to be put after the file's name.
namespace SafeFile
{

// Where content for path may go: the path itself, or the file a link of the
// user's own points to. Empty, with *reason set, when path is refused.
QString WritableTarget(const QString& path, QString* reason);

// Replaces (or creates) path with content in one step. An existing file
// keeps its mode; a new one gets the mode the user's umask gives. On failure
// the old file stays as it was and no temporary file is left behind.
bool Write(const QString& path, const QByteArray& content, QString* reason);

// A folder that is to receive a set of new files: it is made when missing
// (with its parents); an existing one must be a folder of the user's own,
// empty, and no link of another user.
bool PrepareEmptyFolder(const QString& dir, QString* reason);

// Creates the new file dir/relativeName (relativeName may hold subfolders,
// which are made) in a folder PrepareEmptyFolder accepted. An existing entry
// of any kind at a name is refused, never followed or replaced.
bool CreateNew(const QString& dir, const QString& relativeName, const QByteArray& content, QString* reason);

}
