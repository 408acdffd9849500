#pragma once

#include <QString>
#include <QStringList>

class CConfigBlockIF;

// Device settings files: an INI file with one group per model, named after
// the module type.
namespace DeviceSettingsFile
{
// "KITE-3G", "MOTH2", "KITE-3D", "Unknown"; empty for types of 4 and above.
QString GroupName(int moduleTypeId);
// "<home>/<group> Setup", the name Save offers.
QString DefaultFileName(int moduleTypeId);

// Files larger than this are not settings files.
constexpr qint64 kMaxFileSize = 1024 * 1024;

struct Result
{
    bool ok = true;
    QString message; // the user's text when ok is false
};

// Writes the block's settings as the group into fileName; a null block gives
// an empty file. The content goes to temporary files in the target's folder
// first and replaces the target in one step once it is complete: on any
// failure the old file stays as it was (or no file appears) and the
// temporary files are removed.
Result Write(const QString& fileName, const QString& group, CConfigBlockIF* block);
// Loads the group of fileName into block. Only a regular file of at most
// kMaxFileSize bytes that holds the group is read; otherwise the block is
// left untouched and the message says why.
Result Read(const QString& fileName, const QString& group, CConfigBlockIF& block);
// True when a Result's message says that the file could not be opened, read
// or written (in whatever language the message is).
bool CannotOpenMessage(const QString& message);
// The groups (models) fileName holds; empty, with result saying why, when it
// is not a settings file (the checks of Read).
QStringList Groups(const QString& fileName, Result* result = nullptr);
// The keys of group in fileName as written (a model's keys or any other);
// empty, with result saying why, when it is not a settings file.
QStringList GroupKeys(const QString& fileName, const QString& group, Result* result = nullptr);
}
