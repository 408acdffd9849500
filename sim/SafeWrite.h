#pragma once

#include <QByteArray>
#include <QString>

namespace calyxsim
{

// Replaces (or creates) path with content in one step, never through a
// symbolic link that another user could have placed (a link at the name is
// followed only when the user made it in a folder of their own; links on the
// way only when they belong to the user or root). An existing file keeps its
// mode. False with the reason in words.
bool WriteFileSafely(const QString& path, const QByteArray& content, QString* reason);

}
