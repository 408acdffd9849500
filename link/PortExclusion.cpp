/*
 * Matches exclusion entries against all the names a port goes by. ParseList turns text into
 * entries, and the constructor trims them and drops repeats while keeping their order. EntryFor
 * collects a port's names through NamesOf and returns the first entry that fits; EffectOn applies
 * it to a list of ports. Links are resolved anew on each call, so the answers follow devices as
 * they come and go.
 */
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
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList entries;
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // ttyACM5:ttyACM7 becomes two entries because both parts start with tty;
        // /dev/serial/by-path/pci-0000:00:14.0 stays whole because the part 00 starts with neither
        // form.
        bool older = parts.size() > 1;
        for (const QString& part : parts)
            older = older && (part.startsWith(QLatin1Char('/')) || part.startsWith(QLatin1String("tty")));
        if (older)
            entries += parts;
        else
            entries << item;
    }
    return entries;
}

QStringList PortExclusion::FromEnvironment()
{
    return ParseList(qEnvironmentVariable(kEnvironmentVariable));
}

QStringList PortExclusion::NamesOf(const QString& path) const
{
    QStringList names{path};
    // Empty when nothing exists at path; the path is then the only name left to match.
    const QString node = QFileInfo(path).canonicalFilePath();
    if (node.isEmpty())
        return names;
    if (node != path)
        names << node;
    // The stable names udev gives serial devices.
    for (const QString& folder : {QStringLiteral("by-id"), QStringLiteral("by-path")}) {
        const QDir dir(QDir(mLinkDirectory).filePath(folder));
        // The System filter is needed because these links lead to device nodes, which are not
        // regular files.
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
    const QString node = QFileInfo(path).canonicalFilePath();
    for (const QString& entry : mEntries) {
        // A path that exists names the node it leads to, whatever it is called.
        if (!node.isEmpty() && entry.startsWith(QLatin1Char('/')) && QFileInfo(entry).canonicalFilePath() == node)
            return entry;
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

PortExclusion::Effect PortExclusion::EffectOn(const QStringList& paths) const
{
    Effect effect;
    QStringList used;
    for (const QString& path : paths) {
        // A pattern can fit the path of an absent port by its text alone, so only ports that exist
        // count.
        if (!QFileInfo::exists(path))
            continue;
        const QString entry = EntryFor(path);
        if (entry.isEmpty())
            continue;
        effect.excluded.append({path, entry});
        used << entry;
    }
    // An entry that came second for a port names it too.
    for (const QString& entry : mEntries) {
        if (used.contains(entry))
            continue;
        // EntryFor stops at the first fit, so each remaining entry is tried by itself: with
        // ttyACM0 and ttyACM* listed, /dev/ttyACM0 is reported under the first, yet the second is
        // not unmatched.
        const PortExclusion alone({entry}, mLinkDirectory);
        bool any = false;
        for (const QString& path : paths)
            any = any || (QFileInfo::exists(path) && alone.Excludes(path));
        if (!any)
            effect.unmatched << entry;
    }
    return effect;
}
