#include "link/PortPattern.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace PortPattern
{

QString Current()
{
    const QString fromEnv = qEnvironmentVariable(kEnvironmentVariable);
    if (!fromEnv.isEmpty() && IsValid(fromEnv))
        return fromEnv;
    return QString::fromLatin1(kDefaultPattern);
}

bool IsValid(const QString& pattern)
{
    if (pattern.count(QStringLiteral("%1")) != 1)
        return false;
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    return pattern.indexOf(QStringLiteral("%1")) > slash;
}

QString PathFor(const QString& pattern, int portNumber)
{
    QString path = pattern;
    path.replace(QStringLiteral("%1"), QString::number(portNumber));
    return path;
}

int PortNumberOf(const QString& pattern, const QString& path)
{
    if (!IsValid(pattern))
        return -1;
    const int at = pattern.indexOf(QStringLiteral("%1"));
    const QString re = QRegularExpression::escape(pattern.left(at)) + QStringLiteral("(0|[1-9][0-9]*)")
        + QRegularExpression::escape(pattern.mid(at + 2));
    const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::anchoredPattern(re)).match(path);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

QString Directory(const QString& pattern)
{
    return QFileInfo(pattern).path();
}

}
