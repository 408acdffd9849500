// calyx-sim: plays virtual modules on pseudo-terminals until stdin closes or
// "quit" arrives. See sim/ControlChannel.h for the commands read from stdin.

#include "ControlChannel.h"
#include "Replay.h"
#include "Simulator.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <mutex>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

using namespace calyxsim;

namespace
{

// Ends with the heading of the Kite-3D keys, so KeysHelp() has to be printed right after it. It is
// printed as plain text, never used as a format string, which is why %1 can stand in it unescaped.
const char* kUsage =
    "usage: calyx-sim [--ports PATTERN] --port N --model kite3g|kite3d|moth2|blank [module options] ...\n"
    "       calyx-sim [--ports PATTERN] --replay FILE [--port N] [--throttle] [--reboot-delay MS]\n"
    "\n"
    "  --replay FILE         play the module of a recorded timeline (calyx-cli --record FILE, or the\n"
    "                        timeline.json of a support report): requests that match the recording get\n"
    "                        the recorded replies (at the recorded times with --throttle); the first\n"
    "                        request that departs is reported (\"replay N request K departs ...\")\n"
    "                        and gets no answer. --port picks the port (default: that of the first exchange).\n"
    "  --ports PATTERN       port names, %1 = port number (default $CALYX_PORT_PATTERN or /dev/ttyACM%1)\n"
    "  --sysfs DIR           publish the USB identity of every plugged module in DIR, laid out as\n"
    "                        sysfs (default $CALYX_SYSFS, an absolute path; unset: none). Give calyx\n"
    "                        and calyx-cli the same CALYX_SYSFS to let them read it:\n"
    "                        DIR/class/tty/NAME/device -> DIR/devices/platform/calyx-sim/usb1/1-P/1-P:1.0\n"
    "                        and DIR/devices/platform/calyx-sim/usb1/1-P/{idVendor,idProduct,serial}\n"
    "                        (NAME: the pty's path below /dev with '/' as '!', e.g. pts!5; P: the port)\n"
    "                        while the module is plugged; vendor f055, product c41a (application)\n"
    "                        or c41b (safe-boot firmware)\n"
    "  --port N              play a module on port N (repeatable)\n"
    "  --model M             model of the module (repeatable, paired with the --port options in order)\n"
    "\n"
    "module options (apply to the module of the preceding --port; before the first --port they\n"
    "are defaults for every module):\n"
    "  --state FILE          keep the module's state in FILE (JSON)\n"
    "  --base DIR            installation folder whose types/*/assembly.xml identify received images\n"
    "  --chunk K             chunk size announced by begin replies (default 256)\n"
    "  --reboot-delay MS     time away after a reboot (default 1500)\n"
    "  --throttle            model the 38400 baud line in both directions\n"
    "  --serial SN, --name NAME, --board NUMBER   identity overrides\n"
    "  --usb-serial SN|none  USB serial string (default: the module's serial number)\n"
    "  --safeboot-usb-serial same|none   serial string of the safe-boot firmware: the\n"
    "                        application's (default) or none\n"
    "  --erase-busy N        busy replies while erasing before a firmware begin reply (default 4)\n"
    "  --end-busy N          busy replies before a firmware end-of-transfer reply (default 2)\n"
    "  --busy-interval MS    time between busy replies (default 100)\n"
    "  --protocol V          protocol version the module answers (default 1)\n"
    "  --input K=V[,K=V...]  simulated input signal (default: video present, 1080i59.94);\n"
    "                        kite3g keys: video=on|off format=NAME line=0..7 scan=p|i|psf rate=0..15\n"
    "                        color=ycbcr|rgb|xyz depth=10|12 level=a|b linkb=none|same|other audio=2|8;\n"
    "                        moth2 keys: video=on|off format=NAME line=0..7 rate=0..15 2k=on|off audio=2|8;\n"
    "                        kite3d keys: below\n"
    "  --dipswitch on|off    control switch of a Kite-3D module (default on)\n"
    "  --reappear-on N       come back from a reboot on port N, as soon as no other module\n"
    "                        holds it (two modules given each other's port swap ports)\n"
    "  --fail-fpga-chunk K[:S]  answer chunk K of every FPGA image with status S (hex, default\n"
    "                        fa; f9 and f8 are the other FPGA write errors) and drop the transfer\n"
    "\n"
    "Events are printed one per line (\"plugged 3 /dev/pts/5\", \"unplugged 3\", ...).\n"
    "Control commands on stdin: plug N, unplug N, reboot N (leave now, come back after the reboot\n"
    "delay on the reappearance port), erase N (no application: safe-boot firmware from the next\n"
    "power-up, e.g. erase 3 then reboot 3), reg N ADDR VALUE, fault N NAME [ARGS],\n"
    "clear N, protocol N V, counts N, input N K=V [K=V ...], dipswitch N on|off,\n"
    "reappear N PORT, quit. Faults: busy COUNT [CODE [K]], status S CODE [K], reject CODE [K],\n"
    "badlength CODE [K [DELTA]], silence [CODE [K]], unplug CHUNK [REPLUG_MS], shortread [MAX],\n"
    "fpgachunk CHUNK [S [K]], trickle DIV [CODE [K]] (N is the port the module is on now).\n"
    "\n"
    "Input keys of a Kite-3D (input 3 sdi2=off, --input format1=720p50,format2=720p50):\n";

// Held for a whole line: PrintLine is both the simulator's event handler and the printer of
// command results in main, and their lines must not mix.
std::mutex gPrintMutex;

// The flush matters when stdout is a pipe: the C library would otherwise hold the lines back in
// its buffer, and a program waiting for "plugged ..." would not see it in time.
void PrintLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(gPrintMutex);
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns the exit status for a bad command line, so that main can report and leave in one
// statement. Status 1 is kept for a well-formed command line whose recording, module or simulator
// start fails.
int Usage(const QString& error)
{
    std::fprintf(stderr, "calyx-sim: %s\n\n%s%s", error.toLocal8Bit().constData(), kUsage,
                 Kite3dStatusRegs::KeysHelp().toLocal8Bit().constData());
    return 2;
}

// Both bounds are inclusive. *out is written only on success, so a refused text leaves the
// previous value in place; text that is not a whole number is refused like one out of range.
bool ToInt(const QString& text, int min, int max, int* out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

}

// Works in stages: read the options into one ModuleOptions per --port, settle the sysfs folder and
// the recording, check that ports and models pair up, block the signals, start the simulator, then
// run commands from stdin until told to stop. Nothing is plugged before the whole command line has
// been accepted.
int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QString pattern;
    // Stays unset until --sysfs is seen, so that the option can take precedence over CALYX_SYSFS.
    std::optional<QString> sysfs; // --sysfs
    QString replayFile;
    // Collects the options given before the first --port. Each --port starts from a copy of it,
    // and later options go to the newest module, so "--chunk 64 --port 1 --port 2 --chunk 128"
    // gives port 1 chunks of 64 and port 2 chunks of 128.
    ModuleOptions defaults;
    std::vector<ModuleOptions> modules;
    // Kept apart from the modules because the pairing is by order alone: "--port 1 --port 2
    // --model kite3g --model blank" makes port 1 the kite3g and port 2 the blank one.
    std::vector<Model> models;
    std::map<size_t, std::vector<Fault>> startFaults; // by module index
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args[i];
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(Kite3dStatusRegs::KeysHelp().toLocal8Bit().constData(), stdout);
            return 0;
        }
        // Handled before the check for a following argument because it takes no value; the options
        // below all take one.
        if (opt == QLatin1String("--throttle")) {
            (modules.empty() ? defaults : modules.back()).throttle = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage(QStringLiteral("%1 needs a value").arg(opt));
        // Moves i past the value, so the loop does not read it as an option. opt still refers to
        // the option itself, as the reference was bound before i changed.
        const QString value = args[++i];
        // Points into modules, so it must not be used after the push_back in the --port branch,
        // which may move the elements.
        ModuleOptions& target = modules.empty() ? defaults : modules.back();
        int n = 0;
        if (opt == QLatin1String("--replay")) {
            replayFile = value;
        } else if (opt == QLatin1String("--ports")) {
            // The port number replaces %1; without it all ports would get the same name.
            if (value.count(QStringLiteral("%1")) != 1)
                return Usage(QStringLiteral("--ports needs a pattern with %1 exactly once"));
            pattern = value;
        } else if (opt == QLatin1String("--sysfs")) {
            if (value.isEmpty())
                return Usage(QStringLiteral("--sysfs needs a folder"));
            // A relative folder is resolved here against the current one, unlike the environment
            // variable, which has to be absolute already.
            sysfs = QDir(value).absolutePath();
        } else if (opt == QLatin1String("--port")) {
            if (!ToInt(value, 0, kPortCount - 1, &n))
                return Usage(QStringLiteral("bad port number %1 (ports are 0 to %2)").arg(value).arg(kPortCount - 1));
            ModuleOptions m = defaults;
            m.port = n;
            modules.push_back(m);
        } else if (opt == QLatin1String("--model")) {
            Model model;
            if (!ParseModel(value, &model))
                return Usage(QStringLiteral("unknown model %1").arg(value));
            models.push_back(model);
        } else if (opt == QLatin1String("--state")) {
            // As a default the file would be shared by all modules, and each would save its own
            // state over the others'.
            if (modules.empty())
                return Usage(QStringLiteral("--state belongs to one module: give it after --port"));
            target.stateFile = value;
        } else if (opt == QLatin1String("--base")) {
            target.baseDir = value;
        } else if (opt == QLatin1String("--chunk")) {
            // 65535 is the largest count that fits the two-byte count field of a chunk write.
            if (!ToInt(value, 1, 0xFFFF, &target.chunkSize))
                return Usage(QStringLiteral("bad chunk size %1").arg(value));
        } else if (opt == QLatin1String("--reboot-delay")) {
            if (!ToInt(value, 0, 1 << 30, &target.rebootDelayMs))
                return Usage(QStringLiteral("bad reboot delay %1").arg(value));
        } else if (opt == QLatin1String("--erase-busy")) {
            if (!ToInt(value, 0, 100000, &target.eraseBusyCount))
                return Usage(QStringLiteral("bad busy count %1").arg(value));
        } else if (opt == QLatin1String("--end-busy")) {
            if (!ToInt(value, 0, 100000, &target.endBusyCount))
                return Usage(QStringLiteral("bad busy count %1").arg(value));
        } else if (opt == QLatin1String("--busy-interval")) {
            if (!ToInt(value, 0, 400, &target.busyIntervalMs))
                return Usage(QStringLiteral("bad busy interval %1 (0..400 ms)").arg(value));
        } else if (opt == QLatin1String("--protocol")) {
            if (!ToInt(value, 0, 255, &target.protocolVersion))
                return Usage(QStringLiteral("bad protocol version %1").arg(value));
        } else if (opt == QLatin1String("--input") || opt == QLatin1String("--dipswitch")) {
            // Both options fill the same list of assignments. "--input video=on,format=720p50
            // --dipswitch off" yields video=on, format=720p50 and switch=off, in that order;
            // repeated options add to the list instead of replacing it. The assignments are not
            // checked here but when the module applies them.
            if (modules.empty())
                return Usage(QStringLiteral("%1 belongs to one module: give it after --port").arg(opt));
            if (opt == QLatin1String("--input"))
                target.input += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            else
                target.input.append(QStringLiteral("switch=%1").arg(value));
        } else if (opt == QLatin1String("--reappear-on") || opt == QLatin1String("--fail-fpga-chunk")) {
            if (modules.empty())
                return Usage(QStringLiteral("%1 belongs to one module: give it after --port").arg(opt));
            if (opt == QLatin1String("--reappear-on")) {
                if (!ToInt(value, 0, kPortCount - 1, &target.reappearOn))
                    return Usage(QStringLiteral("bad port number %1 (ports are 0 to %2)").arg(value).arg(kPortCount - 1));
            } else {
                // Chunks count from 1 and the status is hexadecimal: "3:f9" fails chunk 3 with
                // status 249, while "3" alone keeps the default status. split returns at least one
                // part, so parts[0] exists even for an empty value, which ToInt then refuses.
                const QStringList parts = value.split(QLatin1Char(':'));
                int chunk = 0;
                bool ok = parts.size() <= 2 && ToInt(parts[0], 1, 1 << 30, &chunk);
                int status = Fault::kBadFpgaWriteStatus;
                if (ok && parts.size() == 2) {
                    QString hex = parts[1];
                    if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                        hex = hex.mid(2);
                    status = hex.toInt(&ok, 16);
                    // The range is checked separately because the conversion also accepts values
                    // that do not fit a status byte, such as 1ff (511) or -1.
                    ok = ok && status >= 0 && status <= 0xFF;
                }
                if (!ok)
                    return Usage(QStringLiteral("bad chunk fault %1 (CHUNK or CHUNK:STATUS)").arg(value));
                // Filed under the index of the newest module, which exists because of the check
                // above. The fault waits here until the simulator knows the module.
                startFaults[modules.size() - 1].push_back(Fault::FailFpgaChunk(chunk, status));
            }
        } else if (opt == QLatin1String("--serial")) {
            target.serial = value;
        } else if (opt == QLatin1String("--usb-serial")) {
            target.usbSerial = value == QLatin1String("none") ? QString() : value;
        } else if (opt == QLatin1String("--safeboot-usb-serial")) {
            if (value != QLatin1String("same") && value != QLatin1String("none"))
                return Usage(QStringLiteral("--safeboot-usb-serial is same or none, not %1").arg(value));
            target.safeBootUsbSerial = value == QLatin1String("same");
        } else if (opt == QLatin1String("--name")) {
            target.name = value;
        } else if (opt == QLatin1String("--board")) {
            target.board = value;
        } else {
            return Usage(QStringLiteral("unknown option %1").arg(opt));
        }
    }
    // An unset variable gives an empty string, which publishes nothing. A relative path is refused
    // because the programs sharing the variable may run in different folders and would each
    // resolve it differently. From here on sysfs holds a value, so it can be dereferenced below.
    if (!sysfs) {
        sysfs = qEnvironmentVariable("CALYX_SYSFS");
        if (!sysfs->isEmpty() && !QDir::isAbsolutePath(*sysfs))
            return Usage(QStringLiteral("CALYX_SYSFS must be an absolute path, not %1").arg(*sysfs));
    }
    if (!replayFile.isEmpty()) {
        if (modules.size() > 1)
            return Usage(QStringLiteral("--replay plays one module: give at most one --port"));
        // Shared ownership lets copies of the module's options play from the same recording and
        // keep one common position in it.
        auto replay = std::make_shared<Replay>();
        QString error;
        // A port of -1 leaves the choice to the recording, which then supplies the port of its
        // first exchange.
        if (!replay->Load(replayFile, modules.empty() ? -1 : modules.front().port, &error)) {
            std::fprintf(stderr, "calyx-sim: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        // Without --port the module options were collected in defaults, so the module is made from
        // them and an earlier --throttle or --reboot-delay still counts.
        if (modules.empty()) {
            modules.push_back(defaults);
            modules.back().port = replay->Port();
        }
        // Satisfies the pairing check below when no --model is given. The model does not shape the
        // replies, as a replaying module answers from the recording and bypasses the command set.
        if (models.empty())
            models.push_back(Model::Kite3g);
        // The recorded times stand for the line: no second model of it.
        replay->SetTimed(modules.front().throttle);
        // Cleared only after SetTimed has read it. With --throttle a reply recorded 20 ms after
        // its request is queued for 20 ms after the new request; without it, for the moment of the
        // request.
        modules.front().throttle = false;
        modules.front().replay = replay;
        PrintLine(QStringLiteral("replay %1 %2 exchanges from %3").arg(replay->Port()).arg(replay->Count()).arg(replayFile));
    }
    if (modules.empty())
        return Usage(QStringLiteral("no --port given"));
    // The start loop below reads models[i] for each module, so the two lists must have the same
    // length.
    if (models.size() != modules.size())
        return Usage(QStringLiteral("give one --model per --port (%1 ports, %2 models)").arg(modules.size()).arg(models.size()));

    // Signals are taken through a descriptor, so the simulator thread (which
    // inherits this mask) never sees them and the ports are cleaned up.
    sigset_t blockedSignals;
    sigemptyset(&blockedSignals);
    sigaddset(&blockedSignals, SIGINT);
    sigaddset(&blockedSignals, SIGTERM);
    sigaddset(&blockedSignals, SIGHUP);
    // With SIGPIPE blocked, writing to a closed stdout returns an error instead of ending the
    // process before the ports are cleaned up.
    sigaddset(&blockedSignals, SIGPIPE);
    // Has to come before the simulator starts its thread, because a thread takes over the mask in
    // force when it is created.
    pthread_sigmask(SIG_BLOCK, &blockedSignals, nullptr);
    // Yields -1 on failure; the loop below then polls stdin alone.
    const int signalFd = signalfd(-1, &blockedSignals, SFD_CLOEXEC);

    Simulator sim(pattern);
    sim.PublishUsbIdentity(QDir::cleanPath(*sysfs));
    // Set before any module is added, so that events raised while adding or starting are printed
    // too.
    sim.SetEventHandler(PrintLine);
    for (size_t i = 0; i < modules.size(); ++i) {
        modules[i].model = models[i];
        QString error;
        if (!sim.AddModule(modules[i], &error)) {
            std::fprintf(stderr, "calyx-sim: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        // Indexing the map creates an empty list for a module without faults, so the loop simply
        // does nothing. Adding the faults before Start means the first image sent to the module
        // already meets them.
        for (const Fault& fault : startFaults[i])
            sim.AddFault(modules[i].port, fault);
    }
    QString error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "calyx-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }

    // Holds input that has not yet formed a whole line. A read that returns "plug 3", a newline
    // and "unpl" runs the first command and keeps "unpl" until the rest arrives.
    QByteArray pending;
    bool quit = false;
    while (!quit) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
        // Waits without a time limit: this thread has nothing to do between commands, as events
        // are printed through the handler.
        const int n = poll(fds, signalFd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Looked at before stdin, so a signal wins over commands that arrive together with it.
        // Which signal it was makes no difference, so it is not read from the descriptor.
        if (signalFd >= 0 && (fds[1].revents & POLLIN))
            break;
        // A closed pipe may report POLLHUP without POLLIN. Letting it through leads to a read that
        // returns 0 and ends the loop; skipping it would make poll return at once, over and over.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[1024];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input and read errors both stop the simulator. Text still in pending without its
        // newline is not run.
        if (got <= 0)
            break; // stdin closed
        pending.append(buffer, static_cast<int>(got));
        int newline;
        // One read can bring several commands, so all complete lines are run before polling again.
        // Testing quit first keeps commands that follow "quit" in the same read from being run.
        while (!quit && (newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(newline));
            pending.remove(0, newline + 1);
            const ControlResult r = ExecuteControl(sim, line);
            if (!r.message.isEmpty())
                PrintLine(r.message);
            quit = r.quit;
        }
    }
    // Each way out of the loop leads here, so the simulator is stopped after a signal, "quit", a
    // closed stdin or a failed poll alike.
    sim.Stop();
    if (signalFd >= 0)
        close(signalFd);
    return 0;
}
