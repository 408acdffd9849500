/*
 * Runs one command of the command line tool and returns its exit code. RunCliCommand finds the
 * handler by name and gives it a Session, which holds the options, the device locator and the
 * module session. The handler calls Connect for one module or Discover for a pass over the ports,
 * and then works through the parts of the module session. Results go out as text or JSON, while
 * problems and advice go to stderr, so that they do not mix with the JSON. Waiting is done by
 * running the event loop, so signals arrive during a wait.
 */
#include "cli/CliCommands.h"

#include "app/ModuleIdentity.h"
#include "app/ModuleSettings.h"
#include "app/ModuleRegisters.h"
#include "app/DeviceListLocator.h"
#include "app/DeviceSettingsFile.h"
#include "app/InputChecks.h"
#include "cli/CliRecoveryAdvice.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/UpdateTabText.h"
#include "app/RecoveryRecord.h"
#include "app/SettingsDiff.h"
#include "app/SupportReport.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "cli/CliDiagnose.h"
#include "cli/CliDiff.h"
#include "cli/CliDoctor.h"
#include "cli/CliFleet.h"
#include "cli/CliHistory.h"
#include "cli/CliInteraction.h"
#include "cli/CliOutput.h"
#include "cli/CliReport.h"
#include "cli/CliSettings.h"
#include "cli/CliSignals.h"
#include "cli/CliStop.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/IdentityText.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "link/CPosixSerialIF.h"
#include "link/PortWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <QCoreApplication>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    // Gives the struct a static tr() with its own translation context, so that the free functions
    // below can translate without being QObjects.
    Q_DECLARE_TR_FUNCTIONS(CliCommands)
};

using CliOutput::Err;
using CliOutput::Out;
using CliInteraction::AskOnTerminal;
using CliInteraction::WaitUntil;

// Runs the event loop until the signal arrives, the time is up or an
// interrupt came.
template <typename Sender, typename Signal>
bool WaitForSignal(Sender* sender, Signal signal, int timeoutMs)
{
    // The context of the connection: when the function returns, its destruction cuts the
    // connection, so a later signal cannot write to the local flag that is gone by then.
    QObject guard;
    bool arrived = false;
    QObject::connect(sender, signal, &guard, [&] { arrived = true; });
    return WaitUntil([&] { return arrived; }, timeoutMs);
}

QJsonArray MightBeJson(const SafeBootMatch& match)
{
    QJsonArray list;
    for (const RecoveryRecord& r : match.candidates)
        list.append(QJsonObject{{QStringLiteral("serial"), r.serial},
                                {QStringLiteral("typeName"), CatalogNames::ModuleTypeName(r.type)},
                                {QStringLiteral("port"), r.port},
                                {QStringLiteral("device"), r.device}});
    return list;
}

// A module in safe boot that no record is proven to be.
QString UnknownInSafeBootText(int port, const SafeBootMatch& match)
{
    if (match.CandidateSerials().isEmpty())
        return Text::tr("Port %1: runs its safe-boot firmware; nothing shows which module it is.").arg(port);
    return Text::tr("Port %1: runs its safe-boot firmware; nothing shows which module it is (it might be %2).")
        .arg(port)
        .arg(match.CandidateSerials());
}

// What one command works with: the options, the connection and the port in use. It lives for one
// command in RunCliCommand. port starts as the one the user chose and is otherwise filled in by
// the search for a serial number or by discovery; status keeps the text of the last connection
// attempt for the output.
struct Session
{
    static constexpr int kDiscoveryTimeoutMs = 120000;

    const CliOptions& options;
    DeviceListLocator locator;
    // Bound to the session inside locator, so locator has to be declared, and thus constructed,
    // before it.
    ModuleSession& session; // the locator's
    QString status;
    int port = -1;
    // The discovery pass found no module: only its reason was reported.
    bool noModule = false;

    explicit Session(const CliOptions& o)
        : options(o)
        , locator(o.ports, o.base)
        , session(locator.Session())
        , port(o.port)
    {
        // The model is upper-cased before it is turned into a type, so that it may be typed in
        // small letters; CmdUpdate converts it the same way when it compares it with the type in
        // the recovery record. The serial number is handed over only together with a model.
        if (!o.model.isEmpty()) {
            session.Release().SetRecoveryModel(ModuleIdentity::ModuleTypeIdFromText(o.model.toUpper()));
            session.Release().SetRecoverySerial(o.serial);
        }
        session.Chain().SetWithoutRecoveryRecord(o.noRecoveryRecord);
        session.Chain().SetSendEverything(o.force);
        if (o.reconnectWaitSeconds > 0)
            session.Chain().SetReconnectWait(o.reconnectWaitSeconds, 1000);
        for (const QString& line : locator.ExclusionNotice())
            Err(line);
    }

    CCmdEngine& engine() { return session.Engine(); }

    // One discovery pass; the locator connects the session to the module it selects.
    bool Discover()
    {
        if (!options.serial.isEmpty())
            session.SetLastConnectedSerialNumber(options.serial);
        locator.StartDiscovery();
        if (!WaitForSignal(&locator, &DeviceListLocator::DiscoveryFinished, kDiscoveryTimeoutMs)) {
            Err(Text::tr("Discovery did not finish."));
            return false;
        }
        // True means that the pass came to its end, not that it found a module; callers look at
        // the device list for that.
        return true;
    }

    // The module is usable: identified to the end (its settings may still be
    // unreadable, which the settings commands report themselves).
    bool Identified() const
    {
        const int r = session.LastConnectResult();
        return session.IsConnected() && (r == EngineStatus::kOk || r == EngineStatus::kDataConfigDisabled);
    }

    // Probes every port for the module with the serial number, without
    // connecting to any other module; names the ports that were busy.
    bool FindPortOfSerial()
    {
        // The probes use the session's link as a pass does.
        const LinkOwner::Lease lease = session.Link().ForDiscoveryPass();
        if (!lease) {
            Err(lease.Refusal());
            return false;
        }
        CCmdEngine& engine = lease.Engine();
        QStringList busy;
        PortWalk walk;
        walk.skip = [&](int, const QString& path) { return locator.PortsExcluded().Excludes(path); };
        // A busy port may hide the wanted module, so it is remembered and named in the error
        // message. Ports that fail to open for another reason are not listed there.
        walk.failed = [&](int p, const QString& path, int error) {
            if (error == EBUSY)
                busy << Text::tr("port %1 (%2)").arg(p).arg(path);
        };
        bool safeBootSeen = false;
        // Looks at one port of the walk. serial stays empty when the probe fails, as the reading
        // is then skipped, and port is set only on an exact match. The result is true until the
        // module is found, so that the walk goes on to the next port until then.
        walk.visit = [&](int p, const QString&) {
            QString serial;
            if (engine.Probe() == 0 && engine.GetSerialNumber(serial) == 0 && serial == options.serial)
                port = p;
            // An empty serial number can also come from a port where nothing answered the probe,
            // so this is only a hint that makes the longer discovery pass worth running, not a
            // proof of safe boot.
            safeBootSeen = safeBootSeen || (port < 0 && serial.isEmpty());
            return port < 0;
        };
        WalkPorts(session.AppIF().SerialLink(), walk);
        if (port >= 0)
            return true;
        // A module in its safe-boot firmware tells no serial number: a pass
        // gives it that of the record proven to be its own.
        if (safeBootSeen && PortOfProvenRecord())
            return true;
        QString message = Text::tr("No module with serial number %1 found.").arg(options.serial);
        if (!busy.isEmpty())
            message += Text::tr(" Busy (in use by another program), so not checked: %1.").arg(busy.join(QStringLiteral(", ")));
        Err(message);
        return false;
    }

    // A discovery pass, and the port of the module in safe boot proven to
    // be the one with options.serial.
    bool PortOfProvenRecord()
    {
        if (!Discover())
            return false;
        const DeviceList& devices = locator.Devices();
        // Both tests are needed: a matching serial number counts only if the record is proven to
        // belong to the module in safe boot. value(i) gives a default element where a list is
        // shorter than entries, so the index cannot run past its end.
        for (int i = 0; i < devices.entries.size(); ++i)
            if (devices.safeBoot.value(i).IsProven() && devices.serials.value(i) == options.serial) {
                port = devices.ports[i];
                return true;
            }
        return false;
    }

    // A module in safe boot is matched against every module on the ports:
    // after a connection to a port alone, a pass looks at the others and
    // the port is connected again.
    void MatchSafeBootAgainstOthers()
    {
        // Nothing is done when no module is connected, when it does not need recovery, or when the
        // modules on the other ports are already known. This keeps an ordinary connection to a
        // given port free of a full pass.
        if (!session.IsConnected() || !session.Release().NeedsRecovery() || session.Release().ModulesSeenKnown())
            return;
        const int wanted = port;
        if (!Discover())
            return;
        // The pass may have connected to another module. With port 2 asked for and the pass ending
        // on port 0, port 2 is connected again. The connection is also renewed on the right port
        // when the match is still unproven, now that the pass has looked at the other modules.
        if (session.ConnectedPort() != wanted || !session.Release().Match().IsProven())
            status = session.ConnectToPort(wanted);
    }

    // Opens the chosen port (or the module discovery selects) and identifies
    // the module. Reports the reason on stderr and returns false when no
    // usable module answered.
    bool Connect()
    {
        // There are three ways in: a serial number without a port searches the ports for it,
        // neither of the two leaves the choice to discovery, and a given port is connected
        // directly, whether or not a serial number is given too.
        if (!options.serial.isEmpty() && port < 0) {
            if (!FindPortOfSerial())
                return false;
            status = session.ConnectToPort(port);
        } else if (port < 0) {
            if (!Discover())
                return false;
            const DeviceList& devices = locator.Devices();
            // noModule lets CmdInfo tell an empty pass from a module that failed to connect. The
            // ports that could not be opened are listed, as the module may be behind one of them.
            if (devices.entries.isEmpty()) {
                noModule = true;
                status = session.LastStatusMessage();
                Err(status);
                CliDoctor::PrintFailures(locator.PortFailures(), PortDoctor::UserIdentity::Current());
                return false;
            }
            if (!options.serial.isEmpty() && !devices.serials.contains(options.serial)) {
                Err(Text::tr("No module with serial number %1 found.").arg(options.serial));
                return false;
            }
            port = devices.ports.value(devices.currentIndex, -1);
            status = session.LastStatusMessage();
        } else {
            status = session.ConnectToPort(port);
        }
        // Has to come before the check below, as it may connect again and so change the result
        // that Identified reads.
        MatchSafeBootAgainstOthers();
        if (Identified())
            return true;
        if (session.LastConnectResult() == EngineStatus::kTypeSupportNotInstalled)
            for (const QString& problem : CatalogProblems(session.BaseDirectory()))
                Err(problem);
        // Chooses the failure text by what is known. If the link has its own text for a failed
        // open, status is printed alone; if it has just an error number, the path and the
        // description of that error are added; in other cases the port and its path are named.
        auto& link = session.AppIF().SerialLink();
        if (session.LastConnectResult() == EngineStatus::kNotConnected && !link.LastOpenErrorText().isEmpty())
            Err(status);
        else if (session.LastConnectResult() == EngineStatus::kNotConnected && link.LastOpenError() != 0)
            Err(QStringLiteral("%1: %2: %3").arg(status, link.PortPath(port), DescribeOpenError(link.LastOpenError())));
        else
            Err(Text::tr("%1 (port %2, %3)").arg(status).arg(port).arg(link.PortPath(port)));
        return false;
    }

    QJsonObject InfoJson()
    {
        QJsonObject o = SupportReport::ModuleJson(session);
        const ModuleSession& ms = session;
        const RecoveryNeed need = session.Release().Need();
        o[QStringLiteral("needsRecovery")] = need.Needed();
        if (need.Needed())
            o[QStringLiteral("recoveryReason")] = need.Reason();
        // A module in safe boot tells no serial number, so the one from its recovery record is put
        // into the field.
        if (ms.Release().NeedsRecovery() && ms.Release().HasRecoveryRecord())
            o[QStringLiteral("serialNumber")] = ms.Release().RecoverySerial();
        if (ms.Release().UnknownInSafeBoot()) {
            o[QStringLiteral("unknownInSafeBoot")] = true;
            o[QStringLiteral("mightBe")] = MightBeJson(ms.Release().Match());
        }
        o[QStringLiteral("status")] = status;
        o[QStringLiteral("code")] = session.LastConnectResult();
        o[QStringLiteral("port")] = port;
        return o;
    }
};

void PrintInfoText(const QJsonObject& o)
{
    Out(Text::tr("Status:            %1").arg(o[QStringLiteral("status")].toString()));
    Out(Text::tr("Port:              %1").arg(o[QStringLiteral("port")].toInt()));
    Out(Text::tr("Type:              %1 (%2)").arg(o[QStringLiteral("typeName")].toString()).arg(o[QStringLiteral("typeId")].toInt()));
    Out(Text::tr("Name:              %1").arg(IdentityText::DisplayName(o[QStringLiteral("name")].toString())));
    Out(Text::tr("Board assembly:    %1").arg(o[QStringLiteral("boardAssembly")].toString()));
    Out(Text::tr("Serial number:     %1").arg(o[QStringLiteral("serialNumber")].toString()));
    Out(Text::tr("Release:           %1").arg(o[QStringLiteral("release")].toString()));
    Out(Text::tr("Installed release: %1").arg(o[QStringLiteral("installedRelease")].toString()));
    Out(Text::tr("Desired release:   %1").arg(o[QStringLiteral("desiredRelease")].toString()));
    Out(Text::tr("Safe boot:         %1").arg(o[QStringLiteral("safeBoot")].toString()));
    Out(Text::tr("Application:       %1").arg(o[QStringLiteral("cncApp")].toString()));
    const int runState = o[QStringLiteral("runState")].toInt();
    Out(Text::tr("Run state:         %1 (%2)").arg(runState).arg(runState == 1 ? Text::tr("application") : Text::tr("safe boot")));
    for (const QJsonValue& f : o[QStringLiteral("fpgas")].toArray()) {
        const QJsonObject fpga = f.toObject();
        Out(Text::tr("FPGA %1:            %2").arg(fpga[QStringLiteral("id")].toInt()).arg(fpga[QStringLiteral("installed")].toString()));
        for (const QJsonValue& l : fpga[QStringLiteral("luts")].toArray())
            Out(Text::tr("  Lookup table %1:  %2").arg(l.toObject()[QStringLiteral("id")].toInt()).arg(l.toObject()[QStringLiteral("installed")].toString()));
    }
}

int CmdInfo(Session& s)
{
    const bool connected = s.Connect();
    if (!connected && s.noModule) {
        if (s.options.json)
            CliOutput::Json(QJsonObject{{QStringLiteral("status"), s.status},
                                        {QStringLiteral("unopenablePorts"),
                                         CliDoctor::FailuresJson(s.locator.PortFailures(),
                                                                 PortDoctor::UserIdentity::Current())}});
        return kExitFailure;
    }
    if (!connected) {
        if (s.options.json)
            CliOutput::Json(QJsonObject{{QStringLiteral("status"), s.status},
                                        {QStringLiteral("code"), s.session.LastConnectResult()},
                                        {QStringLiteral("port"), s.port}});
        return kExitFailure;
    }
    // A module whose type description could not be read is shown, with why.
    for (const QString& problem : DescriptionProblems(s.session))
        Err(problem);
    const QJsonObject info = s.InfoJson();
    if (s.options.json)
        CliOutput::Json(info);
    else
        PrintInfoText(info);
    // The information has been printed by now. The advice goes to stderr and the exit code reports
    // failure, so that a script can notice a module that needs recovery without reading the
    // output.
    if (const RecoveryNeed need = s.session.Release().Need(); need.Needed()) {
        Err(RecoveryAdviceText(s.session, need));
        return kExitFailure;
    }
    return kExitOk;
}

// Checks the number of arguments, both limits included. Callers test the result as a truth value
// and return it when it is not 0, which relies on kExitOk being 0. The usage text is inserted as
// it stands and is not translated.
int NeedArgs(const CliOptions& o, int min, int max, const char* usage)
{
    if (o.args.size() < min || o.args.size() > max) {
        Err(Text::tr("usage: calyx-cli %1").arg(QString::fromLatin1(usage)));
        return kExitUsage;
    }
    return kExitOk;
}

int CmdSave(Session& s)
{
    // The arguments are checked before the connection, here as in the commands below, so that a
    // wrong call ends without opening a port.
    if (const int u = NeedArgs(s.options, 1, 1, "save FILE"))
        return u;
    if (!s.Connect())
        return kExitFailure;
    const auto r = s.session.Settings().SaveSettingsFile(s.options.args[0]);
    if (!r.ok) {
        Err(r.message);
        return kExitFailure;
    }
    if (!r.message.isEmpty())
        Err(r.message);
    if (s.options.json)
        CliOutput::Json(QJsonObject{{QStringLiteral("saved"), s.options.args[0]},
                                    {QStringLiteral("group"), DeviceSettingsFile::GroupName(static_cast<int>(s.engine().Module().mTypeId))}});
    return kExitOk;
}

int CmdLoad(Session& s)
{
    if (const int u = NeedArgs(s.options, 1, 1, "load FILE"))
        return u;
    if (!s.Connect())
        return kExitFailure;
    const auto r = s.session.Settings().OpenSettingsFile(s.options.args[0]);
    if (!r.ok) {
        Err(r.message);
        return kExitFailure;
    }
    return PrintSettings(s.session, QString(), s.options.json);
}

int CmdRevert(Session& s)
{
    if (const int u = NeedArgs(s.options, 0, 0, "revert"))
        return u;
    if (!s.Connect())
        return kExitFailure;
    const auto r = s.session.Settings().RevertSettings();
    if (!r.ok) {
        Err(r.message);
        return kExitFailure;
    }
    return PrintSettings(s.session, QString(), s.options.json);
}

int CmdGet(Session& s)
{
    if (const int u = NeedArgs(s.options, 0, 1, "get [KEY]"))
        return u;
    if (!s.Connect())
        return kExitFailure;
    return PrintSettings(s.session, s.options.args.value(0), s.options.json);
}

int CmdSet(Session& s)
{
    if (const int u = NeedArgs(s.options, 2, 2, "set KEY VALUE"))
        return u;
    if (!s.Connect())
        return kExitFailure;
    return ApplySetting(s.session, s.options.args[0], s.options.args[1], s.options.json);
}

int CmdRegs(Session& s)
{
    if (const int u = NeedArgs(s.options, 0, 1, "regs [COUNT]"))
        return u;
    int count = -1;
    if (!s.options.args.isEmpty()) {
        bool ok = false;
        // Base 0 takes the base from the prefix: 16, 0x10 and 020 all mean 16 registers.
        count = s.options.args[0].toInt(&ok, 0);
        if (!ok || count < 1 || count > ModuleRegisters::kStatusRegisterCount) {
            Err(Text::tr("COUNT must be 1 to %1").arg(ModuleRegisters::kStatusRegisterCount));
            return kExitUsage;
        }
    }
    if (!s.Connect())
        return kExitFailure;
    // Without COUNT the number that the session's registers report is used, and the full number if
    // they report 0.
    if (count < 0)
        count = s.session.Registers().Count();
    if (count == 0)
        count = ModuleRegisters::kStatusRegisterCount;
    const int r = s.session.Registers().Read(count);
    if (r != 0) {
        Err(Text::tr("Reading the status registers failed: %1.").arg(FailureText(r)));
        return kExitFailure;
    }
    const auto& regs = s.session.Registers().Values();
    if (s.options.json) {
        QJsonArray values;
        for (int i = 0; i < count; ++i)
            values.append(QStringLiteral("%1").arg(regs[static_cast<size_t>(i)], 2, 16, QLatin1Char('0')));
        CliOutput::Json(QJsonObject{{QStringLiteral("registers"), values}});
    } else {
        // Rows of 16 registers, each headed by the number of its first one in hexadecimal. With 20
        // registers the rows are 00 with 16 values and 10 with the last 4, as min stops the second
        // row at count.
        for (int row = 0; row < count; row += 16) {
            QString line = QStringLiteral("%1:").arg(row, 2, 16, QLatin1Char('0'));
            for (int i = row; i < std::min(count, row + 16); ++i)
                line += QStringLiteral(" %1").arg(regs[static_cast<size_t>(i)], 2, 16, QLatin1Char('0'));
            Out(line);
        }
    }
    return kExitOk;
}

int CmdPoke(Session& s)
{
    if (const int u = NeedArgs(s.options, 2, 2, "poke ADDR VALUE"))
        return u;
    if (!IsDeveloperRunMode()) {
        Err(Text::tr("poke needs --mode developer"));
        return kExitUsage;
    }
    bool addressOk = false, valueOk = false;
    // Parsed as hexadecimal with or without 0x, so 3f is register 63 and passes, while 40 is 64
    // and is refused. The numbers serve this check alone; Poke is given the texts as typed.
    const uint address = s.options.args[0].toUInt(&addressOk, 16);
    s.options.args[1].toUInt(&valueOk, 16);
    if (!addressOk || !valueOk || address > 63) {
        Err(Text::tr("ADDR must be a hexadecimal register number 0 to 3f, VALUE a hexadecimal byte"));
        return kExitUsage;
    }
    if (!s.Connect())
        return kExitFailure;
    const int r = s.session.Registers().Poke(s.options.args[0], s.options.args[1]);
    if (r != 0) {
        if (r == ModuleRegisters::kInvalidRegisterInput)
            Err(s.session.Registers().PokeProblem(s.options.args[0], s.options.args[1]));
        else
            Err(Text::tr("Writing register %1 failed: %2.").arg(s.options.args[0], FailureText(r)));
        return kExitFailure;
    }
    return kExitOk;
}

int CmdIdentity(Session& s)
{
    const CliOptions& o = s.options;
    if (const int u = NeedArgs(o, 0, 0, "identity [--name N] [--type T] [--assembly A] [--serial-number S]"))
        return u;
    if ((o.type || o.assembly || o.serialNumber) && !IsManufacturingRunMode()) {
        Err(Text::tr("--type, --assembly and --serial-number need --mode manufacturing or developer"));
        return kExitUsage;
    }
    if (!s.Connect())
        return kExitFailure;
    // Without any of these options the command just shows the identity, which is possible in safe
    // boot too; the refusal concerns changes alone.
    if (s.session.Engine().Module().mRunState != CModuleInfo::kRunApplication && (o.name || o.assembly || o.serialNumber || o.type)) {
        Err(Text::tr("The module runs its safe-boot firmware; its identity cannot be set until an application is installed."));
        return kExitFailure;
    }

    QStringList failures;
    // The setters return an empty text on success. Failures are collected and not returned at
    // once, so one refused field does not stop the others from being set.
    const auto note = [&](const QString& message) {
        if (!message.isEmpty())
            failures << message;
    };
    if (o.name)
        note(s.session.Identity().InfoSetModuleName(*o.name));
    if (o.assembly)
        note(s.session.Identity().InfoSetAssemblyId(*o.assembly));
    if (o.serialNumber)
        note(s.session.Identity().InfoSetSerialId(*o.serialNumber));
    if (o.type && !InputChecks::ModuleTypeFromText(*o.type, nullptr)) {
        // Refused before anything is sent; the module keeps its type.
        note(s.session.Identity().InfoSetModuleTypeId(*o.type, s.session.Release().Current()));
    } else if (o.type) {
        // The setter is handed the current selection, so when there is none, one of the new type
        // is selected first.
        if (!s.session.Release().Current())
            s.session.Release().SelectOfType(ModuleIdentity::ModuleTypeIdFromText(*o.type));
        note(s.session.Identity().InfoSetModuleTypeId(*o.type, s.session.Release().Current()));
        // Identify again under the new type, as rediscovery would.
        s.session.CloseModuleLink();
        s.status = s.session.ConnectToPort(s.port);
    }
    for (const QString& f : failures)
        Err(f);

    const QJsonObject info = s.InfoJson();
    if (o.json)
        CliOutput::Json(info);
    else
        PrintInfoText(info);
    // A failed reconnection after a change of type also makes the command fail, though failures
    // may be empty then.
    return failures.isEmpty() && s.session.IsConnected() ? kExitOk : kExitFailure;
}

int CmdList(Session& s)
{
    if (const int u = NeedArgs(s.options, 0, 0, "list"))
        return u;
    if (!s.Discover())
        return kExitFailure;
    const DeviceList& devices = s.locator.Devices();
    const PortOpenFailures failures = s.locator.PortFailures();
    const PortDoctor::UserIdentity user = PortDoctor::UserIdentity::Current();
    if (s.options.json) {
        const QString pattern = PortDoctor::Environment::Current(s.options.ports, s.options.base).pattern;
        QJsonArray list;
        for (int i = 0; i < devices.entries.size(); ++i) {
            const RecoveryNeed need = devices.recovery.value(i);
            QJsonObject entry{{QStringLiteral("port"), devices.ports[i]},
                              {QStringLiteral("name"), devices.names[i]},
                              {QStringLiteral("serial"), devices.serials[i]},
                              {QStringLiteral("needsRecovery"), need.Needed()}};
            if (need.Needed())
                entry[QStringLiteral("recoveryReason")] = need.Reason();
            if (devices.safeBoot.value(i).IsUnknown()) {
                entry[QStringLiteral("unknownInSafeBoot")] = true;
                entry[QStringLiteral("mightBe")] = MightBeJson(devices.safeBoot.value(i));
            }
            const QJsonObject system = CliDoctor::PortSystemJson(pattern, devices.ports[i]);
            if (!system.isEmpty())
                entry[QStringLiteral("system")] = system;
            list.append(entry);
        }
        CliOutput::Json(QJsonObject{{QStringLiteral("modules"), list},
                                    {QStringLiteral("unopenablePorts"), CliDoctor::FailuresJson(failures, user)}});
    } else {
        for (int i = 0; i < devices.entries.size(); ++i) {
            Out(QStringLiteral("%1\t%2").arg(devices.entries[i], devices.serials[i]));
            if (devices.safeBoot.value(i).IsUnknown())
                Err(UnknownInSafeBootText(devices.ports[i], devices.safeBoot.value(i)));
        }
        if (devices.entries.isEmpty())
            Err(s.session.LastStatusMessage());
        CliDoctor::PrintFailures(failures, user);
    }
    // Finding no module is a success as long as no port failed to open. No module and one busy
    // port gives failure; one module and one busy port gives success.
    return devices.entries.isEmpty() && !failures.isEmpty() ? kExitFailure : kExitOk;
}

int CmdDoctor(Session& s)
{
    if (const int u = NeedArgs(s.options, 0, 0, "doctor"))
        return u;
    if (!s.Discover())
        return kExitFailure;
    const PortDoctor::Environment env = PortDoctor::Environment::Current(s.options.ports, s.options.base);
    if (s.options.udevRule)
        return CliDoctor::PrintUdevRule(s.locator.Devices().entries, s.locator.Devices().ports,
                                        s.locator.PortFailures(), env.pattern);
    if (s.options.ser2net)
        return CliDoctor::PrintSer2netConfig(s.locator.Devices(), env.pattern, !s.options.insecure);
    const DeviceList& devices = s.locator.Devices();
    // Modules that need no recovery are left out, so an empty list means that none needs it, which
    // the exit code relies on.
    QList<PortDoctor::ModuleRecovery> recovery;
    for (int i = 0; i < devices.entries.size(); ++i) {
        const RecoveryNeed need = devices.recovery.value(i);
        if (!need.Needed())
            continue;
        // The pass gave a module in safe boot the serial number of the record
        // proven to be its own.
        const SafeBootMatch match = devices.safeBoot.value(i);
        recovery << PortDoctor::ModuleRecovery{devices.ports[i], devices.serials[i], need, match.IsProven(),
                                               match.IsUnknown(), match.CandidateSerials()};
    }
    const PortDoctor::Report report = PortDoctor::Examine(env, devices.entries, s.locator.PortFailures(), recovery);
    if (s.options.json)
        CliOutput::Json(CliDoctor::ReportJson(report, env.user));
    else
        CliDoctor::PrintReport(report);
    // A module that needs recovery is a problem to fix, as one out of reach is.
    return report.reachable && recovery.isEmpty() ? kExitOk : kExitFailure;
}

// Draws the progress bar on stderr: redrawn in place on a terminal, as
// lines in 10 % steps otherwise.
class ProgressBar
{
public:
    // The scale of value: 0 to 1000, so 10 steps make one percent.
    static constexpr int kMaximum = 1000;

    void Reset() { Draw(0, true); }
    void Draw(int value, bool force = false)
    {
        // Whole percent, rounded down: a value of 255 gives 25, which fills 10 of the 40 places of
        // the bar.
        const int percent = value * 100 / kMaximum;
        if (mTerminal) {
            if (!force && percent == mShown)
                return;
            const int filled = percent * 40 / 100;
            // The carriage return puts the cursor back to the start of the line and no newline
            // follows, so the next call overwrites the bar; the fixed width leaves no remains of
            // the old one. mOpen records that the line still has to be ended by Break.
            std::fprintf(stderr, "\r[%s%s] %3d%%", QByteArray(filled, '#').constData(),
                         QByteArray(40 - filled, '.').constData(), percent);
            std::fflush(stderr);
            mOpen = true;
        } else if (force || percent / 10 != mShown / 10) {
            // Printed when the tens change: from 19 to 20 they do, from 20 to 29 they do not. The
            // starting -1 divided by 10 is 0, so without a forced call the first line comes at 10
            // % or above.
            std::fprintf(stderr, "progress %d%%\n", percent);
            std::fflush(stderr);
        }
        mShown = percent;
    }
    // Ends the bar's line before other output.
    void Break()
    {
        if (mOpen)
            std::fputc('\n', stderr);
        mOpen = false;
    }

private:
    bool mTerminal = ::isatty(STDERR_FILENO) != 0;
    bool mOpen = false;
    int mShown = -1;
};

// What the module holds after a failed update and what to do next.
QString AfterFailure(Session& s, const QString& serial)
{
    ModuleSession& c = s.session;
    // Release stands when no test below applies: the module is back and holds the release that was
    // wanted. The order of the tests counts, since the later ones read the connected module, which
    // the first has to show to be the one under update.
    UpdateTabText::HeldAfterFailure held = UpdateTabText::HeldAfterFailure::Release;
    const UpdateTexts texts = c.Chain().ReleaseTexts();
    const int error = c.Chain().LastUpdateError();
    // Only the module under update tells what it holds: another one
    // connected since is not it.
    if (!c.IsConnected() || s.locator.IsDiscovering() || !c.Chain().ModuleUnderUpdateIsBack())
        held = error == EngineStatus::kUpdateCancelled ? UpdateTabText::HeldAfterFailure::Rebooting
                                                       : UpdateTabText::HeldAfterFailure::NotBack;
    else if (c.Release().NeedsRecovery())
        held = UpdateTabText::HeldAfterFailure::NoApplication;
    else if (error == EngineStatus::kNotVerified)
        held = UpdateTabText::HeldAfterFailure::ImageAtFault;
    else if (texts.installed != texts.desired)
        held = UpdateTabText::HeldAfterFailure::OtherRelease;
    return UpdateTabText::AfterFailure(serial, held, texts, true);
}

// Checks, asks, starts the update chain and then follows its signals in the event loop until the
// chain reports its end. The order is fixed: the checks that can refuse come before the chain
// starts, the timer starts once the chain runs, and the last discovery pass is waited for before
// the module is asked what it holds. With --json the events go out as one JSON line each.
int CmdUpdate(Session& s)
{
    const CliOptions& o = s.options;
    if (const int u = NeedArgs(o, 0, 0, "update [--force] [--yes] [--allow-older]"))
        return u;
    const bool ask = !IsManufacturingRunMode() && !o.yes;
    if (ask && !::isatty(STDIN_FILENO)) {
        Err(Text::tr("update asks for confirmation on a terminal; use --yes to go ahead without asking."));
        return kExitUsage;
    }
    if (!s.Connect())
        return kExitFailure;

    ModuleSession& c = s.session;
    s.locator.StartHotPlugWatcher();
    const UpdateTexts texts = c.Chain().ReleaseTexts();
    int pending = 0;
    c.Release().CountPendingUpdates(&pending);
    // Closes the command with a message, as a JSON event or as text, and returns the exit code, so
    // callers can return its result directly. Several early exits use it only for JSON, since they
    // have already printed the text themselves. The installed release is empty when no module is
    // connected.
    const auto result = [&](bool ok, const QString& message, int code) {
        if (o.json)
            CliOutput::JsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("result")},
                                            {QStringLiteral("ok"), ok},
                                            {QStringLiteral("message"), message},
                                            {QStringLiteral("code"), code},
                                            {QStringLiteral("installedRelease"),
                                             c.IsConnected() ? c.Chain().ReleaseTexts().installed : QString()}});
        else if (ok || !message.isEmpty())
            (ok ? Out : Err)(message);
        return ok ? kExitOk : kExitFailure;
    };
    // The type the user named gives way to the record proven to be the module's.
    if (!o.model.isEmpty() && c.Release().Match().IsProven() &&
        c.Release().Match().record->type != ModuleIdentity::ModuleTypeIdFromText(o.model.toUpper()))
        Err(Text::tr("--model %1 is not used: the module is %2, a %3, by its recovery record.")
                .arg(o.model, c.Release().Match().record->serial,
                     CatalogNames::ModuleTypeName(c.Release().Match().record->type)));
    if (!c.Release().Current() && c.Release().NeedsRecovery()) {
        const QString advice = RecoveryAdviceText(c, RecoveryNeed::NoApplication());
        Err(advice);
        return o.json ? result(false, advice, EngineStatus::kNoReleaseSelected) : kExitFailure;
    }
    if (!c.Release().Current()) {
        Err(Text::tr("A Release Version must be selected! No release of this module type fits the module."));
        return o.json ? result(false, c.LastStatusMessage(), EngineStatus::kNoReleaseSelected) : kExitFailure;
    }
    Err(Text::tr("Installed release %1, desired release %2, %3 item(s) to update.")
            .arg(texts.installed, texts.desired).arg(pending));
    // All conditions have to hold: a module that needs recovery is updated even if nothing is
    // pending and the releases agree, and --force sends anyway.
    if (pending == 0 && texts.installed == texts.desired && !o.force && !c.Release().Need().Needed())
        return result(true, Text::tr("Your converter appears to be up to date."), 0);
    // An older release is installed only when the user says so: on the
    // terminal's question, which names it, or with --allow-older.
    QString older;
    // Applies when no question will be asked; otherwise the decision is left to the user's answer.
    // IsDowngrade fills in older for the text.
    if (c.Release().IsDowngrade(&older) && !ask && !o.allowOlder) {
        const QString refusal = CliInteraction::OlderReleaseRefusal(older);
        if (!o.json)
            Err(refusal);
        return o.json ? result(false, refusal, EngineStatus::kNoReleaseSelected) : kExitFailure;
    }

    // Every connection below has this guard as its context, so none of them
    // outlives the command (the session lives longer).
    QObject guard;
    ProgressBar bar;
    int value = 0;
    QString stage;
    const auto message = [&](const QString& kind, const QString& text) {
        if (o.json) {
            CliOutput::JsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("message")},
                                            {QStringLiteral("kind"), kind},
                                            {QStringLiteral("text"), text}});
            return;
        }
        bar.Break();
        Err(text);
    };
    QObject::connect(&c.Chain(), &UpdateChain::PostUpdateProgressMessage, &guard, [&](const QString& text, int) {
        // An empty text is ignored, so stage keeps the last one that names something; the
        // interrupt handling below depends on it.
        if (text.isEmpty())
            return;
        stage = text;
        message(QStringLiteral("progress"), text);
    });
    QObject::connect(&c, &ModuleSession::PostAppStatusMessage, &guard,
                     [&](const QString& text) { message(QStringLiteral("status"), text); });
    QObject::connect(&c.Chain(), &UpdateChain::ProgressReset, &guard, [&](int mode) {
        // Each reset starts the count again from 0, as the timer works from the last value. Idle
        // mode resets the number but draws no bar.
        value = 0;
        if (mode != UpdateChain::kProgressIdle && !o.json)
            bar.Reset();
    });
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &guard, [&] {
        const int next = c.Chain().UpdateTimerTarget(value, ProgressBar::kMaximum);
        if (next == value)
            return;
        value = next;
        if (o.json)
            CliOutput::JsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("progress")},
                                            {QStringLiteral("stage"), stage},
                                            {QStringLiteral("percent"), value * 100 / ProgressBar::kMaximum}});
        else
            bar.Draw(value);
    });

    bool asked = false;
    // The chain calls back with its question. asked records that it did, and with ask false the
    // answer is yes without using the terminal.
    c.Chain().StartFirmwareUpdate(texts.installed, texts.desired, [&](const QString& question) {
        asked = true;
        return !ask || AskOnTerminal(question);
    });
    // The chain is not running. If the question was put and no failure is recorded, the user said
    // no; otherwise the last status and error tell why.
    if (!c.Chain().UpdateInProgress()) {
        if (asked && !c.Chain().UpdateFailed()) {
            Err(Text::tr("Update cancelled."));
            return o.json ? result(false, Text::tr("Update cancelled."), 0) : kExitFailure;
        }
        const QString why = Text::tr("%1 (error %2)").arg(c.LastStatusMessage()).arg(c.Chain().LastUpdateError());
        if (!o.json)
            Err(why);
        return o.json ? result(false, why, c.Chain().LastUpdateError()) : kExitFailure;
    }
    progressTimer.start(500);

    bool finished = false;
    QObject::connect(&c.Chain(), &UpdateChain::UpdateChainFinished, &guard, [&] { finished = true; });
    bool cancelled = false;
    // Called before the first wait, since the code after a cancel depends on seeing a second
    // interrupt through CliInterruptCount().
    HandleSecondInterrupt(true);
    // Waits for at most an hour. A false result means that the time is up or an interrupt came;
    // CliInterrupted() tells them apart. After a mere timeout the cancelling is skipped and the
    // command ends with kTimeout below.
    if (!WaitUntil([&] { return finished; }, 60 * 60 * 1000) && CliInterrupted()) {
        // SIGINT/SIGTERM: the stages stop at the next item; the chain ends
        // with its clean-up, which reports the update as failed. An
        // application transfer is finished and the module rebooted first,
        // so that it is not left without an application.
        cancelled = true;
        // Read before the cancel, while stage still names what was running when the interrupt
        // came; it picks the text that tells the user what the stop has to wait for.
        const bool inApplication = CliStop::InApplicationStage(stage);
        if (inApplication)
            message(QStringLiteral("status"), CliStop::StoppingAfterApplication(CliStop::ApplicationSecondsLeft(c)));
        else if (const int seconds = CliStop::TransferSecondsLeft(c); seconds > 0)
            message(QStringLiteral("status"), CliStop::StoppingAfterTransfer(seconds));
        else
            message(QStringLiteral("status"), CliStop::Cancelling());
        c.Chain().CancelUpdate();
        // Gives the chain up to ten minutes to end in its own way. The first interrupt has already
        // come and must not end this wait, so the condition itself looks for a second one.
        WaitUntil([&] { return finished || CliInterruptCount() >= 2; }, 10 * 60 * 1000, false);
        if (!finished) {
            bar.Break();
            message(QStringLiteral("status"), CliStop::StoppedAtOnce(CliStop::InApplicationStage(stage)));
            // _Exit runs no destructors and need not flush the standard streams, which is why both
            // are flushed first. The process ends here while the chain has not reported its end.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(kExitFailure);
        }
    }
    // Stopped before the last output, so that no tick draws the bar again during the waits below.
    progressTimer.stop();
    bar.Break();
    if (!finished)
        return result(false, Text::tr("The update did not finish."), EngineStatus::kTimeout);
    // The progress events come from a timer; a succeeded update ends at
    // 100 % however quickly it went.
    if (o.json && c.Chain().LastUpdateSucceeded())
        CliOutput::JsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("progress")},
                                        {QStringLiteral("stage"), stage},
                                        {QStringLiteral("percent"), 100}});
    // The chain ends with a discovery pass that connects to the module again
    // (after a cancel too, so that what the module holds can be said; a
    // second interrupt stops waiting).
    const auto passDone = [&] { return !s.locator.IsDiscovering() && s.locator.PendingDiscoveries() == 0; };
    // passDone asks for no running pass and none pending, as a pass may still be queued when the
    // chain reports its end. Both waits are limited to the two minutes allowed for a pass, and the
    // command goes on without an error when the time is up.
    if (!cancelled)
        WaitUntil(passDone, Session::kDiscoveryTimeoutMs);
    else
        WaitUntil([&] { return passDone() || CliInterruptCount() >= 2; }, Session::kDiscoveryTimeoutMs, false);

    const bool ok = c.Chain().LastUpdateSucceeded();
    const int code = ok ? 0 : c.Chain().LastUpdateError();
    if (o.json)
        return result(ok, c.Chain().FinalUpdateMessage(), code);
    Out(c.Chain().FinalUpdateMessage());
    // What the module under update holds now, named by its serial number
    // and port (another module connected since is not it).
    if (c.IsConnected() && !s.locator.IsDiscovering() && c.Chain().ModuleUnderUpdateIsBack()) {
        const QString who = c.Chain().UpdateSerialNumber().isEmpty() ? Text::tr("The module")
                                                                     : c.Chain().UpdateSerialNumber();
        Err(Text::tr("%1 on port %2: installed release now %3.")
                .arg(who)
                .arg(c.ConnectedPort())
                .arg(c.Chain().ReleaseTexts().installed));
    }
    if (!ok)
        Err(AfterFailure(s, c.Chain().UpdateSerialNumber()));
    return ok ? kExitOk : kExitFailure;
}

int CmdDiff(Session& s)
{
    const CliOptions& o = s.options;
    const int files = o.defaults ? 0 : 1;
    if (const int u = NeedArgs(o, files, o.defaults ? 0 : 2, "diff FILE | diff FILE1 FILE2 | diff --defaults"))
        return u;
    // Two files need no module, so this comes before the connection and works with nothing
    // attached.
    if (o.args.size() == 2)
        return CliDiff::Show(SettingsDiff::FileAgainstFile(o.args[0], o.args[1]), o.args[0], o.args[1], o.json);
    // diff ends with kExitUsage when no usable module answers, where the other commands give
    // kExitFailure, so its exit codes have to be read on their own.
    if (!s.Connect())
        return kExitUsage;
    CConfigBlockIF* block = s.session.Settings().ConfigBlock();
    if (!block)
        return CliDiff::Fail(QStringLiteral("The connected module has no settings (module type %1).")
                                 .arg(s.engine().Module().mTypeId), o.json);
    // The block can exist although the settings were not read, and comparing it would then show
    // differences that are not the module's.
    if (!s.session.Settings().SettingsReadable())
        return CliDiff::Fail(QStringLiteral("The module's settings could not be read (%1); nothing to compare.")
                                 .arg(s.session.Settings().SettingsUnreadableCause()), o.json);
    const QString module = QStringLiteral("module %1").arg(s.engine().Module().mSerialNumber);
    if (o.defaults)
        return CliDiff::Show(SettingsDiff::ModuleAgainstDefaults(*block), module, QStringLiteral("factory settings"), o.json);
    return CliDiff::Show(SettingsDiff::ModuleAgainstFile(*block, o.args[0]), module, o.args[0], o.json);
}

int CmdReport(Session& s)
{
    // A finished pass is enough: no module has to be connected, so the report is also started when
    // none was found.
    if (!s.Discover())
        return kExitFailure;
    return CliReport::Run(s.locator, s.options);
}

}

int RunCliCommand(const CliOptions& options)
{
    using Handler = int (*)(Session&);
    // A new command needs its handler entered here; one that runs without a Session, like fleet
    // and history, is tested before the loop.
    static const struct { const char* name; Handler run; } commands[] = {
        {"list", CmdList}, {"info", CmdInfo}, {"doctor", CmdDoctor}, {"update", CmdUpdate}, {"get", CmdGet}, {"set", CmdSet}, {"save", CmdSave}, {"load", CmdLoad},
        {"revert", CmdRevert}, {"regs", CmdRegs}, {"poke", CmdPoke}, {"identity", CmdIdentity},
        {"report", CmdReport}, {"diff", CmdDiff},
    };
    // fleet and history get the options alone: no Session is made for them here, and so the
    // recording further down does not apply to them.
    if (options.command == QLatin1String("fleet"))
        return CliFleet::Run(options);
    if (options.command == QLatin1String("history"))
        return CliHistory::Run(options);
    for (const auto& c : commands) {
        if (options.command == QLatin1String(c.name)) {
            // Constructed after the name has matched, and destroyed after the recording is
            // written, because the recording is taken from its module session.
            Session session(options);
            const int code = c.run(session);
            // The recording is written after a failed command too. If writing fails, a success
            // turns into kExitFailure, but a failure code that the command already gave is kept,
            // as it says more.
            if (!options.record.isEmpty() && !CliReport::WriteRecording(session.session, options.record))
                return code == kExitOk ? kExitFailure : code;
            return code;
        }
    }
    Err(Text::tr("Unknown command \"%1\". See calyx-cli --help.").arg(options.command));
    return kExitUsage;
}
