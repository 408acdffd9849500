/*
 * Keeps two tables from path to node identity under one mutex, one for ports that did not answer
 * as a module and one for those that did. Remember and NoteModule fill them, and Contains compares
 * the stored identity with a fresh one. The file system is examined before the mutex is taken, so
 * a slow lookup does not hold up other threads.
 */
#include "link/NonModulePorts.h"

#include <QFile>
#include <QMutexLocker>

#include <sys/stat.h>

bool NonModulePorts::Identity::operator==(const Identity& o) const
{
    return nameDevice == o.nameDevice && nameInode == o.nameInode && device == o.device
        && inode == o.inode && rdev == o.rdev;
}

bool NonModulePorts::IdentityOf(const QString& path, Identity* identity)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link{};
    struct stat node{};
    // lstat describes the name itself and stat the node behind it; a link that leads nowhere fails
    // the second.
    if (::lstat(name.constData(), &link) != 0 || ::stat(name.constData(), &node) != 0)
        return false;
    identity->nameDevice = link.st_dev;
    identity->nameInode = link.st_ino;
    identity->device = node.st_dev;
    identity->inode = node.st_ino;
    identity->rdev = node.st_rdev;
    return true;
}

void NonModulePorts::Remember(const QString& path)
{
    Identity identity;
    if (!IdentityOf(path, &identity))
        return;
    QMutexLocker lock(&mMutex);
    // An earlier answer protects only the same node; a replaced one can be remembered.
    const auto module = mModules.constFind(path);
    if (module != mModules.constEnd() && *module == identity)
        return;
    mPorts.insert(path, identity);
}

void NonModulePorts::NoteModule(const QString& path)
{
    Identity identity;
    if (!IdentityOf(path, &identity))
        return;
    QMutexLocker lock(&mMutex);
    mModules.insert(path, identity);
    mPorts.remove(path);
}

bool NonModulePorts::Contains(const QString& path) const
{
    Identity now;
    const bool there = IdentityOf(path, &now);
    QMutexLocker lock(&mMutex);
    const auto it = mPorts.constFind(path);
    return it != mPorts.constEnd() && there && *it == now;
}

void NonModulePorts::Forget(const QString& path)
{
    QMutexLocker lock(&mMutex);
    mPorts.remove(path);
    mModules.remove(path);
}

void NonModulePorts::Clear()
{
    QMutexLocker lock(&mMutex);
    // mModules stays, so nodes that have answered keep their protection.
    mPorts.clear();
}

int NonModulePorts::Size() const
{
    QMutexLocker lock(&mMutex);
    return int(mPorts.size());
}
