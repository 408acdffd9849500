// Module ports through a port server (ser2net on 127.0.0.1) against the
// local pseudo-terminal, with the module throttled to 38400 baud:
//  1. One firmware image over the local pty and through the port server;
//     the ratio of the times (goal: at most 1.05).
//  2. Four port servers of ten modules each, all forty images at once, each
//     over a link of its own, against one module alone; the ratio of the
//     times (goal: at most 1.15) and the peak memory of this process.
// The last lines are "network_update_ratio=R", "network_fleet_ratio=R" and
// "network_fleet_peak_kib=N".
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "link/CRfc2217SerialIF.h"
#include "sim/Simulator.h"
#include "support/PortServer.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

}

int main()
{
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
    std::printf("network_update_ratio=%.3f\n", remote / local);
    std::printf("network_fleet_ratio=%.3f\n", failed ? 0.0 : all / alone);
    std::printf("network_fleet_peak_kib=%ld\n", PeakKib());
    return failed ? 1 : 0;
}
