#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct stat;

namespace calyxsim
{

// Replaces (or creates) path with content in one step, never through a
// symbolic link that another user could have placed (a link at the name is
// followed only when the user made it in a folder of their own; links on the
// way only when they belong to the user or root). The path is walked folder
// by folder by descriptor, so that nothing swapped in on the way redirects
// the file. An existing file keeps its mode. False with the reason in words.
bool WriteFileSafely(const QString& path, const QByteArray& content, QString* reason);

// Reads path by the same rule: a regular file only, of at most maxSize bytes,
// opened without blocking (a FIFO is refused, a device too). False with
// *missing set when there is no file, else with the reason.
bool ReadFileSafely(const QString& path, qint64 maxSize, QByteArray* content, QString* reason, bool* missing);

// For tests, which cannot give files to another user without root: entries
// for which isForeign returns true count as another user's.
void SetForeignForTesting(std::function<bool(const struct stat&)> isForeign);

}
