// The recovery record in the user's state folder: written for the user
// alone, never through a symbolic link, found again by its port.
#include "app/ModuleHistory.h"
#include "app/RecoveryRecord.h"
#include "app/StateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// Exercises the state folder on a real file system, with XDG_STATE_HOME pointed at a temporary
// folder so that records and history land in its calyx subfolder. A record is written, found by
// its device path and removed, then a link and a FIFO take its place. The folder's owner and mode
// rules are checked first as plain values, then on a real folder whose mode is changed and
// restored.
TEST(RecoveryRecordTest, WrittenPrivatelyFoundByItsPortAndNeverThroughALink)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    EXPECT_EQ(RecoveryRecords::Folder(), state.filePath("calyx"));

    RecoveryRecord r;
    r.serial = "KG000003";
    r.type = 1;
    r.assembly = "102678-R1";
    r.fromRelease = "1.0";
    r.toRelease = "1.1";
    r.port = 3;
    r.device = state.filePath("ttyACM3");
    r.time = QDateTime::currentDateTimeUtc();
    QString error;
    ASSERT_TRUE(RecoveryRecords::Write(r, &error)) << error.toStdString();
    const QString file = RecoveryRecords::FileFor(r);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const auto found = RecoveryRecords::Find(r.device);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->serial, "KG000003");
    EXPECT_EQ(found->type, 1);
    EXPECT_EQ(found->assembly, "102678-R1");
    EXPECT_FALSE(RecoveryRecords::Find(state.filePath("ttyACM4")));

    // A link in the record's place is neither followed nor read.
    RecoveryRecords::Remove(r);
    // The path must be free before the link is planted, because QFile::link does not replace an
    // existing file.
    EXPECT_FALSE(QFileInfo::exists(file));
    const QString target = state.filePath("elsewhere");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.close();
    ASSERT_TRUE(QFile::link(target, file));
    EXPECT_FALSE(RecoveryRecords::Write(r, &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    EXPECT_FALSE(RecoveryRecords::Find(r.device)) << "a link is not read";

    // A FIFO planted as the record is refused at once, never waited on.
    ASSERT_TRUE(QFile::remove(file));
    // Opening a FIFO the ordinary way blocks until the other end is opened, and nobody opens it
    // here, so a blocking open in Find or Write would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_FALSE(RecoveryRecords::Find(r.device));
    EXPECT_FALSE(RecoveryRecords::Write(r, &error));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // The link's target still holds its text, so the refused Write neither truncated nor changed
    // it.
    EXPECT_EQ(t.readAll(), QByteArray("keep"));
    qunsetenv("XDG_STATE_HOME");
}

TEST(StateFolderTest, UsedOnlyWhenItIsTheUsersAlone)
{
    const uid_t me = 1000;
    // Owner and mode are passed in as values, so no second account or root rights are needed. Each
    // refused mode has write bit 020 or 002 set: 0755 has neither and passes, and the sticky bit
    // in 01777 excuses nothing. Root's folder is refused like any other user's.
    const struct
    {
        uid_t owner;
        mode_t mode;
        const char* refusal; // empty: used
    } cases[] = {
        {me, 0700, ""},
        {me, 0755, ""},
        {me, 0770, "can be written by other users (mode 0770)"},
        {me, 0702, "can be written by other users (mode 0702)"},
        {me, 01777, "can be written by other users (mode 1777)"},
        {me + 1, 0700, "belongs to another user"},
        {0, 0700, "belongs to another user"},
    };
    for (const auto& c : cases) {
        const QString refusal = StateFolder::Refusal("/somewhere/calyx", c.owner, c.mode, me);
        if (*c.refusal) {
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains("/somewhere/calyx")) << "the message names the folder";
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        }
    }
}

// A state folder others may write to (or another user's) is neither written
// nor read: forged records and history stay unseen, nothing is appended.
TEST(StateFolderTest, ASharedStateFolderIsRefusedWithItsFix)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString folder = StateFolder::Path();
    ASSERT_EQ(folder, state.filePath("calyx"));

    // Made fresh: 0700, used.
    QString refusal;
    EXPECT_TRUE(StateFolder::Open(folder, true, &refusal).IsOpen()) << refusal.toStdString();
    // Qt's permission flags use one hex digit per class, so 0x0077 covers group and others; the
    // octal 0077 would test the wrong bits.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    // Another user's, as the owner check sees it.
    EXPECT_FALSE(StateFolder::Open(folder, false, &refusal, ::geteuid() + 1).IsOpen());
    EXPECT_TRUE(refusal.contains("belongs to another user")) << refusal.toStdString();

    RecoveryRecord r;
    r.serial = "KG000003";
    r.type = 1;
    r.device = state.filePath("ttyACM3");
    QString error;
    ASSERT_TRUE(RecoveryRecords::Write(r, &error)) << error.toStdString();
    const QString history = folder + "/history.jsonl";
    HistoryRecord h;
    h.action = "revert";
    h.serial = "KG000003";
    // AppendTo returns the error text, so an empty string means the line was written.
    ASSERT_TRUE(ModuleHistory::AppendTo(history, h).isEmpty());
    const QByteArray before = [&] {
        QFile f(history);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The record and the history exist before the mode changes, so the empty results below come
    // from the refusal and not from missing files.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_FALSE(RecoveryRecords::Find(r.device)) << "a record others could have forged is not read";
    EXPECT_FALSE(RecoveryRecords::Write(r, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("chmod 700 %1").arg(folder))) << error.toStdString();
    const QString appended = ModuleHistory::AppendTo(history, h);
    EXPECT_TRUE(appended.contains("can be written by other users")) << appended.toStdString();
    QString readError;
    EXPECT_TRUE(ModuleHistory::Read(history, QString(), &readError).isEmpty());
    EXPECT_TRUE(readError.contains(folder)) << readError.toStdString();
    QFile f(history);
    // Plain QFile does not apply the folder check, so it can show the bytes while the folder is
    // still refused.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "nothing appended";

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_TRUE(RecoveryRecords::Find(r.device));
    // One entry, not two: the refused append left no line behind, and restoring the mode is enough
    // to make the folder usable again.
    EXPECT_EQ(ModuleHistory::Read(history).size(), 1);
    qunsetenv("XDG_STATE_HOME");
}

}
