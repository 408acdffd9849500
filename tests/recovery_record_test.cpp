// The recovery record in the user's state folder: written for the user
// alone, never through a symbolic link, found again by its port.
#include "app/RecoveryRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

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
    EXPECT_FALSE(QFileInfo::exists(file));
    const QString target = state.filePath("elsewhere");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.close();
    ASSERT_TRUE(QFile::link(target, file));
    EXPECT_FALSE(RecoveryRecords::Write(r, &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("keep"));
    qunsetenv("XDG_STATE_HOME");
}

}
