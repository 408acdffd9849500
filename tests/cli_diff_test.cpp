// calyx-cli diff against a virtual module: the exit code tells equal (0),
// different (1) and error (2); the rows name both values in words.
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;

struct CliRun
{
    // Stays -1 if the program did not start or did not finish in time, and becomes -2 if it
    // crashed. Neither value can be mistaken for an exit code of the program.
    int exitCode = -1;
    QString out;
    QString err;
};

class CliDiffTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(modules.Add(3, Model::Moth2)); }

    CliRun Cli(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        // Sends state files to the temporary folder, so a run neither reads nor changes the state
        // of the user who runs the tests.
        env.insert(QStringLiteral("XDG_STATE_HOME"), scratch.filePath("state"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
        CliRun run;
        // This wait also returns false when the program could not be started, and the run then
        // keeps its -1.
        if (!process.waitForFinished(60000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    QString Write(const char* name, const QByteArray& text)
    {
        QFile f(scratch.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // The file is flushed and closed when f goes out of scope, which is before the caller can
        // pass the path to the program.
        return f.fileName();
    }

    VirtualModules modules;
    QTemporaryDir scratch;
};

TEST_F(CliDiffTest, ExitCodesRowsAndJson)
{
    const QString same = Write("same.ini", "[MOTH2]\n_outputFormat=0\n");
    const QString wuxga = Write("wuxga.ini", "[MOTH2]\n_outputFormat=9\n_outputFrameRate=7\n");
    const QString kite = Write("kite.ini", "[KITE-3G]\n_inputVideoFormat=1\n");

    EXPECT_EQ(Cli({"--port", "3", "diff", same}).exitCode, 0);
    // A newly added virtual module still holds its defaults, so this comparison finds no
    // difference.
    EXPECT_EQ(Cli({"--port", "3", "diff", "--defaults"}).exitCode, 0);

    const CliRun differ = Cli({"--port", "3", "diff", wuxga});
    EXPECT_EQ(differ.exitCode, 1) << differ.err;
    EXPECT_TRUE(differ.out.contains(QRegularExpression("outputFormat +Auto \\(0\\) +WUXGA \\(9\\)"))) << differ.out;
    // A code no list entry offers is shown as such and said in words.
    EXPECT_TRUE(differ.out.contains(QRegularExpression("outputFrameRate +Auto \\(0\\) +Code 7 \\(7\\)"))) << differ.out;
    EXPECT_TRUE(differ.err.contains("outputFrameRate = 7 is outside its list")) << differ.err;
    // The file sets two keys, and both differ from the module's 0. Keys that the file does not
    // mention are not counted as different.
    EXPECT_TRUE(differ.out.contains("2 of 10 MOTH2 settings differ.")) << differ.out;

    const CliRun json = Cli({"--port", "3", "--json", "diff", wuxga});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o["differing"].toInt(), 2);
    // The first row is outputFormat, and "right" is the file's side, the module being on the left.
    EXPECT_EQ(o["rows"].toArray()[0].toObject()["right"].toObject()["text"].toString(), "WUXGA");

    const CliRun other = Cli({"--port", "3", "diff", kite});
    // Settings of two module types cannot be compared, so this is an error and not a difference.
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_TRUE(other.err.contains("KITE-3G") && other.err.contains("MOTH2")) << other.err;

    // Two files need no module.
    EXPECT_EQ(Cli({"diff", same, wuxga}).exitCode, 1);
    EXPECT_EQ(Cli({"diff", same, kite}).exitCode, 2);
    EXPECT_EQ(Cli({"diff", same, scratch.filePath("missing.ini")}).exitCode, 2);
}

}
