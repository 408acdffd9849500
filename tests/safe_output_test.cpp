// Files written on a machine other users share, and catalogs that arrive with
// firmware: no output goes through a link another user placed (settings
// files, support reports, the virtual module's state), a report folder must be
// the user's own and empty, and catalog entries stay inside their type's
// folder. The cases of another user's links and folders need root (to give
// them away); without it those cases are left out.
#include "app/DeviceSettingsFile.h"
#include "app/SupportReport.h"
#include "catalog/CAssembliesXML.h"
#include "catalog/CatalogFiles.h"
#include "sim/ModuleState.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{

// Has to differ from the user running the tests. The cases that use it run only as root, whose id
// is 0.
constexpr uid_t kOtherUser = 65534; // nobody
// Compared after each attempt to write; any change means that a writer followed a link it should
// have left alone.
const QByteArray kVictimText = "the user's own file\n";

// The effective id is the one asked for, since it decides what the process may do, such as giving
// files to another user.
bool IsRoot()
{
    return ::geteuid() == 0;
}

// Uses lchown because chown would follow a link: it would give away the victim file and leave the
// link with the user, the opposite of what the cases need. Fails without the right to change
// owners, and the calling case then fails in its preparation.
bool GiveAway(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

// The existing path comes first and the name of the new link second. An existing file at the
// link's name is not replaced; the call fails instead.
bool Link(const QString& target, const QString& link)
{
    return QFile::link(target, link);
}

// Replaces the old content. A short write counts as a failure, so a case does not go on with half
// a file.
bool WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Follows links and reads a missing file as empty, so a check for exact content also covers the
// file's existence.
QByteArray ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A folder of another user that everybody may write to.
bool ForeignFolder(const QString& path)
{
    // The mode is set by chmod because the one mkpath gives depends on the umask. Since the folder
    // has changed hands by then, chmod still works only because these cases run as root.
    return QDir().mkpath(path) && GiveAway(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
}

// Gives the different outputs one shape, so that the same list of paths can be tried on each of
// them. write returns whether it succeeded and leaves the words of a refusal in reason.
struct Writer
{
    const char* name;
    std::function<bool(const QString& path, QString* reason)> write;
};

// Each entry adapts one output with the least content it needs: settings without a source, a
// report of one file, and a module state fresh from the factory.
const Writer kWriters[] = {
    {"settings save",
     [](const QString& path, QString* reason) {
         const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(path, QStringLiteral("KITE-3G"), nullptr);
         *reason = r.message;
         return r.ok;
     }},
    {"report FILE",
     [](const QString& path, QString* reason) {
         const QList<SupportReport::File> files{{QStringLiteral("README.txt"), QStringLiteral("this"), "report\n"}};
         return SupportReport::WriteArchive(files, path, reason);
     }},
    {"simulator state",
     [](const QString& path, QString* reason) {
         return calyxsim::ModuleState::Factory(calyxsim::Model::Kite3g).Save(path, reason);
     }},
};

// A fresh folder with a file of the user's that nothing may overwrite.
struct Scene
{
    // The initialisers below run before this body and in the order of declaration, so dir exists
    // when victim takes its path from it. GoogleTest's ASSERT macros cannot be used in a
    // constructor, so the outcome is kept in valid for the test to check.
    Scene() { valid = dir.isValid() && WriteText(victim, kVictimText); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString victim = dir.filePath("victim");
    bool valid = false;
};

// The application object is set up once before the first test of the suite, not per test.
class SafeOutputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
};

// Each case prepares the target "out" below the test's folder and names the
// path to write; refused ones give the reason's words, accepted ones leave
// new content at the path the link (if any) names.
struct HostilePath
{
    const char* name;
    bool needsRoot;
    // Builds the scene and sets the path to write. Returns false when a step fails, so that a
    // broken setup is not mistaken for a refusal.
    std::function<bool(Scene&, QString* path)> prepare;
    const char* refusal; // empty: the write succeeds
};

// Tries every writer on every case: 3 writers and 7 cases give 21 passes as root, and 12 without
// root, where three cases are left out. Each pass has its own scene, so no write can influence the
// next.
TEST_F(SafeOutputTest, HostilePathsAreRefusedAndSafePathsWritten)
{
    const HostilePath cases[] = {
        {"another user's link in another user's folder", true,
         [](Scene& t, QString* path) {
             *path = t.Path("shared/out");
             // Both the folder and the link end up with the other user. The link has to be made
             // first and given away after that.
             return ForeignFolder(t.Path("shared")) && Link(t.victim, *path) && GiveAway(*path);
         },
         "it is a symbolic link that belongs to another user"},
        {"the user's link in another user's folder", true,
         [](Scene& t, QString* path) {
             *path = t.Path("shared/out");
             // Here the link itself stays with the user, so only the owner of the folder can cause
             // the refusal. Whoever owns a folder can exchange the links in it.
             return ForeignFolder(t.Path("shared")) && Link(t.victim, *path);
         },
         "it is a symbolic link in a folder that is not yours"},
        {"another user's link on the way", true,
         [](Scene& t, QString* path) {
             *path = t.Path("via/out");
             // The link sits at a parent folder, not at the last name, and leads to a folder of
             // the user's own. A check of the final name alone would find nothing there.
             return QDir().mkpath(t.Path("elsewhere")) && Link(t.Path("elsewhere"), t.Path("via")) && GiveAway(t.Path("via"));
         },
         "on its way is a symbolic link that belongs to another user"},
        {"a folder at the name", false,
         [](Scene& t, QString* path) {
             *path = t.Path("out");
             return QDir().mkpath(*path);
         },
         "not a regular file"},
        {"the user's link in the user's folder", false,
         [](Scene& t, QString* path) {
             *path = t.Path("out");
             // The mode 0640 differs from what a new file gets under the common umask of 022, so a
             // writer that replaces the file without carrying the mode over is noticed.
             return WriteText(t.Path("real"), "old\n") && ::chmod(QFile::encodeName(t.Path("real")).constData(), 0640) == 0
                    && Link(t.Path("real"), *path);
         },
         ""},
        {"an existing file, with a planted .part link beside it", false,
         [](Scene& t, QString* path) {
             *path = t.Path("out");
             // The link leads to the victim. A writer that used "out.part" as its temporary file
             // and followed the link would change the victim's text, which is compared after the
             // write.
             return WriteText(*path, "old\n") && ::chmod(QFile::encodeName(*path).constData(), 0604) == 0
                    && Link(t.victim, *path + ".part");
         },
         ""},
        {"a new file", false,
         [](Scene& t, QString* path) {
             *path = t.Path("out");
             return true;
         },
         ""},
    };
    for (const Writer& writer : kWriters) {
        for (const HostilePath& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ": " + c.name);
            // Moves on to the next case instead of skipping the whole test, so the cases that need
            // no root still run.
            if (c.needsRoot && !IsRoot())
                continue;
            Scene scene;
            ASSERT_TRUE(scene.valid);
            QString path;
            ASSERT_TRUE(c.prepare(scene, &path));
            // The kind of the path, its real file and its mode are noted before the write, since
            // the write may replace what is there.
            const QFileInfo before(path);
            const bool wasLink = before.isSymLink();
            // For a link, content, mode and leftovers are looked at where it leads; otherwise at
            // the path itself.
            const QString real = wasLink ? before.symLinkTarget() : path;
            // Stays empty when no file was there before, which later turns the comparison of modes
            // off for a new file.
            const QFile::Permissions mode = QFileInfo(real).exists() ? QFileInfo(real).permissions() : QFile::Permissions();
            QString reason;
            const bool written = writer.write(path, &reason);
            EXPECT_EQ(ReadText(scene.victim), kVictimText) << "nothing is written through a link";
            // The first character decides: a case without words for a refusal expects the write to
            // succeed.
            if (*c.refusal) {
                EXPECT_FALSE(written);
                EXPECT_TRUE(reason.contains(QLatin1String(c.refusal))) << reason;
            } else {
                ASSERT_TRUE(written) << reason;
                EXPECT_EQ(QFileInfo(path).isSymLink(), wasLink) << "a link of the user's own stays a link";
                EXPECT_NE(ReadText(real), QByteArray("old\n"));
                // Only the settings save may leave an empty file, as it was given no settings to
                // write; the other writers must have put something in.
                EXPECT_FALSE(ReadText(real).isEmpty() && QLatin1String(writer.name) != QLatin1String("settings save"));
                if (mode) {
                    EXPECT_EQ(QFileInfo(real).permissions(), mode) << "an existing file keeps its mode";
                }
                // Looks in the folder of the real file for temporary files named after it, such as
                // ".out." or ".real." with an ending. QDir::Hidden is needed because names with a
                // leading dot are otherwise not listed.
                const QStringList left = QDir(QFileInfo(real).absolutePath()).entryList({".out.*", ".real.*"}, QDir::Files | QDir::Hidden);
                EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
            }
        }
    }
}

// --dir DIR report: only a new folder or an empty one of the user's own takes
// the report; nothing is written through a link a foreign folder holds.
TEST_F(SafeOutputTest, ReportFolderMustBeNewOrTheUsersOwnAndEmpty)
{
    // The second file lies in a subfolder, so a success also shows that WriteDirectory creates the
    // folders it needs.
    const QList<SupportReport::File> files{{QStringLiteral("README.txt"), QStringLiteral("this"), "report\n"},
                                           {QStringLiteral("modules/1.ini"), QStringLiteral("settings"), "[KITE-3G]\n"}};
    const HostilePath cases[] = {
        {"another user's empty folder", true,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             return ForeignFolder(*path);
         },
         "the folder belongs to another user"},
        {"another user's folder with a link at README.txt", true,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             // The folder's owner already rules it out. The link adds a second way to do harm, and
             // the check of the victim shows that nothing was written before the refusal.
             return ForeignFolder(*path) && Link(t.victim, *path + "/README.txt") && GiveAway(*path + "/README.txt");
         },
         "the folder belongs to another user"},
        {"another user's link to an empty folder of the user", true,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             // The folder behind the link would be accepted under its own name, so the refusal can
             // only come from the owner of the link.
             return QDir().mkpath(t.Path("mine")) && Link(t.Path("mine"), *path) && GiveAway(*path);
         },
         "it is a symbolic link that belongs to another user"},
        {"the user's folder that is not empty", false,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             // The link to the victim is what makes the folder not empty. This covers writing
             // through a link without needing root.
             return QDir().mkpath(*path) && Link(t.victim, *path + "/README.txt");
         },
         "the folder is not empty"},
        {"a file at the name", false,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             return WriteText(*path, "x");
         },
         "it is not a folder"},
        {"a new folder", false,
         [](Scene& t, QString* path) {
             *path = t.Path("new/report");
             // The parent folder "new" is missing too, so the writer has to create the whole path.
             return true;
         },
         ""},
        {"the user's empty folder", false,
         [](Scene& t, QString* path) {
             *path = t.Path("report");
             return QDir().mkpath(*path);
         },
         ""},
    };
    for (const HostilePath& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !IsRoot())
            continue;
        Scene scene;
        ASSERT_TRUE(scene.valid);
        QString path;
        ASSERT_TRUE(c.prepare(scene, &path));
        QString reason;
        const bool written = SupportReport::WriteDirectory(files, path, &reason);
        // Checked before the outcome is looked at, so it holds for refused and accepted folders
        // alike.
        EXPECT_EQ(ReadText(scene.victim), kVictimText);
        if (*c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_TRUE(reason.contains(QLatin1String(c.refusal))) << reason;
        } else {
            ASSERT_TRUE(written) << reason;
            // Both files are compared in full, the second one at its place in the subfolder.
            EXPECT_EQ(ReadText(path + "/README.txt"), QByteArray("report\n"));
            EXPECT_EQ(ReadText(path + "/modules/1.ini"), QByteArray("[KITE-3G]\n"));
        }
    }
}

// Catalog file names: relative, inside the type's folder, no link out of the
// installation.
TEST_F(SafeOutputTest, CatalogNamesOutsideTheTypesFolderAreRefused)
{
    // The victim lies beside the installation folder, not in it, which makes it a target outside
    // for both the links and the names with "..".
    Scene scene;
    ASSERT_TRUE(scene.valid);
    const QString victim = scene.victim;
    const QString base = scene.Path("install");
    const QString folder = base + "/types/kite3g/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(base + "/types/moth2"));
    ASSERT_TRUE(WriteText(folder + "app.bin", "app"));
    ASSERT_TRUE(WriteText(base + "/types/moth2/app.bin", "app"));
    ASSERT_TRUE(Link(victim, folder + "leaves.bin"));
    // Leads to another type's folder but stays in the installation, and is accepted. Naming that
    // same file directly is refused: the name must lie in the type's own folder, while a link must
    // only stay within the installation.
    ASSERT_TRUE(Link(base + "/types/moth2/app.bin", folder + "within.bin"));
    const struct
    {
        const char* file;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"types/kite3g/app.bin", ""},
        {"types/kite3g/absent.bin", ""}, // missing files are the preflight's to report
        {"types/kite3g/within.bin", ""}, // a link inside the installation
        {"../../../../../../../../etc/passwd", "it names a parent folder (..)"},
        {"types/kite3g/../../../victim", "it names a parent folder (..)"},
        {"/etc/passwd", "it is an absolute path"},
        {"types/moth2/app.bin", "it lies outside the type's folder types/kite3g"},
        {"types/kite3g/leaves.bin", "it is a symbolic link that leads out of the installation"},
    };
    // The name "types/kite3g/../../../victim" begins with the right folder yet climbs from kite3g
    // over types and install to the victim, so comparing the start of the name would not be
    // enough. An accepted name gives an empty refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString refusal = CatalogFiles::Refusal(base, folder, QLatin1String(c.file));
        if (*c.refusal) {
            EXPECT_TRUE(refusal.startsWith(QLatin1String(c.refusal))) << refusal;
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal;
        }
    }
}

TEST_F(SafeOutputTest, OversizedCatalogIsRefusedUnread)
{
    Scene scene;
    const auto Path = [&](const QString& name) { return scene.Path(name); };
    const QByteArray head = "<Assemblies><Module version=\"0.1\" type=\"KITE-3G\">";
    const QByteArray tail = "</Module></Assemblies>";
    // The limit itself is still accepted and one byte more is not, which pins the comparison down
    // exactly.
    for (const qint64 size : {CatalogFiles::kMaxXmlFileSize, CatalogFiles::kMaxXmlFileSize + 1}) {
        SCOPED_TRACE(size);
        QByteArray xml = head;
        // Spaces fill the file up to the wanted size. Both files are well-formed and differ by a
        // single space, so nothing but the size can explain a different result.
        xml.append(QByteArray(size - head.size() - tail.size(), ' '));
        xml.append(tail);
        ASSERT_TRUE(WriteText(Path("assembly.xml"), xml));
        CAssembliesXML reader;
        const bool loaded = reader.Load(Path("assembly.xml"));
        const QString error = reader.TakeErrorText();
        EXPECT_EQ(loaded, size <= CatalogFiles::kMaxXmlFileSize) << error;
        // The error must speak of the size exactly when loading fails, so a refusal for another
        // reason does not count.
        EXPECT_EQ(error.contains(QLatin1String("too large for a catalog file")), !loaded) << error;
    }
}

// A catalog nested deeper than any real one is refused before the document
// model is built (whose cost grows with the square of the depth); a catalog
// nested a little is read as before.
TEST_F(SafeOutputTest, DeeplyNestedCatalogIsRefusedUnparsed)
{
    Scene scene;
    ASSERT_TRUE(scene.valid);
    // Brings two levels of its own, Module and Assembly. With the limit less 3 levels around it
    // the deepest element is at the limit less 1 and loads; one wrapper more than the limit is too
    // deep even without the catalog.
    const QByteArray catalog = "<Module version=\"0.1\" type=\"KITE-3G\"><Assembly id=\"1\"/></Module>";
    const struct
    {
        int depth;
        bool loads;
    } cases[] = {
        {CatalogFiles::kMaxXmlDepth - 3, true},
        {CatalogFiles::kMaxXmlDepth + 1, false},
        {500000, false}, // 3.5 MB, within the size limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const QByteArray xml = QByteArray("<a>").repeated(c.depth) + catalog + QByteArray("</a>").repeated(c.depth);
        // Keeps the size check out of the way, so that a refusal has to come from the depth.
        ASSERT_LE(xml.size(), CatalogFiles::kMaxXmlFileSize);
        ASSERT_TRUE(WriteText(scene.Path("assembly.xml"), xml));
        CAssembliesXML reader;
        const bool loaded = reader.Load(scene.Path("assembly.xml"));
        const QString error = reader.TakeErrorText();
        EXPECT_EQ(loaded, c.loads) << error;
        EXPECT_EQ(error.contains(QLatin1String("too deep for a catalog file")), !c.loads) << error;
        if (c.loads) {
            // Shows that the module was really read through the surrounding elements and not just
            // that no error was raised.
            EXPECT_EQ(reader.GetType(), 1);
        }
    }
}

// The virtual module's state file: a regular file of bounded size only; a
// FIFO or a device planted at its name is refused at once.
TEST_F(SafeOutputTest, SimulatorStateIsReadOnlyFromARegularFile)
{
    Scene scene;
    ASSERT_TRUE(scene.valid);
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here.
    // A loader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(scene.Path("fifo.json")).constData(), 0600), 0);
    // The device never reaches an end of file, so it has to be refused by its kind and not by
    // reading it. The kind is that of the link's target.
    ASSERT_TRUE(Link("/dev/zero", scene.Path("zero.json")));
    // 5 * 1024 * 1024 is 5242880 bytes, above the 4194304 allowed. It is a regular file, so only
    // the size check can refuse it.
    ASSERT_TRUE(WriteText(scene.Path("huge.json"), QByteArray(5 * 1024 * 1024, ' ')));
    // A state written by Save itself is the counterexample: the checks must let the simulator's
    // own files through.
    ASSERT_TRUE(calyxsim::ModuleState::Factory(calyxsim::Model::Kite3g).Save(scene.Path("good.json")));
    const struct
    {
        const char* name;
        const char* refusal; // empty: loads
    } cases[] = {
        {"fifo.json", "not a regular file"},
        {"zero.json", "not a regular file"},
        {"huge.json", "more than the 4194304 a state file may hold"},
        {"good.json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calyxsim::ModuleState state;
        QString error;
        const bool loaded = calyxsim::ModuleState::Load(scene.Path(c.name), &state, &error);
        // Loading has to succeed exactly for the entry without words of refusal.
        EXPECT_EQ(loaded, !*c.refusal) << error;
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error;
    }
}

}
