/*
 * Compares the modules of a fleet with a manifest and, for enforce, brings those that differ into
 * line. After discovery CheckAll makes one Member per module with its differences; check prints
 * them and ends there. Enforce picks the drifted ones, settles which are left out, asks once, runs
 * the release updates together and then writes settings module by module. A member's outcome
 * steers this: while it is empty the next step takes the member, and once it is set later steps
 * pass it by.
 */
#include "cli/CliFleetManifest.h"

#include "app/ModuleSettings.h"
#include "app/FleetManifest.h"
#include "app/FleetText.h"
#include "app/LiveVideoCheck.h"
#include "app/SiteFleet.h"
#include "app/ModuleHistory.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/ReleaseDirection.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "cli/CliCommands.h"
#include "cli/CliDoctor.h"
#include "cli/CliFleetHosts.h"
#include "cli/CliInteraction.h"
#include "cli/CliOutput.h"
#include "cli/CliSignals.h"
#include "config/LiveVideo.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <unistd.h>

namespace CliFleetManifest
{
namespace
{

using CliInteraction::WaitUntil;
using CliOutput::Err;
using CliOutput::Out;

// Two minutes, in milliseconds, for the discovery of the whole fleet.
constexpr int kAssembleTimeoutMs = 120000;
// Two minutes for all updated modules together to be identified again, counted from the end of the
// wait for the updates.
constexpr int kReconnectTimeoutMs = 120000;

// A path as the user gave it: relative to the current folder when inside it.
QString Shown(const QString& path)
{
    // In /home/a, the path /home/a/site/x becomes site/x, while /etc/x would become ../../etc/x
    // and is given back unchanged.
    const QString relative = QDir::current().relativeFilePath(path);
    return relative.startsWith(QLatin1String("..")) ? path : relative;
}

bool Identified(ModuleSession& s)
{
    // kDataConfigDisabled passes too, so a module whose settings cannot be read still counts as
    // back after its update.
    const int r = s.LastConnectResult();
    return s.IsConnected() && (r == EngineStatus::kOk || r == EngineStatus::kDataConfigDisabled);
}

// "3", or "rack3:3" on another host.
QString PortText(const ModuleDrift& d)
{
    // The row is a mere carrier for FleetText::PortText, so that ports read the same as in the
    // other fleet commands.
    FleetRow row;
    row.host = d.host;
    row.port = d.port;
    return FleetText::PortText(row);
}

QString PlainKey(const QString& key)
{
    return key.startsWith(QLatin1Char('_')) ? key.mid(1) : key;
}

// What one module of the fleet is and what enforce did to it.
struct Member
{
    // Used for fleet.Session() before and after an update. -1 is no valid index, so it must be set
    // first.
    int index = -1; // in the fleet
    // The differences CheckAll found before any change. They are not refreshed: question, history
    // and summary tell how the module was at the start, and ApplySettings makes checks of its own.
    ModuleDrift drift;
    // Doubles as the mark of an update under way: RunUpdates sets it to false when the chain ends,
    // which is what its wait looks at.
    bool update = false;    // enforce: its release is to change
    QStringList liveInputs; // inputs with video at the time of the question
    // Empty means not settled yet. "cancelled" occurs as well, and the summary counts it as
    // failed.
    QString outcome;        // enforce: "succeeded", "failed", "skipped", "unchanged"
    QString message;
};

// Serves one command. Assemble must come before CheckAll, and CheckAll before PrintCheck or
// Enforce, which read members and missing without testing whether they were filled.
class ManifestCommand
{
public:
    explicit ManifestCommand(const CliOptions& options)
        : o(options)
        , fleet(options.base)
    {
    }

    int Run()
    {
        const QString sub = o.args.value(0);
        // args holds the sub-command itself and the manifest, hence two.
        if (o.args.size() != 2) {
            Err(QStringLiteral("usage: calyx-cli fleet check MANIFEST [--json] | fleet enforce MANIFEST [--yes] [--skip-live]"));
            return kExitUsage;
        }
        QString error;
        if (!o.manifest.isEmpty()) {
            Err(QStringLiteral("--manifest goes with fleet list, update, apply and revert; check and enforce take the manifest as their argument."));
            return kExitUsage;
        }
        if (!manifest.Load(o.args[1], &error)) {
            Err(error);
            return kExitUsage;
        }
        if (!CliFleetHosts::Add(fleet, o, &manifest))
            return kExitUsage;
        if (!Assemble())
            return kExitFailure;
        CheckAll();
        // CliFleet::Run passes just check and enforce on to here, so what is not check is enforce.
        return sub == QLatin1String("check") ? PrintCheck() : Enforce();
    }

private:
    bool Assemble()
    {
        fleet.Assemble(o.serials);
        if (!WaitUntil([&] { return fleet.IsAssembled(); }, kAssembleTimeoutMs)) {
            Err(CliInterrupted() ? QStringLiteral("Interrupted.") : QStringLiteral("Discovery did not finish."));
            return false;
        }
        for (const QString& serial : fleet.MissingSerials())
            Err(QStringLiteral("No module with serial number %1 found.").arg(serial));
        // An empty fleet is no failure at this point: the run goes on, so that CheckAll can count
        // the manifest's serial numbers as missing and the exit code tells of them.
        if (fleet.Size() == 0)
            CliDoctor::PrintFailures(fleet.PortFailures(), PortDoctor::UserIdentity::Current());
        hostsWithoutModules = CliFleetHosts::ReportHostsWithoutModules(fleet);
        return true;
    }

    // Looks at the session as it is at the moment of the call and stores nothing in members.
    // ApplySettings relies on that to see the state after an update and again after a write.
    ModuleDrift CheckOne(int index)
    {
        ModuleSession& s = fleet.Session(index);
        const QString model = CatalogNames::ModuleTypeName(static_cast<int>(s.Engine().Module().mTypeId));
        ModuleDrift d = FleetCheck::Check(s, manifest.For(fleet.Serial(index), model));
        // Filled in from the fleet after Check, so they are there even when the check ended with
        // an error.
        d.serial = fleet.Serial(index);
        d.host = fleet.Host(index);
        d.port = fleet.Port(index);
        return d;
    }

    void CheckAll()
    {
        members.clear();
        for (int i = 0; i < fleet.Size(); ++i) {
            Member m;
            m.index = i;
            m.drift = CheckOne(i);
            members << m;
        }
        QStringList attached;
        for (int i = 0; i < fleet.Size(); ++i)
            attached << fleet.Serial(i);
        missing.clear();
        // Serial numbers left out with --serial are not missed: if the manifest names A and B and
        // --serial A was given, an absent B is not counted.
        for (const QString& serial : manifest.Serials())
            if (!attached.contains(serial) && (o.serials.isEmpty() || o.serials.contains(serial)))
                missing << serial;
    }

    // The order of the tests decides: an error hides the rest, as a module that was not checked
    // cannot be called drifted, and a module the manifest does not name is told as such before
    // drift is looked at.
    static QString State(const ModuleDrift& d)
    {
        if (!d.error.isEmpty())
            return QStringLiteral("error");
        if (!d.desired.Named())
            return QStringLiteral("not-named");
        return d.Drifted() ? QStringLiteral("drifted") : QStringLiteral("matches");
    }

    static QString StateText(const ModuleDrift& d)
    {
        // Must know each word State can return; one added there and not here would read as
        // matching.
        const QString state = State(d);
        if (state == QLatin1String("error"))
            return QStringLiteral("not checked: %1").arg(d.error);
        if (state == QLatin1String("not-named"))
            return QStringLiteral("not named by the manifest");
        if (state == QLatin1String("drifted"))
            return QStringLiteral("drifted");
        return QStringLiteral("as the manifest says");
    }

    static QJsonObject SettingJson(const SettingsDiff::Row& r)
    {
        // Left is the module's side of the comparison, right the manifest's.
        return QJsonObject{{QStringLiteral("key"), r.key},
                           {QStringLiteral("module"), QJsonObject{{QStringLiteral("value"), r.left}, {QStringLiteral("text"), r.leftText}}},
                           {QStringLiteral("manifest"), QJsonObject{{QStringLiteral("value"), r.right}, {QStringLiteral("text"), r.rightText}}}};
    }

    int PrintCheck()
    {
        int drifted = 0, errors = 0, unnamed = 0;
        for (const Member& m : members) {
            const QString state = State(m.drift);
            // A comparison counts as 0 or 1, so these lines add one for a module in that state.
            drifted += state == QLatin1String("drifted");
            errors += state == QLatin1String("error");
            unnamed += state == QLatin1String("not-named");
        }
        // The sum is taken before the comparison. One missing serial number alone, 0 + 0 + 1 + 0,
        // gives the failure code; modules the manifest does not name do not count against it.
        const int code = drifted + errors + missing.size() + hostsWithoutModules.size() > 0 ? kExitFailure : kExitOk;
        if (o.json) {
            QJsonArray list;
            for (const Member& m : members) {
                QJsonArray settings;
                for (const SettingsDiff::Row& r : m.drift.settings)
                    settings.append(SettingJson(r));
                QJsonObject module{{QStringLiteral("serial"), m.drift.serial},
                                   {QStringLiteral("model"), m.drift.model},
                                   {QStringLiteral("port"), m.drift.port},
                                   {QStringLiteral("state"), State(m.drift)},
                                   {QStringLiteral("sections"), QJsonArray::fromStringList(m.drift.desired.sections)},
                                   {QStringLiteral("installedRelease"), m.drift.installed},
                                   {QStringLiteral("wantedRelease"), m.drift.wanted},
                                   {QStringLiteral("releaseDrift"), m.drift.releaseDrift},
                                   {QStringLiteral("settingsFile"), m.drift.desired.settings},
                                   {QStringLiteral("settings"), settings},
                                   {QStringLiteral("notes"), QJsonArray::fromStringList(m.drift.notes)},
                                   {QStringLiteral("error"), m.drift.error}};
                if (!m.drift.host.isEmpty())
                    module[QStringLiteral("host")] = m.drift.host;
                list.append(module);
            }
            // "ok" repeats the exit code for a reader that sees just the output. "missing" is a
            // list, while "drifted", "errors" and "notNamed" are counts.
            CliOutput::Json(QJsonObject{{QStringLiteral("manifest"), o.args[1]},
                                        {QStringLiteral("modules"), list},
                                        {QStringLiteral("missing"), QJsonArray::fromStringList(missing)},
                                        {QStringLiteral("drifted"), drifted},
                                        {QStringLiteral("errors"), errors},
                                        {QStringLiteral("notNamed"), unnamed},
                                        {QStringLiteral("hostsWithoutModules"), QJsonArray::fromStringList(hostsWithoutModules)},
                                        {QStringLiteral("ok"), code == kExitOk}});
            return code;
        }
        // The serial width covers the missing ones as well, so that their lines stay in the same
        // columns.
        int serialWidth = 0, modelWidth = 0;
        for (const Member& m : members) {
            serialWidth = std::max(serialWidth, static_cast<int>(m.drift.serial.size()));
            modelWidth = std::max(modelWidth, static_cast<int>(m.drift.model.size()));
        }
        for (const QString& serial : missing)
            serialWidth = std::max(serialWidth, static_cast<int>(serial.size()));
        for (const Member& m : members) {
            // A negative width makes arg() pad on the right: with -8, a serial number of 6
            // characters gets two spaces after it.
            Out(QStringLiteral("%1  %2  port %3  %4")
                    .arg(m.drift.serial, -serialWidth)
                    .arg(m.drift.model, -modelWidth)
                    .arg(PortText(m.drift))
                    .arg(StateText(m.drift)));
            for (const QString& line : FleetCheck::DriftLines(m.drift))
                Out(QStringLiteral("    %1").arg(line));
            for (const QString& note : m.drift.notes)
                Err(QStringLiteral("%1: %2").arg(m.drift.serial, note));
        }
        for (const QString& serial : missing)
            Out(QStringLiteral("%1  missing: named by the manifest, not attached").arg(serial, -serialWidth));
        // Matching modules are what remains: of 10 with 2 drifted, 1 not named and 1 not checked,
        // 6 match. Missing ones are not among the 10, as members holds attached modules.
        Out(QStringLiteral("%1 module(s): %2 drifted, %3 as the manifest says, %4 not named, %5 not checked; %6 missing.")
                .arg(members.size())
                .arg(drifted)
                .arg(members.size() - drifted - unnamed - errors)
                .arg(unnamed)
                .arg(errors)
                .arg(missing.size()));
        return code;
    }

    // The question asked once before enforce changes anything.
    // "1.2 -> 1.1 (older than the module's)" when the member's update would
    // take it back to an older release; empty otherwise.
    QString OlderNote(const Member& m) const
    {
        // Without a change of release there is no direction, even if settings are to change.
        if (!m.drift.releaseDrift)
            return QString();
        // Compared as versions and not as texts, where 1.10 would sort before 1.9.
        const CVersion from = fleet.Session(m.index).Engine().Module().mRelease;
        const CVersion to = ParseVersion(m.drift.wanted);
        return ReleaseDirection::IsOlder(from, to) ? ReleaseDirection::OlderNote(from, to) : QString();
    }

    QString Question(const QList<Member*>& plan, const QStringList& live) const
    {
        // Enforce passes the list left after its exclusions, so the user agrees to what will
        // really run. An older release is noted in its module's own line.
        QString q = QStringLiteral("The manifest changes these modules:\n");
        for (const Member* m : plan)
            q += QStringLiteral("  %1 (%2, port %3): %4\n")
                     .arg(m->drift.serial, m->drift.model)
                     .arg(PortText(m->drift))
                     .arg(FleetCheck::DriftLines(m->drift).join(QStringLiteral("; "))
                          + (OlderNote(*m).isEmpty() ? QString() : QStringLiteral("; ") + OlderNote(*m)));
        if (!live.isEmpty())
            q += FleetText::LiveVideoWarning(live) + QLatin1Char('\n');
        q += QStringLiteral("Updates run first, all at once, then the settings; do not unplug the converters meanwhile.");
        return q;
    }

    void Record(const Member& m)
    {
        HistoryRecord r;
        r.serial = m.drift.serial;
        r.model = m.drift.model;
        // The port the module has now, which may differ from drift.port after an update.
        r.port = fleet.Port(m.index);
        r.action = QStringLiteral("enforce");
        r.from = m.drift.installed;
        r.to = m.drift.wanted;
        r.result = m.outcome;
        // Joins the manifest's name, the differences found at the start and what came of them.
        r.message = QStringLiteral("%1: %2; %3")
                        .arg(o.args[1], FleetCheck::DriftLines(m.drift).join(QStringLiteral("; ")), m.message);
        ModuleHistory::Append(r);
    }

    // The decisions that leave a member out are all taken before the question, and nothing is sent
    // before the answer.
    int Enforce()
    {
        // Points into members, so that outcomes written through plan or run reach the summary.
        // Nothing may be added to or removed from members while these pointers are in use.
        QList<Member*> plan;
        for (Member& m : members)
            if (m.drift.error.isEmpty() && m.drift.Drifted())
                plan << &m;
        int failed = 0;
        for (const Member& m : members)
            if (!m.drift.error.isEmpty()) {
                Err(QStringLiteral("%1: not checked: %2").arg(m.drift.serial, m.drift.error));
                // A module that could not be checked is not touched, but it makes the run fail.
                ++failed;
            }
        for (const QString& serial : missing)
            Err(QStringLiteral("%1: named by the manifest, not attached.").arg(serial));
        // Comes before the terminal test, so a fleet with nothing to change needs neither a
        // terminal nor --yes.
        if (plan.isEmpty()) {
            Out(QStringLiteral("Nothing to change: every module matches the manifest."));
            return failed + missing.size() + hostsWithoutModules.size() > 0 ? kExitFailure : kExitOk;
        }
        const bool ask = !IsManufacturingRunMode() && !o.yes;
        if (ask && !::isatty(STDIN_FILENO)) {
            Err(QStringLiteral("fleet enforce asks for confirmation on a terminal; use --yes to go ahead without asking."));
            return kExitUsage;
        }

        // Modules whose update would cut live video.
        QStringList live;
        for (Member* m : plan) {
            m->update = m->drift.releaseDrift;
            // A member that needs settings alone is not asked for live video, as no update will
            // interrupt it.
            if (!m->update)
                continue;
            QString error;
            m->liveInputs = LiveVideoCheck::LiveInputs(fleet.Session(m->index), &error);
            if (!error.isEmpty())
                Err(QStringLiteral("%1: %2; it is not known whether it carries live video.").arg(m->drift.serial, error));
            if (!m->liveInputs.isEmpty())
                live << LiveVideo::ModuleText(m->drift.serial, m->liveInputs);
        }
        if (o.skipLive) {
            // Leaves out the whole member, its settings too, because a set outcome keeps it out of
            // run. live is then cleared, so the question does not name it.
            for (Member* m : plan)
                if (!m->liveInputs.isEmpty()) {
                    m->outcome = QStringLiteral("skipped");
                    m->message = FleetText::LiveVideoSkipped(m->liveInputs);
                }
            live.clear();
        } else if (!live.isEmpty() && !ask) {
            Err(FleetText::LiveVideoWarning(live));
        }
        // An older release, as with update: named in the question, refused
        // with --yes alone.
        if (!ask && !o.allowOlder)
            for (Member* m : plan)
                if (m->outcome.isEmpty() && !OlderNote(*m).isEmpty()) {
                    // The test for an empty outcome keeps a member already skipped for live video
                    // from being turned into a failure.
                    m->outcome = QStringLiteral("failed");
                    m->message = CliInteraction::OlderReleaseRefusal(OlderNote(*m));
                }
        // What is left after the exclusions; plan keeps the others for the history and the
        // summary.
        QList<Member*> run;
        for (Member* m : plan)
            if (m->outcome.isEmpty())
                run << m;
        if (!run.isEmpty() && ask && !CliInteraction::AskOnTerminal(Question(run, live))) {
            for (Member* m : run) {
                m->outcome = QStringLiteral("cancelled");
                m->message = QStringLiteral("Enforce cancelled.");
            }
            run.clear();
        }
        // Updates go first, since ApplySettings compares anew and so sees the release the module
        // then runs.
        RunUpdates(run);
        ApplySettings(run);
        // Skipped, refused and cancelled members are recorded as well, not just the changed ones.
        for (Member* m : plan)
            Record(*m);
        return PrintEnforceSummary(plan, failed);
    }

    void RunUpdates(const QList<Member*>& run)
    {
        // Context of the connections: when the function returns they are cut, and a chain ending
        // later no longer writes to a member.
        QObject guard;
        // Takes in the chains that were under way after their start; the waits below look at no
        // others.
        QList<Member*> updating;
        for (Member* m : run) {
            if (!m->update)
                continue;
            ModuleSession& s = fleet.Session(m->index);
            // A release other than newest must be chosen in the session first. If that fails, the
            // member is settled before anything is sent.
            if (m->drift.desired.release != QLatin1String("newest") && !s.Release().Select(ParseVersion(m->drift.wanted))) {
                m->outcome = QStringLiteral("failed");
                m->message = QStringLiteral("Release %1 is not in the catalog.").arg(m->drift.wanted);
                continue;
            }
            // A success leaves outcome empty on purpose, so that ApplySettings still takes the
            // member. update goes to false either way, which ends the wait for it.
            QObject::connect(&s.Chain(), &UpdateChain::UpdateChainFinished, &guard, [m](bool succeeded, const QString& message) {
                if (!succeeded) {
                    m->outcome = QStringLiteral("failed");
                    m->message = message;
                }
                m->update = false;
            });
            if (o.reconnectWaitSeconds > 0)
                s.Chain().SetReconnectWait(o.reconnectWaitSeconds, 1000);
            Err(QStringLiteral("%1: updating release %2 -> %3").arg(m->drift.serial, m->drift.installed, m->drift.wanted));
            s.Chain().SetWithoutRecoveryRecord(o.noRecoveryRecord);
            // The callback agrees to whatever text it gets, because the user's consent was settled
            // for the whole plan.
            s.Chain().StartFirmwareUpdate(m->drift.installed, m->drift.wanted, [](const QString&) { return true; });
            if (!s.Chain().UpdateInProgress()) {
                m->outcome = QStringLiteral("failed");
                m->message = QStringLiteral("%1 (%2)").arg(s.LastStatusMessage(), FailureText(s.Chain().LastUpdateError()));
                m->update = false;
                continue;
            }
            updating << m;
        }
        const auto done = [&] {
            for (Member* m : updating)
                if (m->update)
                    return false;
            return true;
        };
        // Up to an hour for all updates together. After an interrupt the cancelled chains get ten
        // more minutes to wind down, and their ends still reach the members through the
        // connections.
        if (!WaitUntil(done, 60 * 60 * 1000) && CliInterrupted()) {
            Err(QStringLiteral("Interrupted - cancelling every update..."));
            fleet.CancelAll();
            WaitUntil(done, 10 * 60 * 1000, false);
        }
        // Each module comes back through the fleet's discovery.
        const auto back = [&] {
            for (Member* m : updating)
                if (m->outcome.isEmpty() && !Identified(fleet.Session(m->index)))
                    return false;
            return true;
        };
        WaitUntil(back, kReconnectTimeoutMs);
        // The same test once more after the wait: a module still not identified is failed here, so
        // that ApplySettings leaves it alone.
        for (Member* m : updating)
            if (m->outcome.isEmpty() && !Identified(fleet.Session(m->index))) {
                m->outcome = QStringLiteral("failed");
                m->message = QStringLiteral("The module did not come back after its update.");
            }
    }

    // Takes the members whose outcome is still empty: updated ones and those that differ in
    // settings alone. When it returns, no member of run is left unsettled.
    void ApplySettings(const QList<Member*>& run)
    {
        for (Member* m : run) {
            if (!m->outcome.isEmpty())
                continue;
            if (CliInterrupted()) {
                m->outcome = QStringLiteral("cancelled");
                m->message = QStringLiteral("Interrupted.");
                continue;
            }
            ModuleSession& s = fleet.Session(m->index);
            // Checked afresh, because the first comparison may no longer hold after an update.
            const ModuleDrift now = CheckOne(m->index);
            if (!now.error.isEmpty()) {
                m->outcome = QStringLiteral("failed");
                m->message = now.error;
                continue;
            }
            // The update may have been all that was needed; then nothing is written.
            if (!now.settings.empty()) {
                Err(QStringLiteral("%1: writing %2").arg(m->drift.serial, Shown(m->drift.desired.settings)));
                const ModuleSettings::Result r = s.Settings().OpenSettingsFile(m->drift.desired.settings);
                if (!r.ok) {
                    m->outcome = QStringLiteral("failed");
                    m->message = r.message;
                    continue;
                }
            }
            // Success rests on another look at the module and not on the answer to the write, so a
            // value that did not stay as written shows up as a failure.
            const ModuleDrift after = CheckOne(m->index);
            if (after.Drifted() || !after.error.isEmpty()) {
                m->outcome = QStringLiteral("failed");
                m->message = after.error.isEmpty()
                    ? QStringLiteral("Still differs: %1").arg(FleetCheck::DriftLines(after).join(QStringLiteral("; ")))
                    : after.error;
                continue;
            }
            m->outcome = QStringLiteral("succeeded");
            m->message = QStringLiteral("Matches the manifest.");
        }
    }

    int PrintEnforceSummary(const QList<Member*>& plan, int failed)
    {
        int succeeded = 0, skipped = 0;
        for (const Member* m : plan) {
            // A module on another host is named with its host and port.
            const QString where = m->drift.host.isEmpty() ? QString() : QStringLiteral("  ") + PortText(m->drift);
            Out(QStringLiteral("%1  %2%3  %4: %5").arg(m->drift.serial, m->drift.model, where, m->outcome, m->message));
            succeeded += m->outcome == QLatin1String("succeeded");
            skipped += m->outcome == QLatin1String("skipped");
        }
        // Whatever neither succeeded nor was skipped counts as failed, cancelled members included.
        // With 1 not checked and a plan of 5, of which 3 succeeded and 1 was skipped, this gives 1
        // + 5 - 3 - 1 = 2.
        failed += plan.size() - succeeded - skipped;
        int matching = 0;
        // Taken from the first check, so a module changed in this run is not counted as matching
        // too.
        for (const Member& m : members)
            matching += State(m.drift) == QLatin1String("matches");
        // Skipped modules still differ from the manifest: the run is not complete.
        Out(QStringLiteral("%1 module(s) changed, %2 skipped, %3 failed or not checked; %4 already as the manifest says.")
                .arg(succeeded)
                .arg(skipped)
                .arg(failed)
                .arg(matching));
        return failed + skipped + missing.size() + hostsWithoutModules.size() > 0 ? kExitFailure : kExitOk;
    }

    // A reference, so the options must outlive this object.
    const CliOptions& o;
    SiteFleet fleet;
    FleetManifest manifest;
    // Filled by Assemble and counted in the exit codes of both commands.
    QStringList hostsWithoutModules;
    QList<Member> members;
    QStringList missing;
};

}

int Run(const CliOptions& options)
{
    // The command lives for this call alone, and its fleet goes with it when the exit code is
    // returned.
    ManifestCommand command(options);
    return command.Run();
}

}
