#pragma once

#include <QJsonValue>
#include <QString>

// Results go to stdout, progress and diagnostics to stderr.
namespace CliOutput
{
void Out(const QString& line);
void Err(const QString& line);
void Json(const QJsonValue& value);
// One JSON object on one line of stdout (JSON Lines).
void JsonLine(const QJsonObject& object);
}

// Exit codes of calyx-cli.
enum CliExit : int {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,
};
