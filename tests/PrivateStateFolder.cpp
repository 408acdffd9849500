// Linked into every test program: the process keeps its recovery records
// and history in a folder of its own below the build's test state folder
// (XDG_STATE_HOME, else a temporary folder), so that test cases running side
// by side never see each other's records, nor the user's. Removed when the
// process ends.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace
{

class PrivateStateFolder
{
public:
    PrivateStateFolder()
    {
        // Below the folder the test names, else below the temporary folder:
        // never the user's own.
        const QByteArray named = qgetenv("XDG_STATE_HOME");
        const QString base = named.isEmpty() ? QDir::tempPath() + QStringLiteral("/calyx-test-state")
                                             : QFile::decodeName(named);
        mPath = QStringLiteral("%1/run-%2").arg(base).arg(QCoreApplication::applicationPid());
        QDir().mkpath(mPath);
        QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_STATE_HOME", QFile::encodeName(mPath));
    }
    ~PrivateStateFolder()
    {
        if (!mPath.isEmpty())
            QDir(mPath).removeRecursively();
    }

private:
    QString mPath;
};

const PrivateStateFolder gPrivateStateFolder;

}
