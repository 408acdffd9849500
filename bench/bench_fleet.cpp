// Firmware updates of virtual Kite-3G modules whose lines are throttled to
// 38400 baud, run by calyx-cli in the demo installation of the build tree.
//
//  1. One module updated with `calyx-cli update --port P`: the command's
//     wall time against the time the line and the module explain, i.e.
//       (bytes both ways / 3840 B/s + the reboots' time away
//        + busy replies x busy interval) / measured time
//     The byte and busy counts are the simulator's own line counters over the
//     whole command (discovery, identification, the update chain and the
//     final discovery pass); the time away and the busy interval are the
//     options the modules are started with. The busy replies' own bytes are
//     counted in the bytes as well (6 bytes each, well under 1 ms), so the
//     ideal errs on the long side by that much. startup_s is the wall time
//     of `calyx-cli --help`, the part of the measured time that starting and
//     ending the program takes (not subtracted).
//  2. N = 1, 2, 4, 8 modules updated at once with `calyx-cli fleet update`:
//     the wall time for N and its ratio to the time for one module with the
//     same command. A calyx-cli without the fleet command gives
//     fleet_ratio_N=unavailable.
//
// Each figure on its own line, name=value. Goals on a 2-core machine:
//   fleet_ratio_8 <= 1.15
//   chain_of_line >= 0.99
//
// Every run starts fresh modules (factory state, one release behind the demo
// installation's newest), with a private runtime and settings folder for the
// command. With --runs K every measurement is taken K times and the median is
// printed (each run's figures go to stderr).
//
// Usage: bench_fleet [--quick] [--runs K] [--cli PATH] [demo installation folder]
//   --quick     fleet sizes 1 and 2 only
//   --runs K    K runs of every measurement (default 1)
//   --cli PATH  the calyx-cli to run (default: the one of the build tree)
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace
{

constexpr double kLineBytesPerSecond = 3840.0; // 38400 baud, 10 bits a byte
constexpr int kRebootDelayMs = 1500;
constexpr int kBusyIntervalMs = 100;
constexpr int kCommandTimeoutMs = 30 * 60 * 1000;

struct Options
{
    bool quick = false;
    int runs = 1;
    QString cli = QStringLiteral(CALYX_CLI_PATH);
    QString demo = QStringLiteral(CALYX_DEMO_DIR);
};

// N throttled Kite-3G modules on ports 1..N, each with a serial number of its own.
class Modules
{
public:
    explicit Modules(const QString& demo, int count)
    {
        mSim = std::make_unique<calyxsim::Simulator>(mDir.path() + QStringLiteral("/ttyACM%1"));
        mSim->SetEventHandler([this](const QString& line) {
            if (line.startsWith(QLatin1String("reboot ")))
                ++mReboots;
        });
        for (int port = 1; port <= count; ++port) {
            calyxsim::ModuleOptions o;
            o.port = port;
            o.model = calyxsim::Model::Kite3g;
            o.baseDir = demo;
            o.throttle = true;
            o.rebootDelayMs = kRebootDelayMs;
            o.busyIntervalMs = kBusyIntervalMs;
            o.serial = QStringLiteral("BF%1").arg(port, 6, 10, QLatin1Char('0'));
            if (!mSim->AddModule(o, &mError))
                return;
        }
        mOk = mSim->Start(&mError);
    }

    bool Ok() const { return mOk; }
    QString Error() const { return mError; }
    QString Pattern() const { return mSim->Pattern(); }
    QString Folder() const { return mDir.path(); }
    calyxsim::LineCounts Line(int port) const { return mSim->Line(port); }
    int Reboots() const { return mReboots; }

private:
    QTemporaryDir mDir;
    std::unique_ptr<calyxsim::Simulator> mSim;
    std::atomic<int> mReboots{0};
    bool mOk = false;
    QString mError;
};

struct Command
{
    bool ok = false;
    bool unavailable = false; // calyx-cli has no such command
    double seconds = 0;
    QString error;
};

// Runs calyx-cli with its JSON output; ok when its last result (update) or
// summary (fleet) line says so for `modules` modules.
Command RunCli(const Options& options, const Modules& modules, const QStringList& args, int count)
{
    Command c;
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(options.demo);
    QElapsedTimer timer;
    timer.start();
    p.start(options.cli, args);
    if (!p.waitForStarted(30000)) {
        c.error = QStringLiteral("calyx-cli did not start: %1").arg(p.errorString());
        return c;
    }
    if (!p.waitForFinished(kCommandTimeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        c.error = QStringLiteral("calyx-cli did not finish");
        return c;
    }
    c.seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray err = p.readAllStandardError();
    if (err.contains("Unknown command")) {
        c.unavailable = true;
        return c;
    }
    QJsonObject last;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString event = o.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("result") || event == QLatin1String("summary"))
            last = o;
    }
    const bool fleet = last.value(QStringLiteral("event")).toString() == QLatin1String("summary");
    c.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && last.value(QStringLiteral("ok")).toBool()
        && (!fleet || last.value(QStringLiteral("succeeded")).toInt() == count);
    if (!c.ok)
        c.error = QStringLiteral("exit %1, %2 %3").arg(p.exitCode()).arg(QString::fromUtf8(
            QJsonDocument(last).toJson(QJsonDocument::Compact)), QString::fromLocal8Bit(err.right(400)));
    return c;
}

struct Single
{
    double measured = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    double reboot = 0;
    double busy = 0;

    double Line() const { return (bytesIn + bytesOut) / kLineBytesPerSecond; }
    double Ratio() const { return measured > 0 ? (Line() + reboot + busy) / measured : 0; }
};

std::optional<Single> RunSingle(const Options& options)
{
    Modules modules(options.demo, 1);
    if (!modules.Ok()) {
        std::fprintf(stderr, "virtual module: %s\n", qPrintable(modules.Error()));
        return std::nullopt;
    }
    const Command c = RunCli(options, modules,
                             {QStringLiteral("--yes"), QStringLiteral("--json"), QStringLiteral("--base"), options.demo,
                              QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("update")},
                             1);
    if (!c.ok) {
        std::fprintf(stderr, "single update failed: %s\n", qPrintable(c.error));
        return std::nullopt;
    }
    Single s;
    s.measured = c.seconds;
    const calyxsim::LineCounts line = modules.Line(1);
    s.bytesIn = line.bytesIn;
    s.bytesOut = line.bytesOut;
    s.reboot = modules.Reboots() * kRebootDelayMs / 1000.0;
    s.busy = static_cast<double>(line.busyReplies) * kBusyIntervalMs / 1000.0;
    std::fprintf(stderr, "  single: %.3f s, %llu bytes in, %llu out, %d reboot(s), %llu busy replies, chain_of_line %.4f\n",
                 s.measured, static_cast<unsigned long long>(s.bytesIn), static_cast<unsigned long long>(s.bytesOut),
                 modules.Reboots(), static_cast<unsigned long long>(line.busyReplies), s.Ratio());
    return s;
}

// The wall time of `calyx-cli --help`: what starting and ending the program
// costs, part of every measured time (shown for the reader; not subtracted).
double StartupSeconds(const Options& options)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(options.cli, {QStringLiteral("--help")});
    if (!p.waitForFinished(30000))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

Command RunFleet(const Options& options, int count)
{
    Modules modules(options.demo, count);
    if (!modules.Ok()) {
        Command c;
        c.error = QStringLiteral("virtual modules: %1").arg(modules.Error());
        return c;
    }
    const Command c = RunCli(options, modules,
                             {QStringLiteral("--yes"), QStringLiteral("--json"), QStringLiteral("--base"), options.demo,
                              QStringLiteral("fleet"), QStringLiteral("update")},
                             count);
    if (c.unavailable)
        std::fprintf(stderr, "  fleet N=%d: calyx-cli has no fleet command\n", count);
    else if (c.ok)
        std::fprintf(stderr, "  fleet N=%d: %.3f s\n", count, c.seconds);
    else
        std::fprintf(stderr, "  fleet N=%d failed: %s\n", count, qPrintable(c.error));
    return c;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int Usage()
{
    std::fputs("usage: bench_fleet [--quick] [--runs K] [--cli PATH] [demo installation folder]\n", stderr);
    return 2;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--quick")) {
            options.quick = true;
        } else if (a == QLatin1String("--runs") && i + 1 < args.size()) {
            bool ok = false;
            options.runs = args[++i].toInt(&ok);
            if (!ok || options.runs < 1)
                return Usage();
        } else if (a == QLatin1String("--cli") && i + 1 < args.size()) {
            options.cli = args[++i];
        } else if (a.startsWith(QLatin1String("-"))) {
            return Usage();
        } else {
            options.demo = a;
        }
    }
    options.demo = QDir(options.demo).absolutePath();
    const std::vector<int> sizes = options.quick ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 4, 8};

    std::vector<double> startups;
    std::vector<Single> singles;
    std::map<int, std::vector<double>> fleetTimes;
    bool fleetUnavailable = false;
    std::map<int, bool> fleetFailed;
    for (int run = 1; run <= options.runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run, options.runs);
        startups.push_back(StartupSeconds(options));
        if (const std::optional<Single> s = RunSingle(options))
            singles.push_back(*s);
        for (const int n : sizes) {
            if (fleetUnavailable)
                break;
            const Command c = RunFleet(options, n);
            if (c.unavailable)
                fleetUnavailable = true;
            else if (c.ok)
                fleetTimes[n].push_back(c.seconds);
            else
                fleetFailed[n] = true;
        }
    }

    std::printf("# goals: fleet_ratio_8 <= 1.15, chain_of_line >= 0.99\n");
    std::printf("# Kite-3G at 38400 baud (3840 B/s), reboot away %d ms, busy interval %d ms, median of %d run(s)\n",
                kRebootDelayMs, kBusyIntervalMs, options.runs);
    if (singles.empty()) {
        std::printf("chain_of_line=failed\n");
    } else {
        // The run of the median time, so that the parts add up to the figure.
        std::sort(singles.begin(), singles.end(), [](const Single& a, const Single& b) { return a.measured < b.measured; });
        const Single& s = singles[(singles.size() - 1) / 2];
        std::printf("bytes_in=%llu\n", static_cast<unsigned long long>(s.bytesIn));
        std::printf("bytes_out=%llu\n", static_cast<unsigned long long>(s.bytesOut));
        std::printf("line_s=%.3f\n", s.Line());
        std::printf("reboot_s=%.3f\n", s.reboot);
        std::printf("busy_s=%.3f\n", s.busy);
        std::printf("measured_s=%.3f\n", s.measured);
        std::printf("chain_of_line=%.4f\n", s.Ratio());
        std::printf("startup_s=%.3f\n", Median(startups));
    }
    const bool haveOne = !fleetTimes[1].empty();
    const double one = Median(fleetTimes[1]);
    for (const int n : sizes) {
        if (fleetUnavailable) {
            std::printf("fleet_time_%d=unavailable\n", n);
            std::printf("fleet_ratio_%d=unavailable\n", n);
            continue;
        }
        if (fleetTimes[n].empty()) {
            std::printf("fleet_time_%d=failed\n", n);
            std::printf("fleet_ratio_%d=failed\n", n);
            continue;
        }
        const double t = Median(fleetTimes[n]);
        std::printf("fleet_time_%d=%.3f\n", n, t);
        if (haveOne && one > 0)
            std::printf("fleet_ratio_%d=%.3f\n", n, t / one);
        else
            std::printf("fleet_ratio_%d=failed\n", n);
        if (fleetFailed[n])
            std::printf("# fleet N=%d failed in at least one run\n", n);
    }
    return 0;
}
