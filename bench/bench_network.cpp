// Module ports through a port server (ser2net on 127.0.0.1) against the
// local pseudo-terminal, with the module throttled to 38400 baud:
//  1. One firmware image over the local pty and through the port server;
//     the ratio of the times (goal: at most 1.05).
//  2. Four port servers of ten modules each, all forty images at once, each
//     over a link of its own, against one module alone; the ratio of the
//     times (goal: at most 1.15) and the peak memory of this process.
//  3. With --cli: the same four port servers of ten modules (throttled, one
//     release behind the demo installation) updated by one
//     `calyx-cli fleet --manifest SITE --yes --reconnect-wait 120 update`
//     whose manifest names the four as [host NAME] sections (ten modules
//     behind one server come back one after another), against the same
//     command for one host of one module; the ratio of the times and the
//     command's peak memory.
//     Several minutes.
// The last lines are "network_update_ratio=R", "network_fleet_ratio=R" and
// "network_fleet_peak_kib=N" (with --cli before them
// "network_cli_fleet_ratio=R" and "network_cli_fleet_peak_kib=N").
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "link/CRfc2217SerialIF.h"
#include "sim/Simulator.h"
#include "support/PortServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kChunk = 256;
constexpr int kChunks = 48; // 12 KiB: about 3.4 s on the 38400 baud line

struct NullProgress : CProgressIF
{
    void SetProgress(float f) override { last = f; }
    float GetProgress() const override { return last; }
    float last = 0;
};

std::string Image(size_t size)
{
    std::string image(size, '\0');
    uint32_t x = 0x12345678;
    for (char& c : image) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return image;
}

// One FPGA image over link to port; seconds, or -1 on failure.
double Transfer(CSerialIF& link, int port)
{
    NullProgress progress;
    CModuleProtocol protocol(&link, &progress);
    if (!link.Open(port))
        return -1;
    const std::string image = Image(static_cast<size_t>(kChunks) * kChunk);
    std::istringstream stream(image);
    const auto start = Clock::now();
    const int r = protocol.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    link.Close();
    return r == 0 ? seconds : -1;
}

struct Host
{
    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    PortServer server;

    bool Start(int modules, QString* error)
    {
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + QStringLiteral("/ttyACM%1"));
        QList<int> ports;
        for (int port = 0; port < modules; ++port) {
            calyxsim::ModuleOptions o;
            o.port = port;
            o.model = calyxsim::Model::Kite3g;
            o.throttle = true;
            o.chunkSize = kChunk;
            o.eraseBusyCount = 0;
            o.endBusyCount = 0;
            if (!sim->AddModule(o, error))
                return false;
            ports << port;
        }
        return sim->Start(error) && server.Start(sim->Pattern(), ports, error);
    }
};

long PeakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Port servers of throttled modules with the demo installation's firmware
// and serial numbers of their own, for calyx-cli.
struct CliHost
{
    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    PortServer server;

    bool Start(int host, int modules, QString* error)
    {
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + QStringLiteral("/ttyACM%1"));
        QList<int> ports;
        for (int port = 0; port < modules; ++port) {
            calyxsim::ModuleOptions o;
            o.port = port;
            o.model = calyxsim::Model::Kite3g;
            o.baseDir = QStringLiteral(CALYX_DEMO_DIR);
            o.throttle = true;
            o.rebootDelayMs = 1500;
            o.busyIntervalMs = 100;
            o.serial = QStringLiteral("NF%1%2").arg(host).arg(port, 5, 10, QLatin1Char('0'));
            if (!sim->AddModule(o, error))
                return false;
            ports << port;
        }
        return sim->Start(error) && server.Start(sim->Pattern(), ports, error);
    }
};

// One `calyx-cli fleet --manifest ... update` over the hosts; seconds, or -1.
double CliFleetUpdate(std::vector<std::unique_ptr<CliHost>>& hosts, int modules)
{
    QTemporaryDir home;
    QString manifest;
    for (size_t h = 0; h < hosts.size(); ++h)
        manifest += QStringLiteral("[host rack%1]\nports = %2\n").arg(h).arg(hosts[h]->server.UrlPattern());
    QFile file(home.filePath(QStringLiteral("site.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(manifest.toUtf8()) < 0)
        return -1;
    file.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYX_PORT_PATTERN"), home.filePath(QStringLiteral("ttyNONE%1")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QStringLiteral(CALYX_DEMO_DIR));
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral(CALYX_CLI_PATH), {QStringLiteral("fleet"), QStringLiteral("--manifest"), file.fileName(),
                                             QStringLiteral("--yes"), QStringLiteral("--json"),
                                             QStringLiteral("--reconnect-wait"), QStringLiteral("120"), QStringLiteral("update")});
    if (!p.waitForFinished(60 * 60 * 1000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    QJsonObject summary;
    QStringList reasons; // of the modules that failed, each once
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString event = o.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("summary"))
            summary = o;
        else if (event == QLatin1String("result") && !o.value(QStringLiteral("ok")).toBool()
                 && !reasons.contains(o.value(QStringLiteral("message")).toString()))
            reasons << o.value(QStringLiteral("message")).toString();
    }
    if (p.exitCode() != 0 || summary.value(QStringLiteral("succeeded")).toInt() != modules) {
        std::fprintf(stderr, "fleet update failed: %s\n%s\n%s\n",
                     QJsonDocument(summary).toJson(QJsonDocument::Compact).constData(),
                     qPrintable(reasons.mid(0, 3).join(QLatin1Char('\n'))), p.readAllStandardError().right(600).constData());
        return -1;
    }
    return seconds;
}

long ChildrenPeakKib()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Part 3; false on failure.
bool RunCliFleet()
{
    QString error;
    std::vector<std::unique_ptr<CliHost>> one;
    one.push_back(std::make_unique<CliHost>());
    if (!one.back()->Start(9, 1, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const double alone = CliFleetUpdate(one, 1);
    constexpr int kHosts = 4, kModules = 10;
    std::vector<std::unique_ptr<CliHost>> site;
    for (int h = 0; h < kHosts; ++h) {
        site.push_back(std::make_unique<CliHost>());
        if (!site.back()->Start(h, kModules, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    const double all = CliFleetUpdate(site, kHosts * kModules);
    if (alone <= 0 || all <= 0)
        return false;
    std::printf("calyx-cli fleet update through %d port servers x %d modules\n", kHosts, kModules);
    std::printf("  one host, one module:      %7.3f s\n", alone);
    std::printf("  all %d modules:            %7.3f s\n", kHosts * kModules, all);
    std::printf("network_cli_fleet_ratio=%.3f\n", all / alone);
    std::printf("network_cli_fleet_peak_kib=%ld\n", ChildrenPeakKib());
    return true;
}

}

int main(int argc, char** argv)
{
    const bool throughCli = argc > 1 && std::strcmp(argv[1], "--cli") == 0;
    if (!PortServer::Available()) {
        std::fprintf(stderr, "ser2net is not installed (scripts/install-deps)\n");
        return 1;
    }
    QString error;

    // 1. One module: local pty against the port server.
    Host one;
    if (!one.Start(1, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    double local = 1e9, remote = 1e9;
    for (int round = 0; round < 3; ++round) {
        CPosixSerialIF pty(one.sim->Pattern());
        CRfc2217SerialIF net(one.server.UrlPattern());
        local = std::min(local, Transfer(pty, 0));
        remote = std::min(remote, Transfer(net, 0));
    }
    if (local <= 0 || remote <= 0) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("one FPGA image of %d bytes at 38400 baud (best of 3)\n", kChunks * kChunk);
    std::printf("  local pseudo-terminal:     %7.3f s\n", local);
    std::printf("  through ser2net, loopback: %7.3f s\n", remote);

    // 2. Four port servers of ten modules.
    constexpr int kHosts = 4, kModules = 10;
    std::vector<std::unique_ptr<Host>> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.push_back(std::make_unique<Host>());
        if (!hosts.back()->Start(kModules, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    double alone = 1e9;
    for (int round = 0; round < 2; ++round) {
        CRfc2217SerialIF net(hosts[0]->server.UrlPattern());
        alone = std::min(alone, Transfer(net, 0));
    }
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int h = 0; h < kHosts; ++h)
        for (int m = 0; m < kModules; ++m)
            workers.emplace_back([&, h, m] {
                CRfc2217SerialIF net(hosts[static_cast<size_t>(h)]->server.UrlPattern());
                if (Transfer(net, m) < 0)
                    ++failed;
            });
    for (std::thread& t : workers)
        t.join();
    const double all = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d port servers x %d modules, every image at once (%d failed)\n", kHosts, kModules, failed.load());
    std::printf("  one module alone:          %7.3f s\n", alone);
    std::printf("  all %d modules:            %7.3f s\n", kHosts * kModules, all);
    std::printf("  peak memory of the desk:   %7ld KiB\n", PeakKib());
    if (throughCli && !RunCliFleet())
        return 1;
    std::printf("network_update_ratio=%.3f\n", remote / local);
    std::printf("network_fleet_ratio=%.3f\n", failed ? 0.0 : all / alone);
    std::printf("network_fleet_peak_kib=%ld\n", PeakKib());
    return failed ? 1 : 0;
}
