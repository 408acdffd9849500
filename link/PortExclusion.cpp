#include "link/PortExclusion.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fnmatch.h>

PortExclusion::PortExclusion(const QStringList& entries, const QString& linkDirectory)
    : mLinkDirectory(linkDirectory)
{
    for (const QString& e : entries) {
        const QString entry = e.trimmed();
        if (!entry.isEmpty() && !mEntries.contains(entry))
            mEntries << entry;
    }
}

QStringList PortExclusion::ParseList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[:,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList PortExclusion::FromEnvironment()
{
    return ParseList(qEnvironmentVariable(kEnvironmentVariable));
}

QStringList PortExclusion::NamesOf(const QString& path) const
{
    QStringList names{path};
    const QString node = QFileInfo(path).canonicalFilePath();
    if (node.isEmpty())
        return names;
    if (node != path)
        names << node;
    // The stable names udev gives serial devices.
    for (const QString& folder : {QStringLiteral("by-id"), QStringLiteral("by-path")}) {
        const QDir dir(QDir(mLinkDirectory).filePath(folder));
        for (const QFileInfo& link : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (link.isSymLink() && link.canonicalFilePath() == node)
                names << link.absoluteFilePath();
        }
    }
    return names;
}

QString PortExclusion::EntryFor(const QString& path) const
{
    if (mEntries.isEmpty() || path.isEmpty())
        return QString();
    const QStringList names = NamesOf(path);
    for (const QString& entry : mEntries) {
        const bool byFileName = !entry.contains(QLatin1Char('/'));
        const QByteArray pattern = QFile::encodeName(entry);
        for (const QString& name : names) {
            const QString candidate = byFileName ? QFileInfo(name).fileName() : name;
            if (::fnmatch(pattern.constData(), QFile::encodeName(candidate).constData(), FNM_PATHNAME) == 0)
                return entry;
        }
    }
    return QString();
}
