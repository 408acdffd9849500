/*
 * Runs one command over the modules of a whole fleet: list, update, apply or revert, while check
 * and enforce are passed on to CliFleetManifest. Arguments and files are tested first, then
 * SiteFleet discovers the modules and one FleetRow is kept for each at the same index as its
 * session. Updates run side by side, with signals and a timer writing into the rows; settings go
 * to one module after another. Display turns the changes of the rows into JSON, plain lines or a
 * redrawn block. For update, apply and revert the exit code comes from the finished rows.
 */
#include "cli/CliFleet.h"

#include "app/ModuleSettings.h"
#include "app/DeviceSettingsFile.h"
#include "app/FleetText.h"
#include "app/LiveVideoCheck.h"
#include "app/FleetManifest.h"
#include "app/SiteFleet.h"
#include "cli/CliRecoveryAdvice.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/SupportReport.h"
#include "catalog/CatalogNames.h"
#include "cli/CliCommands.h"
#include "cli/CliDoctor.h"
#include "cli/CliFleetHosts.h"
#include "cli/CliFleetManifest.h"
#include "cli/CliInteraction.h"
#include "cli/CliOutput.h"
#include "cli/CliSignals.h"
#include "cli/CliStop.h"
#include "config/LiveVideo.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QCoreApplication>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    // Gives this plain struct a static tr() with the context CliFleet, so that code outside any
    // QObject can translate. Translations are looked up by that context, so renaming it loses
    // them.
    Q_DECLARE_TR_FUNCTIONS(CliFleet)
};

}

namespace CliFleet
{
namespace
{

using CliInteraction::WaitUntil;
using CliOutput::Err;
using CliOutput::Out;

// Two minutes, in milliseconds, for the discovery of the whole fleet together, not for one module.
constexpr int kAssembleTimeoutMs = 120000;
// Full scale of an update's progress value. The percentage is value * 100 / 1000 in whole numbers,
// so 257 shows as 25.
constexpr int kProgressMaximum = 1000;

// Asks stderr, not stdout, because the redrawn block is written there. Redraw calls it for every
// drawing, so a resized window is followed at the next one.
int TerminalWidth()
{
    winsize size{};
    // A terminal may answer with zero columns; that counts as no answer, like a failed call, and
    // gives 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Where the fleet's progress goes: JSON Lines on stdout, a block of lines
// redrawn in place on a terminal, or plain lines.
class Display
{
public:
    // JSON wins over a terminal: with json set, mTerminal is false even when stderr is one, so
    // Redraw stays silent.
    explicit Display(bool json)
        : mJson(json)
        , mTerminal(!json && ::isatty(STDERR_FILENO) != 0)
    {
    }

    bool Json() const { return mJson; }

    // Prints nothing on a terminal. There the caller has to put the text in the row's stage and
    // call Redraw, or it is not shown.
    void Message(const FleetRow& row, const QString& kind, const QString& text)
    {
        if (mJson)
            CliOutput::JsonLine(FleetText::MessageEvent(row, kind, text));
        else if (!mTerminal)
            Err(FleetText::PlainEventLine(row, text));
    }

    // Plain output gets a line when the percentage enters a higher ten: 19 to 21 prints because 2
    // > 1, 21 to 29 does not. After a fall from 90 to 5 the next line comes at 10 or above. JSON
    // gets every call.
    void Progress(const FleetRow& row, int previousPercent)
    {
        if (mJson)
            CliOutput::JsonLine(FleetText::ProgressEvent(row));
        else if (!mTerminal && row.percent / 10 > previousPercent / 10)
            Err(FleetText::PlainEventLine(row, QStringLiteral("%1 %").arg(row.percent)));
    }

    // The event is built from the row alone, so result, message and code must be in it before the
    // call, as Finish does.
    void Result(const FleetRow& row)
    {
        if (mJson)
            CliOutput::JsonLine(FleetText::ResultEvent(row));
        else if (!mTerminal)
            Err(FleetText::PlainEventLine(row, FleetText::ResultWord(row.result)
                                                   + (row.message.isEmpty() ? QString() : QStringLiteral(": ") + row.message)));
    }

    // A note about a module on stopping: a status event, a plain line, or on
    // a terminal the module's line (the caller puts it in the row's stage).
    void Note(const FleetRow& row, const QString& text)
    {
        if (mJson)
            CliOutput::JsonLine(FleetText::MessageEvent(row, QStringLiteral("status"), text));
        else if (!mTerminal)
            Err(FleetText::PlainEventLine(row, text));
    }

    // The last words about a module before the program ends at once: below
    // the redrawn block on a terminal.
    void Final(const FleetRow& row, const QString& text)
    {
        if (mJson)
            CliOutput::JsonLine(FleetText::MessageEvent(row, QStringLiteral("status"), text));
        else
            Err(FleetText::PlainEventLine(row, text));
    }

    // Leaves the redrawn block: what follows is written below it.
    void Break() { mLinesDrawn = 0; }

    // The block of module lines, redrawn in place (terminal only).
    void Redraw(const QList<FleetRow>& rows)
    {
        if (!mTerminal)
            return;
        // The height of the last block goes in and that of the new one comes back through the
        // pointer, ready for the next call. Zero, as at the start, stands for no block on the
        // screen.
        const QString block = FleetText::RedrawBlock(rows, TerminalWidth(), mLinesDrawn, &mLinesDrawn);
        std::fputs(block.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }

    // The summary table (stdout) or event, and the reasons of the failures.
    void Summary(const QList<FleetRow>& rows, double seconds)
    {
        if (mJson) {
            CliOutput::JsonLine(FleetText::SummaryEvent(rows, seconds));
            return;
        }
        // Draws the final rows once more, then puts the table on stdout, where it can be
        // redirected apart from the progress. chopped(1) takes off the last character and needs a
        // text that is not empty.
        Redraw(rows);
        Out(FleetText::SummaryTable(rows).chopped(1));
    }

private:
    bool mJson;
    bool mTerminal;
    int mLinesDrawn = 0;
};

QString ModelName(ModuleSession& session)
{
    // A module in safe boot tells no type: it is the type it is recovered as.
    const int recovered = session.Release().RecoveryModuleType();
    // The module's own type wins when it has one. Type 0 with recovery type 7 gives the name of 7,
    // type 5 gives the name of 5 whatever the recovery type is, and 0 without a recovery type
    // gives the name of 0.
    const int type = static_cast<int>(session.Engine().Module().mTypeId);
    return CatalogNames::ModuleTypeName(type == 0 && recovered > 0 ? recovered : type);
}

// The module was identified to the end (its settings may still be unreadable).
bool Identified(ModuleSession& session)
{
    // A connection alone is not enough: after another result code, update, apply and revert fail
    // the module without sending it anything.
    const int r = session.LastConnectResult();
    return session.IsConnected() && (r == EngineStatus::kOk || r == EngineStatus::kDataConfigDisabled);
}

// One object carries one command: Run calls Assemble once and then List, Update or Settings, which
// rely on the rows it filled. Nothing empties the rows, so a second Run on the same object would
// add to them.
class FleetCommand
{
public:
    explicit FleetCommand(const CliOptions& options)
        : o(options)
        , fleet(options.base)
        , display(options.json)
    {
    }

    // Goes from cheap to costly: arguments, manifest, ports, terminal and settings file are tested
    // before Assemble, so a mistake there ends the run before a discovery that may take two
    // minutes.
    int Run()
    {
        const QString sub = o.args.value(0);
        const QStringList rest = o.args.mid(1);
        // check and enforce do not count as known here, because CliFleet::Run has sent them
        // elsewhere before.
        const bool known = sub == QLatin1String("list") || sub == QLatin1String("update")
            || sub == QLatin1String("revert") || sub == QLatin1String("apply");
        if (!known || (sub == QLatin1String("apply") ? rest.size() != 1 : !rest.isEmpty())) {
            Err(Text::tr("usage: calyx-cli fleet [--manifest MANIFEST] list | update [--serial SN ...] [--force] [--yes] "
                         "[--allow-older] | apply FILE [--serial SN ...] | revert [--serial SN ...] | check MANIFEST [--json] | "
                         "enforce MANIFEST [--yes] [--allow-older] [--skip-live]"));
            return kExitUsage;
        }
        if (!o.record.isEmpty()) {
            Err(Text::tr("--record writes one module's exchanges; it does not go with fleet."));
            return kExitUsage;
        }
        // The manifest's [host ...] sections: their ports beside this machine's.
        FleetManifest manifest;
        if (!o.manifest.isEmpty()) {
            QString error;
            if (!manifest.Load(o.manifest, &error)) {
                Err(error);
                return kExitUsage;
            }
        }
        if (!CliFleetHosts::Add(fleet, o, o.manifest.isEmpty() ? nullptr : &manifest))
            return kExitUsage;
        // Of the commands here only update asks; apply and revert start without a question. The
        // manufacturing run mode and --yes both turn it off.
        const bool ask = sub == QLatin1String("update") && !IsManufacturingRunMode() && !o.yes;
        if (ask && !::isatty(STDIN_FILENO)) {
            Err(Text::tr("fleet update asks for confirmation on a terminal; use --yes to go ahead without asking."));
            return kExitUsage;
        }
        // The groups of settings the file holds, read now so that a bad file fails before
        // discovery. For revert the list stays empty and Settings does not look at it.
        QStringList groups;
        if (sub == QLatin1String("apply")) {
            DeviceSettingsFile::Result r;
            groups = DeviceSettingsFile::Groups(rest.first(), &r);
            if (!r.ok) {
                Err(r.message);
                return kExitFailure;
            }
        }
        if (!Assemble())
            return kExitFailure;
        int code = kExitOk;
        if (sub == QLatin1String("list"))
            code = List();
        else if (sub == QLatin1String("update"))
            code = Update(ask);
        else
            code = Settings(sub == QLatin1String("apply") ? rest.first() : QString(), groups);
        // A host of the manifest whose modules were not reached: not done.
        return code == kExitOk && !hostsWithoutModules.isEmpty() ? kExitFailure : code;
    }

private:
    // One discovery pass and a session per module; a row per module (and
    // per serial number asked for and not found).
    bool Assemble()
    {
        fleet.Assemble(o.serials);
        // The wait also ends without success when the user interrupts, so CliInterrupted() tells
        // that case from the time limit.
        if (!WaitUntil([&] { return fleet.IsAssembled(); }, kAssembleTimeoutMs)) {
            Err(CliInterrupted() ? Text::tr("Interrupted.") : Text::tr("Discovery did not finish."));
            return false;
        }
        // The first fleet.Size() rows match the sessions index for index; the other methods rely
        // on rows[i] and fleet.Session(i) being the same module.
        for (int i = 0; i < fleet.Size(); ++i) {
            ModuleSession& s = fleet.Session(i);
            FleetRow row;
            row.serial = fleet.Serial(i);
            row.host = fleet.Host(i);
            row.port = fleet.Port(i);
            row.model = ModelName(s);
            const UpdateTexts texts = s.Chain().ReleaseTexts();
            row.from = texts.installed;
            row.to = texts.desired;
            rows << row;
        }
        // These rows go after those of the modules and have no session, so an index of
        // fleet.Size() or more must not reach fleet.Session(). They are failed from the start and
        // appear so in the summary.
        for (const QString& serial : fleet.MissingSerials()) {
            FleetRow row;
            row.serial = serial;
            row.result = FleetRow::Result::Failed;
            row.message = Text::tr("No module with serial number %1 found.").arg(serial);
            rows << row;
        }
        // Without a single module the command ends here and names the ports that could not be
        // opened. JSON output still gets its summary event, holding the serial numbers not found,
        // if there are some.
        if (fleet.Size() == 0) {
            Err(fleet.MissingSerials().isEmpty() ? Text::tr("No Orvex converter modules found.")
                                                 : Text::tr("None of the modules asked for was found."));
            CliDoctor::PrintFailures(fleet.PortFailures(), PortDoctor::UserIdentity::Current());
            if (o.json)
                display.Summary(rows, 0);
            return false;
        }
        hostsWithoutModules = CliFleetHosts::ReportHostsWithoutModules(fleet);
        return true;
    }

    // Answers from the sessions as discovery left them. The code it returns depends on serial
    // numbers not found; a module that was not identified or needs recovery is told but does not
    // make it fail.
    int List()
    {
        if (o.json) {
            // One array for the whole list, not events as in the other commands. A module without
            // "host" is on this machine's ports, and "recoveryReason" appears together with a need
            // for recovery.
            QJsonArray list;
            for (int i = 0; i < fleet.Size(); ++i) {
                ModuleSession& s = fleet.Session(i);
                QJsonObject m = SupportReport::ModuleJson(s);
                m[QStringLiteral("status")] = s.LastStatusMessage();
                m[QStringLiteral("code")] = s.LastConnectResult();
                m[QStringLiteral("port")] = fleet.Port(i);
                if (!fleet.Host(i).isEmpty())
                    m[QStringLiteral("host")] = fleet.Host(i);
                const RecoveryNeed need = s.Release().Need();
                m[QStringLiteral("needsRecovery")] = need.Needed();
                if (need.Needed())
                    m[QStringLiteral("recoveryReason")] = need.Reason();
                list.append(m);
            }
            CliOutput::Json(list);
        } else {
            // Cuts off the rows of serial numbers not found, which are told on stderr below.
            Out(FleetText::ListTable(rows.mid(0, fleet.Size())).chopped(1));
            for (int i = 0; i < fleet.Size(); ++i) {
                // At most one note per module: its status text if it was not identified, otherwise
                // the recovery advice if it needs one.
                if (!Identified(fleet.Session(i)))
                    Err(QStringLiteral("%1: %2").arg(fleet.Serial(i), fleet.Session(i).LastStatusMessage()));
                else if (const RecoveryNeed need = fleet.Session(i).Release().Need(); need.Needed())
                    Err(RecoveryAdviceText(fleet.Session(i), need));
            }
        }
        for (const QString& serial : fleet.MissingSerials())
            Err(Text::tr("No module with serial number %1 found.").arg(serial));
        return fleet.MissingSerials().isEmpty() ? kExitOk : kExitFailure;
    }

    // Marks a row finished and reports it.
    void Finish(int index, FleetRow::Result result, const QString& message, int code)
    {
        FleetRow& row = rows[index];
        row.result = result;
        row.message = message;
        row.code = code;
        // A module may have come back on another port, so the port is read again. Rows without a
        // session keep what they have.
        if (index < fleet.Size())
            row.port = fleet.Port(index);
        // Update and Settings size started before the first call. A timer that was not started is
        // invalid and gives 0.0 seconds, while 2500 ms give 2.5.
        row.seconds = started[index].isValid() ? started[index].elapsed() / 1000.0 : 0.0;
        display.Result(row);
    }

    // Any result but Pending and Running counts as finished. The message handlers and the progress
    // timer test this first, so a late message does not change a row that has been reported.
    bool Finished(int index) const
    {
        const FleetRow::Result r = rows[index].result;
        return r != FleetRow::Result::Pending && r != FleetRow::Result::Running;
    }

    // Plans, asks, starts the chains, waits and sums up. toRun holds row indexes; a row settled
    // while planning is not in it. With toRun empty the wait condition is true at once, as all_of
    // is for an empty range, and the summary follows.
    int Update(bool ask)
    {
        started.resize(rows.size());
        QElapsedTimer total;
        total.start();
        // What each module needs, before anything is asked or sent.
        QList<int> toRun;
        // Copies of the rows in toRun, item for item, for the question; the two lists must be cut
        // together.
        QList<FleetRow> planned;
        int minutes = 0;
        for (int i = 0; i < fleet.Size(); ++i) {
            ModuleSession& s = fleet.Session(i);
            if (!Identified(s)) {
                Finish(i, FleetRow::Result::Failed, s.LastStatusMessage(), s.LastConnectResult());
                continue;
            }
            if (!s.Release().Current()) {
                Finish(i, FleetRow::Result::Failed,
                       Text::tr("No release of this module type fits the module."),
                       EngineStatus::kNoReleaseSelected);
                continue;
            }
            int pending = 0;
            s.Release().CountPendingUpdates(&pending);
            // Equal release texts are not enough, as single items may still be pending. 1.2 to 1.2
            // with nothing pending is up to date, with 2 pending it is updated, and --force runs
            // it either way.
            if (pending == 0 && rows[i].from == rows[i].to && !o.force) {
                Finish(i, FleetRow::Result::Succeeded, Text::tr("Up to date."), 0);
                continue;
            }
            // An older release goes only to a module the user says so for:
            // on the question, which names it, or with --allow-older.
            QString older;
            if (s.Release().IsDowngrade(&older) && !o.allowOlder) {
                if (!ask) {
                    Finish(i, FleetRow::Result::Failed, CliInteraction::OlderReleaseRefusal(older),
                           EngineStatus::kNoReleaseSelected);
                    continue;
                }
                // Must be set before the row is copied into planned, because the question is built
                // from the copy.
                rows[i].olderNote = older;
            }
            toRun << i;
            planned << rows[i];
            // The longest module sets the time, since the updates run side by side: 4, 9 and 6
            // minutes give 9, not 19.
            minutes = std::max(minutes, s.Release().UpdateMinutes());
        }
        // Modules whose video the reboot would cut: named in the question,
        // or left for a later run with --skip-live.
        QStringList live;
        // Runs backwards so that removeAt(n) shifts just the entries already looked at. prepend
        // then puts live back in the order of the fleet.
        for (int n = toRun.size() - 1; n >= 0; --n) {
            const int i = toRun[n];
            QString error;
            const QStringList inputs = LiveVideoCheck::LiveInputs(fleet.Session(i), &error);
            if (!error.isEmpty())
                Err(QStringLiteral("%1: %2; it is not known whether it carries live video.").arg(rows[i].serial, error));
            if (inputs.isEmpty())
                continue;
            if (o.skipLive) {
                Finish(i, FleetRow::Result::Skipped, FleetText::LiveVideoSkipped(inputs), 0);
                toRun.removeAt(n);
                planned.removeAt(n);
            } else {
                live.prepend(LiveVideo::ModuleText(rows[i].serial, inputs));
            }
        }
        // When nobody is asked, this warning stands in for the question, which would name the same
        // modules.
        if (!live.isEmpty() && !ask && !o.json)
            Err(FleetText::LiveVideoWarning(live));
        if (!toRun.isEmpty() && ask
            && !CliInteraction::AskOnTerminal(FleetText::ConfirmationQuestion(planned, minutes, live))) {
            // One answer counts for the whole plan. Rows settled earlier keep their result.
            for (const int i : toRun)
                Finish(i, FleetRow::Result::Cancelled, Text::tr("Update cancelled."), 0);
            toRun.clear();
        }

        // Every connection below has this guard as its context, so none of
        // them outlives the command.
        QObject guard;
        // The last progress value by row, not by position in toRun: with toRun {0, 2} the entries
        // 0 and 2 are used.
        std::vector<int> values(static_cast<size_t>(rows.size()), 0);
        // All connections are made before the first chain starts, so that a signal sent from
        // inside StartFirmwareUpdate is not lost.
        for (const int i : toRun) {
            ModuleSession& s = fleet.Session(i);
            QObject::connect(&s.Chain(), &UpdateChain::PostUpdateProgressMessage, &guard, [this, i](const QString& text, int) {
                if (text.isEmpty() || Finished(i))
                    return;
                // Besides being shown, the stage later tells CliStop::InApplicationStage where the
                // module stands when the user interrupts.
                rows[i].stage = text;
                rows[i].port = fleet.Port(i);
                display.Message(rows[i], QStringLiteral("progress"), text);
                display.Redraw(rows);
            });
            QObject::connect(&s, &ModuleSession::PostAppStatusMessage, &guard, [this, i](const QString& text) {
                if (Finished(i))
                    return;
                rows[i].port = fleet.Port(i);
                display.Message(rows[i], QStringLiteral("status"), text);
            });
            // The row keeps its old percentage until the timer next finds a changed value.
            QObject::connect(&s.Chain(), &UpdateChain::ProgressReset, &guard, [&values, i](int) { values[static_cast<size_t>(i)] = 0; });
            QObject::connect(&s.Chain(), &UpdateChain::UpdateChainFinished, &guard,
                             [this, i, &s](bool succeeded, const QString& message) {
                                 const int code = succeeded ? 0 : s.Chain().LastUpdateError();
                                 FleetRow::Result result = FleetRow::Result::Succeeded;
                                 QString text = message;
                                 if (!succeeded) {
                                     // The error code tells a cancelled chain from a failed one.
                                     result = code == EngineStatus::kUpdateCancelled ? FleetRow::Result::Cancelled
                                                                                    : FleetRow::Result::Failed;
                                     text = QStringLiteral("%1 (%2)").arg(message, FailureText(code));
                                 }
                                 // Set before Finish, which reports the row as it then stands. A
                                 // failed update keeps the percentage it reached.
                                 rows[i].percent = succeeded ? 100 : rows[i].percent;
                                 Finish(i, result, text, code);
                                 display.Redraw(rows);
                             });
        }
        for (const int i : toRun) {
            ModuleSession& s = fleet.Session(i);
            // Many modules on one port server come back one pass after
            // another: a site may give them longer.
            if (o.reconnectWaitSeconds > 0)
                s.Chain().SetReconnectWait(o.reconnectWaitSeconds, 1000);
            // Started before the chain, because the chain may end inside the call and Finish reads
            // the timer.
            started[i].start();
            rows[i].result = FleetRow::Result::Running;
            s.Chain().SetSendEverything(o.force);
            s.Chain().SetWithoutRecoveryRecord(o.noRecoveryRecord);
            // The callback agrees to whatever text it gets, as the one question for the whole
            // fleet has been put before.
            s.Chain().StartFirmwareUpdate(rows[i].from, rows[i].to, [](const QString&) { return true; });
            // A chain not under way right after the call did not start. Its row is settled here,
            // or the wait below would hold on for it until the time limit.
            if (!s.Chain().UpdateInProgress())
                Finish(i, FleetRow::Result::Failed,
                       QStringLiteral("%1 (%2)").arg(s.LastStatusMessage(), FailureText(s.Chain().LastUpdateError())),
                       s.Chain().LastUpdateError());
        }
        display.Redraw(rows);

        QTimer progressTimer;
        // Asks each running chain for its next progress value twice a second. The block is redrawn
        // once per tick, however many rows moved.
        QObject::connect(&progressTimer, &QTimer::timeout, &guard, [&] {
            bool changed = false;
            for (const int i : toRun) {
                if (Finished(i))
                    continue;
                int& value = values[static_cast<size_t>(i)];
                const int next = fleet.Session(i).Chain().UpdateTimerTarget(value, kProgressMaximum);
                rows[i].port = fleet.Port(i);
                if (next == value)
                    continue;
                // Kept before the row changes, since Progress compares the old percentage with the
                // new one.
                const int before = rows[i].percent;
                value = next;
                rows[i].percent = value * 100 / kProgressMaximum;
                display.Progress(rows[i], before);
                changed = true;
            }
            if (changed)
                display.Redraw(rows);
        });
        progressTimer.start(500);

        const auto allFinished = [&] {
            return std::all_of(toRun.begin(), toRun.end(), [&](int i) { return Finished(i); });
        };
        HandleSecondInterrupt(true);
        // One hour for the whole fleet. Running out of time without a signal passes this block by,
        // and rows still open are failed with kTimeout below.
        if (!WaitUntil(allFinished, 60 * 60 * 1000) && CliInterrupted()) {
            // SIGINT/SIGTERM: every chain stops at its next item and ends
            // with its clean-up, which reports it as cancelled. A module in
            // its application transfer gets the rest of it and its reboot
            // first, so that it is not left without an application.
            if (!o.json)
                Err(Text::tr("Interrupted - cancelling every update..."));
            for (const int i : toRun) {
                if (Finished(i))
                    continue;
                // Read before the stage is overwritten with the stopping text, and kept in
                // stopStages, because the last words after a second signal depend on it.
                const bool inApplication = CliStop::InApplicationStage(rows[i].stage);
                rows[i].stage = inApplication
                    ? CliStop::StoppingAfterApplication(CliStop::ApplicationSecondsLeft(fleet.Session(i)))
                    : CliStop::Cancelling();
                display.Note(rows[i], rows[i].stage);
                stopStages[i] = inApplication;
            }
            display.Redraw(rows);
            fleet.CancelAll();
            // CliInterrupted() is already true here, so the second signal is told by the count.
            // The ten minutes leave room for an application transfer that is being completed.
            WaitUntil([&] { return allFinished() || CliInterruptCount() >= 2; }, 10 * 60 * 1000, false);
            if (!allFinished()) {
                // A second signal: what each module still under way holds now.
                display.Break();
                for (const int i : toRun)
                    if (!Finished(i))
                        display.Final(rows[i], CliStop::StoppedAtOnce(stopStages.value(i)));
                // _Exit neither runs destructors nor has to flush the streams, so what was printed
                // must be flushed by hand.
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(kExitFailure);
            }
        }
        progressTimer.stop();
        for (const int i : toRun)
            if (!Finished(i))
                Finish(i, FleetRow::Result::Failed, Text::tr("The update did not finish."), EngineStatus::kTimeout);
        display.Summary(rows, total.elapsed() / 1000.0);
        return FleetText::ExitCode(rows);
    }

    // apply (file given) or revert (file empty), one module after the other.
    int Settings(const QString& file, const QStringList& groups)
    {
        // Each session call below returns with its result, so an interrupt takes effect between
        // two modules, not within one. Those after it are listed as cancelled.
        started.resize(rows.size());
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < fleet.Size(); ++i) {
            if (CliInterrupted()) {
                Finish(i, FleetRow::Result::Cancelled, Text::tr("Interrupted."), 0);
                continue;
            }
            ModuleSession& s = fleet.Session(i);
            started[i].start();
            if (!Identified(s)) {
                Finish(i, FleetRow::Result::Failed, s.LastStatusMessage(), s.LastConnectResult());
                continue;
            }
            const QString group = DeviceSettingsFile::GroupName(static_cast<int>(s.Engine().Module().mTypeId));
            // Concerns apply alone. A module whose type has no group, or whose group the file
            // lacks, is skipped and not failed, so one file can be given to a mixed fleet.
            if (!file.isEmpty() && (group.isEmpty() || !groups.contains(group))) {
                Finish(i, FleetRow::Result::Skipped,
                       Text::tr("%1 holds no settings for a %2 module.").arg(file, rows[i].model), 0);
                continue;
            }
            const ModuleSettings::Result r = file.isEmpty() ? s.Settings().RevertSettings() : s.Settings().OpenSettingsFile(file);
            if (!r.ok)
                Finish(i, FleetRow::Result::Failed, r.message, EngineStatus::kFailure);
            else
                Finish(i, FleetRow::Result::Succeeded,
                       r.message.isEmpty() ? (file.isEmpty() ? Text::tr("Factory settings restored.")
                                                             : Text::tr("Settings written."))
                                           : r.message,
                       0);
        }
        display.Summary(rows, total.elapsed() / 1000.0);
        return FleetText::ExitCode(rows);
    }

    // A reference, so the options must outlive this object.
    const CliOptions& o;
    SiteFleet fleet;
    // Filled by Assemble; one entry is enough to turn a successful run into a failure.
    QStringList hostsWithoutModules;
    Display display;
    // Modules first, in the order of the sessions, then serial numbers not found. Its length stays
    // the same after Assemble, as the handlers keep plain indexes into it.
    QList<FleetRow> rows;
    QList<QElapsedTimer> started;
    // The modules that were in their application transfer when the first
    // signal came, by row.
    QHash<int, bool> stopStages;
};

}

int Run(const CliOptions& options)
{
    const QString sub = options.args.value(0);
    // Sorted out before a FleetCommand exists, because these two bring a SiteFleet of their own.
    if (sub == QLatin1String("check") || sub == QLatin1String("enforce"))
        return CliFleetManifest::Run(options);
    FleetCommand command(options);
    return command.Run();
}

}
