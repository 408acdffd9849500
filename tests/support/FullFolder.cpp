/*
 * Makes writes into a temporary folder fail in one of two ways, settled when the constructor tries
 * to mount a tmpfs. Fill() follows mMounted, and the destructor undoes what mMounted and mLimited
 * record. The lowered limit holds for the whole process, not just for this folder.
 */
#include "support/FullFolder.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace
{
const char* const kFiller = ".filler";
}

FullFolder::FullFolder()
{
    if (!mDir.isValid())
        return;
    const QByteArray path = QFile::encodeName(mDir.path());
    mMounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
}

FullFolder::~FullFolder()
{
    if (mLimited) {
        // Read anew so that only the soft limit changes and the hard limit goes back as it stands.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(mOldSoftLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, mOldHandler);
    }
    if (mMounted)
        ::umount2(QFile::encodeName(mDir.path()).constData(), MNT_DETACH);
}

bool FullFolder::Fill()
{
    if (mMounted) {
        QFile filler(mDir.filePath(QLatin1String(kFiller)));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        // 64k holds 16 blocks of 4096 bytes, so a write fails well before 1024 rounds.
        for (int i = 0; i < 1024; ++i) {
            if (filler.write(block) != block.size())
                break;
        }
        // Fill the last partial block byte by byte.
        while (filler.write("x", 1) == 1) {
        }
        return true;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    mOldSoftLimit = limit.rlim_cur;
    limit.rlim_cur = 0;
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG.
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::signal(SIGXFSZ, mOldHandler);
        return false;
    }
    mLimited = true;
    return true;
}

QStringList FullFolder::Entries() const
{
    QStringList entries = QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(QLatin1String(kFiller));
    return entries;
}
