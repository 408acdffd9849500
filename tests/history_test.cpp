// The history of what was done to modules: one record per action with its
// result, written by calyx-cli against a virtual module, read back by
// calyx-cli history; a history that cannot be written fails no action.
#include "app/ModuleHistory.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
// The port the fixture plugs its virtual module into; OnModule passes the same number to the
// program, and the records must name it.
constexpr int kPort = 3;

struct CliRun
{
    // Stays -1 when the program does not finish in time and becomes -2 when it crashes, so neither
    // can pass for the 0 or 1 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

class HistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        // Just a path: nothing is created here, so that one test can leave the folder to the
        // program and another can put a file in its place.
        stateHome = scratch.filePath("state");
    }

    CliRun Cli(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        // Sends the history below the scratch folder of this test. With the user's own state
        // folder, older records would upset the exact counts and the tests would leave entries
        // behind.
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
        CliRun run;
        if (!process.waitForFinished(120000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    CliRun OnModule(const QStringList& args) { return Cli(QStringList{"--port", QString::number(kPort)} + args); }

    QString SettingsFile(const QByteArray& group)
    {
        const QString path = scratch.filePath("settings.ini");
        QFile f(path);
        // EXPECT, because the fatal ASSERT form returns without a value and would not compile in a
        // function that returns a path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[" + group + "]\n_inputVideoFormat=2\n");
        return path;
    }

    VirtualModules modules;
    QTemporaryDir scratch;
    QString stateHome;
};

TEST_F(HistoryTest, EveryActionLeavesOneRecordWithItsResult)
{
    const QString kite = SettingsFile("KITE-3G");
    EXPECT_EQ(OnModule({"load", kite}).exitCode, 0);
    // A block write the module refuses: the action fails, and so does its record.
    modules.Sim().AddFault(kPort, Fault::Reject(0x8B));
    EXPECT_EQ(OnModule({"revert"}).exitCode, 1);
    modules.Sim().ClearFaults(kPort);
    EXPECT_EQ(OnModule({"revert"}).exitCode, 0);
    EXPECT_EQ(OnModule({"identity", "--name", "Truck 2"}).exitCode, 0);
    modules.Sim().AddFault(kPort, Fault::FailFpgaChunk(2));
    EXPECT_EQ(OnModule({"update", "--yes"}).exitCode, 1);

    const CliRun history = Cli({"history", "--serial", "KG000001", "--json"});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    const QJsonArray records = QJsonDocument::fromJson(history.out.toUtf8()).array();
    const QList<QPair<QString, QString>> expected = {{"settings-file", "succeeded"},
                                                     {"revert", "failed"},
                                                     {"revert", "succeeded"},
                                                     {"identity", "succeeded"},
                                                     {"update", "failed"}};
    // Fatal, since the loop below uses one index for both lists.
    ASSERT_EQ(records.size(), expected.size()) << history.out;
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject r = records[i].toObject();
        EXPECT_EQ(r["action"].toString(), expected[i].first) << i;
        EXPECT_EQ(r["result"].toString(), expected[i].second) << i;
        EXPECT_EQ(r["serial"].toString(), "KG000001");
        EXPECT_EQ(r["model"].toString(), "KITE-3G");
        EXPECT_EQ(r["port"].toInt(), kPort);
        EXPECT_FALSE(r["user"].toString().isEmpty());
        EXPECT_TRUE(QDateTime::fromString(r["time"].toString(), Qt::ISODateWithMs).isValid());
    }
    // The value 2 from the settings file shows as the first of four bytes: 00 before the load, 02
    // after it.
    EXPECT_EQ(records[0].toObject()["from"].toString(), "00 00 00 00");
    EXPECT_EQ(records[0].toObject()["to"].toString(), "02 00 00 00");
    EXPECT_EQ(records[3].toObject()["to"].toString(), "Truck 2");
    // The update failed, yet its record names the version it was going to, 1.1, beside the 1.0 it
    // started from.
    EXPECT_EQ(records[4].toObject()["from"].toString(), "1.0");
    EXPECT_EQ(records[4].toObject()["to"].toString(), "1.1");

    // Another serial number has no records; the text form has a line per record.
    EXPECT_EQ(QJsonDocument::fromJson(Cli({"history", "--serial", "XX", "--json"}).out.toUtf8()).array().size(), 0);
    EXPECT_EQ(Cli({"history"}).out.count('\n'), expected.size());
}

TEST_F(HistoryTest, AnUnwritableHistoryFailsNoActionAndIsSaidOnce)
{
    // The state folder is a file: nothing can be made below it.
    QFile blocker(stateHome);
    // A file in the folder's place blocks even a root user, whom missing write permission would
    // not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun load = OnModule({"load", SettingsFile("KITE-3G")});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(load.err.count("The history could not be written"), 1) << load.err;
    // The load did reach the module: the low two bits of the first byte hold the 2 from the file.
    EXPECT_EQ(static_cast<unsigned char>(modules.Sim().State(kPort).blocks[{0, 0}].data[0]) & 3, 2);
}

TEST(HistoryFile, AppendsOnlyToARegularFileNotThroughALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("elsewhere");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep\n");
    t.close();
    const QString link = dir.filePath("calyx/history.jsonl");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("calyx")));
    ASSERT_TRUE(QFile::link(target, link));
    HistoryRecord r;
    r.action = QStringLiteral("revert");
    // AppendTo returns the error text, so a non-empty result is a refusal and an empty one a
    // success.
    EXPECT_FALSE(ModuleHistory::AppendTo(link, r).isEmpty());
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("keep\n"));

    const QString path = dir.filePath("new/history.jsonl");
    // The folder "new" does not exist yet, so the first call has to make it; the second call must
    // add to the file, which gives two records.
    EXPECT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
    EXPECT_TRUE(ModuleHistory::AppendTo(path, r).isEmpty());
    // Qt on Unix reports the owner's rights under both Owner and User when the owner asks, so mode
    // 0600 reads as these four flags.
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(ModuleHistory::Read(path).size(), 2);
}

}
