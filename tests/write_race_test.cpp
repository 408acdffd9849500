// Writers against a folder on their way that is swapped for another user's
// link while they write, as an attacker on a shared machine does it
// (renameat2 exchange in a loop). Whatever the timing, nothing may land in
// the link's target: no file, no scratch file, no lock file, no report
// folder. The link counts as another user's through SafeFile's test hook, so
// the tests need no second account.
#include "app/DeviceSettingsFile.h"
#include "app/SupportReport.h"
#include "config/CKite.h"
#include "link/SafeFile.h"
#include "sim/ModuleState.h"
#include "sim/SafeWrite.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace
{

struct Writer
{
    const char* name;
    int tries;
    // Writes below folder; attempt makes names unique where a writer needs a new one.
    std::function<bool(const QString& folder, int attempt, QString* reason)> write;
};

const QList<SupportReport::File> kReport{{QStringLiteral("README.txt"), QStringLiteral("this"), "report\n"},
                                         {QStringLiteral("modules/1.ini"), QStringLiteral("settings"), "[KITE-3G]\n"}};

const Writer kWriters[] = {
    {"save (settings file)", 300,
     [](const QString& folder, int, QString* reason) {
         CKite block(0, 0);
         const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(folder + "/settings.ini", "KITE-3G", &block);
         *reason = r.message;
         return r.ok;
     }},
    {"--record FILE", 300,
     [](const QString& folder, int, QString* reason) {
         return SafeFile::Write(folder + "/recording.json", "[]\n", reason);
     }},
    {"report FILE", 30,
     [](const QString& folder, int, QString* reason) {
         return SupportReport::WriteArchive(kReport, folder + "/report.tar.gz", reason);
     }},
    {"--dir D report", 200,
     [](const QString& folder, int attempt, QString* reason) {
         return SupportReport::WriteDirectory(kReport, QStringLiteral("%1/report-%2").arg(folder).arg(attempt), reason);
     }},
    {"calyx-sim --state", 300,
     [](const QString& folder, int, QString* reason) {
         return calyxsim::ModuleState::Factory(calyxsim::Model::Kite3g).Save(folder + "/state.json", reason);
     }},
};

bool Exchange(const QString& a, const QString& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                     QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class WriteRaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void TearDown() override
    {
        SafeFile::SetForeignForTesting(nullptr);
        calyxsim::SetForeignForTesting(nullptr);
    }
};

TEST_F(WriteRaceTest, AFolderSwappedForAnotherUsersLinkNeverRedirectsAWrite)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("a");     // the folder the user writes into
        const QString parked = dir.filePath("other"); // where the link waits between swaps
        const QString outside = dir.filePath("victim");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(QFile::link(outside, parked));
        struct stat link{};
        ASSERT_EQ(::lstat(QFile::encodeName(parked).constData(), &link), 0);
        const auto foreign = [ino = link.st_ino, dev = link.st_dev](const struct stat& st) {
            return S_ISLNK(st.st_mode) && st.st_ino == ino && st.st_dev == dev;
        };
        SafeFile::SetForeignForTesting(foreign);
        calyxsim::SetForeignForTesting(foreign);

        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread attacker([&] {
            while (!stop.load()) {
                if (Exchange(folder, parked))
                    ++swaps;
            }
        });
        for (int attempt = 0; attempt < writer.tries; ++attempt) {
            QString reason;
            writer.write(folder, attempt, &reason);
        }
        stop = true;
        attacker.join();
        if (QFileInfo(folder).isSymLink()) {
            ASSERT_TRUE(Exchange(folder, parked));
        }

        EXPECT_GT(swaps.load(), 0);
        EXPECT_EQ(Entries(outside), QStringList()) << "nothing lands in the link's target";
        for (const QString& name : Entries(folder))
            EXPECT_FALSE(name.startsWith('.')) << "no scratch or lock file is left: " << name.toStdString();

        // Without the attacker the same write goes where it was meant to.
        QString reason;
        EXPECT_TRUE(writer.write(folder, writer.tries, &reason)) << reason;
        EXPECT_FALSE(Entries(folder).isEmpty());
        EXPECT_EQ(Entries(outside), QStringList());
    }
}

// A link of another user on the way, or a folder every user may change, is
// refused before anything is made; the user's own link on the way is followed.
TEST_F(WriteRaceTest, FoldersOnTheWayAreCheckedOnTheirDescriptors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("real")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("open")));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("open/sub")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("mine")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("theirs")));
    struct stat theirs{};
    ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath("theirs")).constData(), &theirs), 0);
    SafeFile::SetForeignForTesting([ino = theirs.st_ino](const struct stat& st) { return st.st_ino == ino; });

    const struct
    {
        const char* path;
        const char* refusal; // empty: written
    } cases[] = {
        {"real/out", ""},
        {"mine/out", ""},
        {"theirs/out", "on its way is a symbolic link that belongs to another user"},
        {"open/sub/out", "can be changed by every user"},
        {"missing/out", "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString reason;
        const bool written = SafeFile::Write(dir.filePath(c.path), "x\n", &reason);
        if (*c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_TRUE(reason.contains(QLatin1String(c.refusal))) << reason;
        } else {
            EXPECT_TRUE(written) << reason;
        }
    }
    EXPECT_EQ(Entries(dir.filePath("real")), QStringList{"out"});
    EXPECT_EQ(Entries(dir.filePath("open/sub")), QStringList());
}

}
