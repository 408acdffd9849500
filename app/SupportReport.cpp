/*
 * Gathers the state of the installation and its modules into a Contents, renders that as a list of
 * named files and packs them into a compressed archive. Gather fills in versions, doctor findings
 * and history; its caller adds the modules, from ReadModule or DescribeConnected, and the
 * timeline. Assemble turns the result into files and, as its last step, takes the user's name and
 * home folder out of their contents. WriteDirectory or WriteArchive then stores them, and
 * WriteWindowReport runs the whole path for the window.
 */
#include "app/SupportReport.h"

#include "app/ModuleSettings.h"
#include "app/ModuleRegisters.h"
#include "app/DeviceListLocator.h"
#include "app/DeviceSettingsFile.h"
#include "app/ModuleHistory.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "app/PortDoctorFormat.h"
#include "catalog/CAssembliesXML.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "link/SafeFile.h"
#include "model/CModuleInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#ifndef CALYX_CORE_VERSION
// Lets the code build when the build does not define a version; the report then says "unknown".
#define CALYX_CORE_VERSION "unknown"
#endif

namespace SupportReport
{

namespace
{

// The history's last records a report carries.
constexpr int kReportHistoryRecords = 1000;

QString Plain(CVersion v)
{
    return QStringLiteral("%1.%2").arg(v.mMajor).arg(v.mMinor);
}

// The settings file text of the connected model, when its settings were read.
void DescribeSettings(ModuleSession& c, Module& m)
{
    // The outcome is either settingsFile with settingsRead set, or settingsNote with the reason.
    // Readers of a Module choose by settingsRead, so each early return has to leave a note behind.
    const int type = static_cast<int>(c.Engine().Module().mTypeId);
    m.settingsGroup = DeviceSettingsFile::GroupName(type);
    if (type < 1 || type > 3) {
        m.settingsNote = QStringLiteral("none: this module type has no settings Calyx knows");
        return;
    }
    if (!c.Settings().SettingsReadable() || !c.Settings().ConfigBlock()) {
        m.settingsNote = QStringLiteral("could not be read from the module (%1)")
                             .arg(StatusCodeText(EngineStatus::kDataConfigDisabled));
        return;
    }
    // The settings are written with the code that makes settings files and read back, so the
    // report carries the same format that can be loaded again. The temporary folder goes away with
    // dir at the end of this function, which is why the bytes are copied into the Module.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(path, m.settingsGroup, c.Settings().ConfigBlock());
    QFile file(path);
    if (!r.ok || !file.open(QIODevice::ReadOnly)) {
        m.settingsNote = QStringLiteral("The settings file could not be made: %1").arg(r.message);
        return;
    }
    m.settingsFile = file.readAll();
    m.settingsRead = true;
}

// Sixteen bytes to a line, behind the offset of the line's first byte in hexadecimal: byte 18 is
// the third value of the line "10:".
QString RegistersText(const QByteArray& registers)
{
    QString text;
    for (int i = 0; i < registers.size(); i += 16) {
        text += QStringLiteral("%1:").arg(i, 2, 16, QLatin1Char('0'));
        // The last line stops at the end of the data: 20 registers give a second line of 4. The
        // cast to uint8_t keeps values from 0x80 up from being taken as negative where char is
        // signed.
        for (int j = i; j < std::min<int>(i + 16, registers.size()); ++j)
            text += QStringLiteral(" %1").arg(static_cast<uint8_t>(registers[j]), 2, 16, QLatin1Char('0'));
        text += QLatin1Char('\n');
    }
    return text;
}

QString ModuleText(const Module& m)
{
    const QJsonObject& o = m.info;
    QString t;
    t += QStringLiteral("Device list entry: %1\n").arg(m.entry);
    t += QStringLiteral("Port:              %1\n").arg(m.port);
    t += QStringLiteral("Status:            %1 (code %2)\n").arg(m.status).arg(m.code);
    // info is filled in only for an identified module, so going on would print a column of empty
    // fields.
    if (!m.identified) {
        t += QStringLiteral("The module could not be identified.\n");
        return t;
    }
    // These keys are the ones ModuleJson writes. A key that is missing gives an empty string and
    // no error, so a name changed there has to be changed here as well.
    const auto s = [&](const char* key) { return o[QLatin1String(key)].toString(); };
    t += QStringLiteral("Type:              %1 (%2)\n").arg(s("typeName")).arg(o[QStringLiteral("typeId")].toInt());
    t += QStringLiteral("Name:              %1\n").arg(s("name"));
    t += QStringLiteral("Board assembly:    %1\n").arg(s("boardAssembly"));
    t += QStringLiteral("Serial number:     %1\n").arg(s("serialNumber"));
    t += QStringLiteral("Release:           %1\n").arg(s("release"));
    t += QStringLiteral("Installed release: %1\n").arg(s("installedRelease"));
    t += QStringLiteral("Desired release:   %1\n").arg(s("desiredRelease"));
    t += QStringLiteral("Safe boot:         %1\n").arg(s("safeBoot"));
    t += QStringLiteral("Application:       %1\n").arg(s("cncApp"));
    t += QStringLiteral("Run state:         %1\n").arg(o[QStringLiteral("runState")].toInt());
    for (const QJsonValue& f : o[QStringLiteral("fpgas")].toArray()) {
        const QJsonObject fpga = f.toObject();
        t += QStringLiteral("FPGA %1:            %2\n").arg(fpga[QStringLiteral("id")].toInt()).arg(fpga[QStringLiteral("installed")].toString());
        for (const QJsonValue& l : fpga[QStringLiteral("luts")].toArray())
            t += QStringLiteral("  Lookup table %1:  %2\n")
                     .arg(l.toObject()[QStringLiteral("id")].toInt())
                     .arg(l.toObject()[QStringLiteral("installed")].toString());
    }
    t += QStringLiteral("Settings:          %1\n").arg(m.settingsRead ? QStringLiteral("read") : m.settingsNote);
    t += QStringLiteral("Status registers:  %1\n")
             .arg(m.registers.isEmpty() ? m.registersNote : QStringLiteral("%1 read").arg(m.registers.size()));
    if (!m.registers.isEmpty())
        t += RegistersText(m.registers);
    return t;
}

// The list of folders and their load errors come from the doctor's result; the details of the
// assemblies are read here from each folder's assembly.xml. A folder that did not load is still
// listed, with its error, and the others follow.
QString CatalogsText(const QString& baseDir, const QList<PortDoctor::TypeFolder>& types)
{
    QString t = QStringLiteral("Installation folder: %1\n").arg(baseDir);
    if (types.isEmpty()) {
        t += QStringLiteral("No module type folder is installed (%1/types holds none).\n").arg(baseDir);
        return t;
    }
    for (const PortDoctor::TypeFolder& f : types) {
        t += QStringLiteral("\nFolder %1\n").arg(f.folder);
        if (!f.loaded) {
            t += QStringLiteral("  assembly.xml did not load: %1\n").arg(f.error);
            continue;
        }
        t += QStringLiteral("  type %1 (%2), %3 assemblies%4\n")
                 .arg(f.typeName)
                 .arg(f.typeId)
                 .arg(f.assemblies)
                 .arg(f.used ? QString() : QStringLiteral(", not used (another folder provides the type)"));
        for (const QString& e : f.moduleTypeErrors)
            t += QStringLiteral("  module type file did not load: %1\n").arg(e);
        CAssembliesXML reader;
        // The folder's summary line is already written, so a failure of this second load only
        // leaves out the details.
        if (!reader.Load(QStringLiteral("%1/assembly.xml").arg(f.folder)))
            continue;
        CAssemblyCatalog catalog;
        catalog.Fill(&reader);
        for (const QString& refusal : catalog.RefuseFilesOutside(baseDir, f.folder))
            t += QStringLiteral("  refused: %1\n").arg(refusal);
        for (const auto& [id, a] : catalog.mAssemblies) {
            // The three texts go in through one arg call, which fills its markers in a single
            // pass. In a chain of separate calls, a "%1" inside a board or file name would be
            // taken for a marker by the next call.
            t += QStringLiteral("  assembly %1: release %2, board %3, module type file %4\n")
                     .arg(id)
                     .arg(VersionText(a.mRelease), a.mBoardAssembly.isEmpty() ? QStringLiteral("(any)") : a.mBoardAssembly,
                          a.mModuleTypeFile);
            t += QStringLiteral("    safe boot %1 %2, application %3 %4\n")
                     .arg(VersionText(a.mSafeBoot.mVersion), a.mSafeBoot.mFile, VersionText(a.mCncApp.mVersion),
                          a.mCncApp.mFile);
            for (const auto& [fpgaId, fpga] : a.mFpgas) {
                t += QStringLiteral("    FPGA %1: %2 %3\n").arg(fpgaId).arg(VersionText(fpga.mVersion), fpga.mFile);
                for (const auto& [lutId, lut] : fpga.mLookupTables)
                    t += QStringLiteral("      lookup table %1: %2 %3\n").arg(lutId).arg(VersionText(lut.mVersion), lut.mFile);
            }
        }
    }
    return t;
}

// Makes a settings group usable as a file name: "Type 2/B" becomes "Type_2_B". Slashes and dots
// are replaced too, so the name cannot lead to another folder. Letters outside ASCII are kept.
QString SafeName(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return out;
}

}

// Reads what the engine holds about its current module, so callers check first that one is
// identified. The object serves twice: ModuleText prints from it, and Assemble extends it into the
// module's entry in modules.json.
QJsonObject ModuleJson(ModuleSession& c)
{
    const CModuleInfo& m = c.Engine().Module();
    const UpdateTexts texts = c.Chain().ReleaseTexts();
    QJsonObject o;
    o[QStringLiteral("typeId")] = static_cast<int>(m.mTypeId);
    o[QStringLiteral("typeName")] = CatalogNames::ModuleTypeName(static_cast<int>(m.mTypeId));
    o[QStringLiteral("name")] = m.mName;
    o[QStringLiteral("boardAssembly")] = m.mBoardAssembly;
    o[QStringLiteral("serialNumber")] = m.mSerialNumber;
    o[QStringLiteral("release")] = Plain(m.mRelease);
    o[QStringLiteral("installedRelease")] = texts.installed;
    o[QStringLiteral("desiredRelease")] = texts.desired;
    o[QStringLiteral("safeBoot")] = Plain(m.mSafeBoot.mVersion);
    o[QStringLiteral("cncApp")] = Plain(m.mCncApp.mVersion);
    o[QStringLiteral("runState")] = m.mRunState;
    QJsonArray fpgas;
    for (const auto& [id, fpga] : m.mFpgas) {
        QJsonArray luts;
        for (const auto& [lutId, lut] : fpga.mLookupTables)
            luts.append(QJsonObject{{QStringLiteral("id"), lutId},
                                    {QStringLiteral("installed"), Plain(lut.mInstalledVersion)}});
        fpgas.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("installed"), Plain(fpga.mInstalledVersion)},
                                 {QStringLiteral("luts"), luts}});
    }
    o[QStringLiteral("fpgas")] = fpgas;
    return o;
}

// Values other than 1 to 3, zero included, read as plain user.
QString RunModeName(int runMode)
{
    switch (runMode) {
    case 1: return QStringLiteral("user (-e)");
    case 2: return QStringLiteral("manufacturing");
    case 3: return QStringLiteral("developer");
    default: return QStringLiteral("user");
    }
}

// The history names the account that did each thing; a report writes it as
// $USER, as it does everywhere else.
static QByteArray WithoutUserNames(const QByteArray& jsonLines)
{
    // The lines are parsed and written again one at a time, so a damaged record affects no other.
    // Empty lines are dropped.
    QByteArray out;
    for (const QByteArray& line : jsonLines.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonDocument doc = QJsonDocument::fromJson(line);
        // A line that is not a JSON object is kept as it stands; the replacement at the end of
        // Assemble still goes over it.
        if (!doc.isObject()) {
            out += line + '\n';
            continue;
        }
        QJsonObject record = doc.object();
        // Replaced by key, whatever the value is. That covers records made under another account
        // and under root, neither of which WithoutUserName would change.
        if (record.contains(QStringLiteral("user")))
            record.insert(QStringLiteral("user"), QStringLiteral("$USER"));
        // QJsonObject keeps its keys sorted, so {"user":"x","a":1} comes out as
        // {"a":1,"user":"$USER"}.
        out += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    }
    return out;
}

// Leaves modules, otherModules, timeline and lastUpdate empty for the caller to fill in before
// Assemble.
Contents Gather(DeviceListLocator& locator, const QString& origin, const QString& portsOption)
{
    const ModuleSession& s = locator.Session();
    Contents c;
    c.origin = origin;
    c.createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    c.calyxVersion = QStringLiteral(CALYX_CORE_VERSION);
    c.qtVersion = QStringLiteral("%1 (built with %2)").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    c.os = QStringLiteral("%1; kernel %2 %3; %4")
               .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                    QSysInfo::currentCpuArchitecture());
    c.runMode = RunModeName(gRunMode.load());
    const PortDoctor::Environment env = PortDoctor::Environment::Current(portsOption, s.BaseDirectory());
    // The real name is kept because Assemble has to know what to replace. ExamineForReport
    // receives a copy of env and puts "$USER" into that copy alone.
    c.userName = env.user.name;
    ExamineForReport(c, env, locator.Devices().entries, locator.PortFailures());
    c.history = WithoutUserNames(ModuleHistory::LastLines(ModuleHistory::FilePath(), kReportHistoryRecords));
    return c;
}

void ExamineForReport(Contents& c, PortDoctor::Environment env, const QStringList& modules,
                      const PortOpenFailures& failures)
{
    // A report leaves the host's account out: the fixes name the user as the
    // shell does, and still work when pasted.
    env.user.name = QStringLiteral("$USER");
    env.shareable = true;
    c.portPattern = env.pattern;
    c.portPatternSource = env.patternSource;
    c.baseDir = env.baseDir;
    // Runs after env has been changed, so the findings are made with the replaced name. The JSON
    // and the text lines are both rendered from this one result and therefore agree.
    c.doctor = PortDoctor::Examine(env, modules, failures);
    c.doctorJson = PortDoctor::ReportJson(c.doctor, env.user, true);
    c.doctorLines = PortDoctor::ReportLines(c.doctor);
}

// Replaces the name only as a whole word: for the user "lab", "/media/lab/x" becomes
// "/media/$USER/x", while "label" and "lab-2" stay.
QString WithoutUserName(const QString& text, const QString& userName)
{
    // An empty name would match at every position, and "root" is an ordinary word in findings
    // about ports and owners. "$USER" needs no replacing.
    if (userName.isEmpty() || userName == QLatin1String("root") || userName == QLatin1String("$USER"))
        return text;
    // The name is escaped, so a dot in it matches a dot and not any character.
    const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_-])") + QRegularExpression::escape(userName)
                                  + QStringLiteral("(?![A-Za-z0-9_-])"));
    QString out = text;
    return out.replace(word, QStringLiteral("$USER"));
}

// With the home folder /home/lab, "/home/lab/calyx" becomes "~/calyx", while "/home/lab2" and
// "/mnt/home/lab" stay. The doubled negatives in the pattern also let a match stand at the very
// start or end of the text, where there is no neighbouring character to test.
QString ShortenHome(const QString& text, const QString& home)
{
    // Drops a trailing slash, without which the folder's own path would not match when it stands
    // alone.
    const QString clean = QDir::cleanPath(home);
    // A home of "/" would match the root of unrelated paths, and a relative one is no path to look
    // for.
    if (clean.isEmpty() || clean == QLatin1String("/") || !clean.startsWith(QLatin1Char('/')))
        return text;
    // The home folder itself or anything below it, as a whole path: not a
    // longer name beside it, nor the same names below another folder.
    const QRegularExpression path(QStringLiteral("(?<![^\\s\"'=(\\[{:,;])") + QRegularExpression::escape(clean)
                                  + QStringLiteral("(?![^/\\s\"'.,;:)\\]}])"));
    QString out = text;
    return out.replace(path, QStringLiteral("~"));
}

// Connects to the module at index and reads it afresh, which makes it the session's current
// connection. DescribeConnected is the counterpart that takes the connection as it is.
Module ReadModule(DeviceListLocator& locator, int index)
{
    ModuleSession& s = locator.Session();
    const DeviceList& devices = locator.Devices();
    Module m;
    // value() answers an index outside the list with its default, here port -1, and with empty
    // texts below.
    m.port = devices.ports.value(index, -1);
    m.entry = devices.entries.value(index);
    m.serial = devices.serials.value(index);
    // Has to come before LastConnectResult, so that the code belongs to this attempt.
    m.status = s.ConnectToPort(m.port);
    m.code = s.LastConnectResult();
    // A module with kDataConfigDisabled has answered and can be described; the settings are what
    // may be missing, and DescribeSettings notes that on its own.
    m.identified = s.IsConnected()
        && (m.code == EngineStatus::kOk || m.code == EngineStatus::kDataConfigDisabled);
    if (!m.identified) {
        m.registersNote = QStringLiteral("not read: the module was not identified");
        m.settingsNote = m.registersNote;
        return m;
    }
    m.info = ModuleJson(s);
    DescribeSettings(s, m);
    const int count = ModuleRegisters::CountOfModuleType(static_cast<int>(s.Engine().Module().mTypeId));
    // A type without registers is told apart from a failed read, so the note does not suggest a
    // fault in the module.
    if (count == 0) {
        m.registersNote = QStringLiteral("none for this module type");
    } else if (const int r = s.Registers().Read(count); r != 0) {
        m.registersNote = QStringLiteral("could not be read: %1 (code %2)").arg(StatusCodeText(r)).arg(r);
    } else {
        // The QByteArray copies the first count bytes, so a later read of another module does not
        // change this one.
        const auto& regs = s.Registers().Values();
        m.registers = QByteArray(reinterpret_cast<const char*>(regs.data()), count);
    }
    return m;
}

// Describes the current module without connecting to it, so code and status are those of the last
// connection. An index that points at no entry gives port -1 and empty texts, as in ReadModule.
Module DescribeConnected(DeviceListLocator& locator)
{
    ModuleSession& s = locator.Session();
    const DeviceList& devices = locator.Devices();
    Module m;
    m.port = devices.ports.value(devices.currentIndex, -1);
    m.entry = devices.entries.value(devices.currentIndex);
    m.serial = devices.serials.value(devices.currentIndex);
    m.status = s.LastStatusMessage();
    m.code = s.LastConnectResult();
    QString busy;
    // Checked before anything is taken from the module. While the link is in use the report gives
    // the reason as the status and in both notes, and leaves the module unidentified.
    if (s.LinkBusy(&busy)) {
        m.status = busy;
        m.settingsNote = m.registersNote = QStringLiteral("not read: %1").arg(busy);
        return m;
    }
    m.identified = s.IsConnected();
    if (!m.identified) {
        m.settingsNote = m.registersNote = QStringLiteral("not read: no module is connected");
        return m;
    }
    m.info = ModuleJson(s);
    DescribeSettings(s, m);
    const int count = ModuleRegisters::CountOfModuleType(static_cast<int>(s.Engine().Module().mTypeId));
    if (count == 0) {
        m.registersNote = QStringLiteral("none for this module type");
    } else {
        // Uses the values already held and, unlike ReadModule, starts no read of its own.
        const auto& regs = s.Registers().Values();
        m.registers = QByteArray(reinterpret_cast<const char*>(regs.data()), count);
        m.registersNote = QStringLiteral("as last read by the status timer");
    }
    return m;
}

// Renders the contents into files in memory and writes nothing to disk. The order matters at the
// end: README.txt lists the other files and so is built after them, and names and paths are
// replaced when every file is there.
QList<File> Assemble(const Contents& c)
{
    QList<File> files;
    const auto add = [&](const QString& name, const QString& description, const QByteArray& content) {
        files.append(File{name, description, content});
    };

    // Versions and the doctor.
    QString system;
    system += QStringLiteral("Calyx:        %1\n").arg(c.calyxVersion);
    system += QStringLiteral("Qt:           %1\n").arg(c.qtVersion);
    system += QStringLiteral("OS:           %1\n").arg(c.os);
    system += QStringLiteral("Run mode:     %1\n").arg(c.runMode);
    system += QStringLiteral("Port pattern: %1 (from %2)\n").arg(c.portPattern, c.portPatternSource);
    system += QStringLiteral("Installation: %1\n").arg(c.baseDir);
    add(QStringLiteral("system.txt"), QStringLiteral("Calyx, Qt and OS versions, run mode, port pattern, installation folder"),
        system.toUtf8());
    add(QStringLiteral("doctor.txt"), QStringLiteral("the doctor's findings with their fixes"),
        (c.doctorLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    add(QStringLiteral("doctor.json"), QStringLiteral("the doctor's findings, ports and installation (JSON)"),
        QJsonDocument(c.doctorJson).toJson(QJsonDocument::Indented));

    // Modules.
    QJsonArray modulesJson;
    for (const Module& m : c.modules) {
        const QString folder = QStringLiteral("modules/port%1").arg(m.port);
        add(folder + QStringLiteral("/module.txt"),
            QStringLiteral("%1: identity, versions, installed and desired release, status registers").arg(m.entry),
            ModuleText(m).toUtf8());
        if (m.settingsRead)
            add(folder + QStringLiteral("/%1.ini").arg(SafeName(m.settingsGroup)),
                QStringLiteral("%1: the settings as a settings file (File > Open loads it)").arg(m.entry), m.settingsFile);
        // Starts from the identity fields, which are empty for a module that was not identified;
        // the keys set below are then all its entry has.
        QJsonObject o = m.info;
        o[QStringLiteral("port")] = m.port;
        o[QStringLiteral("entry")] = m.entry;
        o[QStringLiteral("status")] = m.status;
        o[QStringLiteral("code")] = m.code;
        o[QStringLiteral("identified")] = m.identified;
        o[QStringLiteral("settingsRead")] = m.settingsRead;
        if (!m.settingsRead)
            o[QStringLiteral("settingsNote")] = m.settingsNote;
        // One unbroken hexadecimal string, two digits per register: the bytes 1 and 255 give
        // "01ff". It is empty when nothing was read, and the note beside it says why.
        o[QStringLiteral("statusRegisters")] = QString::fromLatin1(m.registers.toHex());
        if (m.registers.isEmpty())
            o[QStringLiteral("statusRegistersNote")] = m.registersNote;
        modulesJson.append(o);
    }
    add(QStringLiteral("modules.json"), QStringLiteral("every module of the report (JSON)"),
        QJsonDocument(QJsonObject{{QStringLiteral("modules"), modulesJson},
                                  {QStringLiteral("notRead"), QJsonArray::fromStringList(c.otherModules)}})
            .toJson(QJsonDocument::Indented));

    // Catalogs.
    add(QStringLiteral("catalogs.txt"), QStringLiteral("the installation's catalogs: folders, assemblies, releases, reader errors"),
        CatalogsText(c.baseDir, c.doctor.types).toUtf8());

    // Timeline and the last update.
    add(QStringLiteral("timeline.txt"), QStringLiteral("what happened, with every exchange with a module (readable)"),
        Timeline::Text(c.timeline).toUtf8());
    add(QStringLiteral("timeline.json"), QStringLiteral("the same for replay: calyx-sim --replay timeline.json"),
        Timeline::Json(c.timeline));
    add(QStringLiteral("last-update.txt"), QStringLiteral("the messages of the last firmware update, with times"),
        c.lastUpdate.empty() ? QByteArray("No firmware update was run.\n") : Timeline::EventsText(c.lastUpdate).toUtf8());

    // What was done to the modules (the user's history).
    add(QStringLiteral("history.jsonl"), QStringLiteral("what was done to modules: updates, settings, identity (JSON Lines)"),
        c.history);

    // README.txt first: what the report holds.
    QString readme;
    readme += QStringLiteral("Calyx support report\n====================\n\n");
    readme += QStringLiteral("Made by %1 on %2.\n").arg(c.origin, c.createdAt);
    readme += QStringLiteral("Calyx %1, Qt %2, %3.\n").arg(c.calyxVersion, c.qtVersion, c.os);
    readme += QStringLiteral("Run mode %1, port pattern %2, installation %3.\n\n").arg(c.runMode, c.portPattern, c.baseDir);
    if (c.modules.isEmpty() && c.otherModules.isEmpty())
        readme += QStringLiteral("No module was found.\n");
    // The hint about settings is given only for an identified module; for others the status
    // already explains why there are none.
    for (const Module& m : c.modules)
        readme += QStringLiteral("Module %1, serial number %2: %3%4\n")
                      .arg(m.entry, m.serial, m.status,
                           m.identified && !m.settingsRead ? QStringLiteral(" (settings not read)") : QString());
    for (const QString& other : c.otherModules)
        readme += QStringLiteral("Module %1: found, not read\n").arg(other);
    if (c.doctor.types.isEmpty())
        readme += QStringLiteral("No installation was found: %1/types holds no module type.\n").arg(c.baseDir);
    int problems = 0;
    int warnings = 0;
    for (const PortDoctor::Finding& f : c.doctor.findings) {
        // A comparison counts as 0 or 1, so each finding raises at most one of the two counters.
        problems += f.severity == PortDoctor::Severity::Problem;
        warnings += f.severity == PortDoctor::Severity::Warning;
    }
    // The doctor's last line is quoted as its verdict. last() must not be called on an empty list,
    // hence the check.
    readme += QStringLiteral("Doctor: %1 %2 problem(s), %3 warning(s) (doctor.txt).\n")
                  .arg(c.doctorLines.isEmpty() ? QString() : c.doctorLines.last())
                  .arg(problems)
                  .arg(warnings);
    readme += QStringLiteral("The timeline holds %1 entries.\n\n").arg(c.timeline.size());
    readme += QStringLiteral("Contents:\n");
    // README.txt is not in files yet, so its line is written by hand. The width -34 aligns to the
    // left: a name of 10 characters is followed by 24 spaces of padding, and a name longer than 34
    // pushes its description to the right.
    readme += QStringLiteral("  %1 %2\n").arg(QStringLiteral("README.txt"), -34).arg(QStringLiteral("this list"));
    for (const File& f : files)
        readme += QStringLiteral("  %1 %2\n").arg(f.name, -34).arg(f.description);
    readme += QStringLiteral("\nNothing was written to any module while this report was made.\n");
    readme += QStringLiteral("\nWhat it holds and leaves out: the report holds the modules' identities and serial "
                             "numbers, their settings and status registers, the installation's catalogs, the "
                             "port findings and every exchange with a module. It leaves out who you are and what "
                             "else runs here: the user is written as $USER and the home folder as ~, there is no "
                             "user or group ID and no list of your groups (only the group of a port, where it "
                             "explains a problem), and programs holding a port are named by program name and "
                             "process ID only, without their command lines. Read it before you send it.\n");
    // Put first after the list of contents has been written, and before the loop below, so the
    // readme's own paths and names are replaced as well.
    files.prepend(File{QStringLiteral("README.txt"), QStringLiteral("this list"), readme.toUtf8()});
    // Paths below the home folder (installation, port pattern, settings
    // files in the timeline) are written from ~.
    const QString home = QDir::homePath();
    // The home folder has to go first. For the user "lab", replacing the name first would turn
    // /home/lab/x into /home/$USER/x, in which the home path is no longer found; this way it
    // becomes ~/x.
    for (File& f : files)
        f.content = WithoutUserName(ShortenHome(QString::fromUtf8(f.content), home), c.userName).toUtf8();
    return files;
}

bool WriteDirectory(const QList<File>& files, const QString& dir, QString* error)
{
    // A folder another user made or filled could hold links to the user's
    // files under the report's names: only a new or empty folder of the
    // user's own takes the report, and each file is created new.
    // The folder is held open from here on: every file lands in it, whatever
    // happens to its path meanwhile.
    QString reason;
    const SafeFile::Folder folder = SafeFile::OpenEmptyFolder(dir, &reason);
    if (!folder.IsOpen()) {
        *error = reason;
        return false;
    }
    for (const File& f : files) {
        // Names are relative to the open folder and can hold folders themselves, as
        // modules/port3/module.txt does. The first failure ends the work, and the files written
        // before it stay where they are.
        if (!folder.CreateNew(f.name, f.content, &reason)) {
            *error = QStringLiteral("cannot write %1").arg(reason);
            return false;
        }
    }
    return true;
}

// Writes the files to a temporary folder, lets tar pack them, and stores the result at archive.
// The temporary folder is removed on every way out, when work is destroyed.
bool WriteArchive(const QList<File>& files, const QString& archive, QString* error)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("no temporary folder: %1").arg(work.errorString());
        return false;
    }
    // The single folder at the top of the archive, so unpacking does not scatter the files.
    const QString top = QStringLiteral("calyx-report");
    if (!WriteDirectory(files, work.filePath(top), error))
        return false;
    // tar writes the archive to its standard output; the file itself is
    // written here, never through a name tar would follow.
    QStringList arguments{QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), work.path(),
                          QStringLiteral("--")};
    // Files are named one by one, which keeps their order in the archive, README.txt first. The
    // paths are relative to the folder given with -C, and "--" ends the options, so no name can be
    // read as one.
    for (const File& f : files)
        arguments << top + QLatin1Char('/') + f.name;
    QProcess tar;
    // Started directly and not through a shell, so spaces and special characters in the temporary
    // path need no quoting.
    tar.start(QStringLiteral("tar"), arguments);
    if (!tar.waitForStarted(10000)) {
        *error = QStringLiteral("tar could not be started: %1").arg(tar.errorString());
        return false;
    }
    tar.closeWriteChannel();
    tar.waitForFinished(120000);
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        *error = QStringLiteral("tar failed: %1").arg(QString::fromLocal8Bit(tar.readAllStandardError()).trimmed());
        return false;
    }
    // The archive is held in memory as a whole and reaches its destination only past the check
    // above, so an error reported by tar leaves whatever is at that path unchanged.
    const QByteArray content = tar.readAllStandardOutput();
    QString reason;
    if (!SafeFile::Write(archive, content, &reason)) {
        *error = reason;
        return false;
    }
    return true;
}

// Describes the current module from the session's state and merely lists the others, because
// reading those would mean connecting to them and giving up the window's connection.
Outcome WriteWindowReport(DeviceListLocator& locator, const QString& path, const QString& portsOption)
{
    ModuleSession& s = locator.Session();
    Contents contents = Gather(locator, QStringLiteral("the calyx window"), portsOption);
    const DeviceList& devices = locator.Devices();
    // With no current module, for instance at index -1, none is described and the loop below lists
    // every entry as not read.
    if (devices.currentIndex >= 0 && devices.currentIndex < devices.entries.size())
        contents.modules.append(DescribeConnected(locator));
    for (int i = 0; i < devices.entries.size(); ++i)
        if (i != devices.currentIndex)
            contents.otherModules << QStringLiteral("%1 serial %2").arg(devices.entries[i], devices.serials.value(i));
    // Taken after the module has been described, so whatever the session recorded in the meantime
    // is included.
    contents.timeline = s.SessionTimeline().Snapshot();
    contents.lastUpdate = s.SessionTimeline().LastUpdate();
    QString error;
    if (!WriteArchive(Assemble(contents), path, &error))
        return {false, FailedMessage(path, error)};
    return {true, WrittenMessage(path)};
}

// The messages for the user are translated, while the texts Assemble writes into the report are
// fixed, so reports read alike whatever language the user has set.
QString WrittenMessage(const QString& path)
{
    return QCoreApplication::translate("SupportReport", "Support report written to %1").arg(path);
}

QString FailedMessage(const QString& path, const QString& reason)
{
    return QCoreApplication::translate("SupportReport", "The support report could not be written to %1: %2").arg(path, reason);
}

// The local time, down to the second, makes the names sort in the order the reports were made. Two
// reports within one second get the same name.
QString DefaultFileName(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("calyx-report-%1.tar.gz")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
}

}
