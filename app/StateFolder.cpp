/*
 * Works out where the state folder is, makes it on request, and hands it out open once its owner
 * and mode have been checked. Open does the whole sequence and calls Refusal for the verdict; a
 * failure comes back as a folder that is not open, with the reason in *refusal.
 */
#include "app/StateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace StateFolder
{

QString Path()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is not used, as XDG_CONFIG_HOME is not.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/calyx"));
}

QString Refusal(const QString& path, uid_t owner, mode_t mode, uid_t user)
{
    if (owner != user)
        return QCoreApplication::translate("StateFolder", "The state folder %1 belongs to another user; Calyx keeps its records only in a folder of your own. Remove it, or set XDG_STATE_HOME to a folder of your own.")
            .arg(path);
    // Either write bit is enough: mode 0775 has the group's and is refused. The mask 07777 drops
    // the file type bits, so a folder's 040775 is shown as 0775.
    if (mode & (S_IWGRP | S_IWOTH))
        return QCoreApplication::translate("StateFolder", "The state folder %1 can be written by other users (mode %2); make it yours alone with \"chmod 700 %1\".")
            .arg(path, QString::number(mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    return QString();
}

SafeFile::Folder Open(const QString& path, bool make, QString* refusal, uid_t user)
{
    // Cleared first, because a folder that is not open together with an empty text is how a caller
    // recognises a missing folder.
    refusal->clear();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto walkRefused = [&](const QString& why) {
        *refusal = QCoreApplication::translate("StateFolder", "The state folder %1 cannot be used: %2. Set XDG_STATE_HOME to a folder of your own.")
                       .arg(absolute, why);
        return SafeFile::Folder();
    };
    QString why;
    if (make) {
        const QFileInfo info(absolute);
        const SafeFile::Folder parent = SafeFile::OpenFolder(info.path(), true, &why);
        if (!parent.IsOpen())
            return walkRefused(why);
        // Made relative to the parent held open, not by walking the path again. A folder that
        // exists already is no error here, as it goes through the same checks below.
        if (::mkdirat(parent.Descriptor(), QFile::encodeName(info.fileName()).constData(), 0700) != 0 && errno != EEXIST)
            return walkRefused(QString::fromLocal8Bit(std::strerror(errno)));
    } else if (!QFileInfo::exists(absolute)) {
        return SafeFile::Folder();
    }
    SafeFile::Folder folder = SafeFile::OpenFolder(absolute, false, &why);
    if (!folder.IsOpen())
        return walkRefused(why);
    struct stat st{};
    // The status is asked of the open folder, so the folder that is judged is the one returned.
    if (!folder.Stat(&st))
        return walkRefused(QString::fromLocal8Bit(std::strerror(errno)));
    *refusal = Refusal(absolute, st.st_uid, st.st_mode, user);
    if (!refusal->isEmpty())
        return SafeFile::Folder();
    return folder;
}

}
