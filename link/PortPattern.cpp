/*
 * Turns port numbers into paths and back through the pattern that Current picks from the
 * environment or the default. Both directions are text work on the marker, and a URL pattern goes
 * to PortUrl for its checks.
 */
#include "link/PortPattern.h"

#include "link/PortUrl.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace PortPattern
{

QString Current()
{
    const QString fromEnv = qEnvironmentVariable(kEnvironmentVariable);
    // A URL that does not parse is kept: its link names what is wrong.
    if (!fromEnv.isEmpty() && (IsValid(fromEnv) || IsUrl(fromEnv)))
        return fromEnv;
    return QString::fromLatin1(kDefaultPattern);
}

bool IsUrl(const QString& pattern)
{
    return PortUrl::IsUrl(pattern);
}

bool IsValid(const QString& pattern)
{
    if (IsUrl(pattern))
        return pattern.count(QStringLiteral("%1")) == 1 && PortUrl::Parse(pattern).has_value();
    if (pattern.count(QStringLiteral("%1")) != 1)
        return false;
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    // In "/dev/ttyACM%1" the slash is at 4 and the marker at 11; without a slash, -1 lets any
    // position pass.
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
    // Takes digits without leading zeros, so "/dev/ttyACM3" gives 3 and "/dev/ttyACM03" gives -1.
    // The text around the marker is escaped to match literally.
    const QString re = QRegularExpression::escape(pattern.left(at)) + QStringLiteral("(0|[1-9][0-9]*)")
        + QRegularExpression::escape(pattern.mid(at + 2));
    const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::anchoredPattern(re)).match(path);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    // toInt fails on more digits than an int holds, which also ends in -1.
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

QString Directory(const QString& pattern)
{
    if (IsUrl(pattern))
        return QString();
    return QFileInfo(pattern).path();
}

}
