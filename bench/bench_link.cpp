// Link benchmarks against the virtual module on a pseudo-terminal.
//  1. Chunk round trips per second through the protocol (a firmware transfer
//     with the module answering at once) next to a bare write/poll/read loop
//     that sends the same chunk requests on the same pty.
//  2. A firmware transfer with the module throttled to 38400 baud, against
//     the ideal time of the bytes on the line.
// The last two lines are "pty_roundtrip_ratio=R" and "line_rate_ratio=R".
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "link/ExchangeRecorder.h"
#include "sim/Simulator.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
// The module is added, reconfigured and opened under this one port number, so every use has to
// agree.
constexpr int kPort = 3;

// Keeps the last value reported and displays nothing, so the transfer timings contain no cost of
// drawing progress.
struct NullProgress : CProgressIF
{
    void SetProgress(float f) override { last = f; }
    float GetProgress() const override { return last; }
    float last = 0;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Fills the image from a fixed seed, so equal sizes give identical bytes in every run and on both
// sides of the comparison.
std::string Image(size_t size)
{
    std::string image(size, '\0');
    uint32_t x = 0x12345678;
    for (char& c : image) {
        // The unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(x >> 24);
    }
    return image;
}

void Quiet(calyxsim::Simulator& sim, bool throttle, int chunk)
{
    sim.UpdateOptions(kPort, [&](calyxsim::ModuleOptions& o) {
        o.throttle = throttle;
        o.chunkSize = chunk;
        o.eraseBusyCount = 0;
        o.endBusyCount = 0;
    });
}

// Protocol: one FPGA image of `chunks` chunks; returns chunk round trips per second.
double ProtocolRate(const QString& pattern, int chunks, int chunk)
{
    // Each call opens its own connection. A return of 0 means failure, which can never win the
    // best-of-three maximum in main.
    CPosixSerialIF serial(pattern);
    NullProgress progress;
    CModuleProtocol protocol(&serial, &progress);
    if (!serial.Open(kPort))
        return 0;
    // The cast comes before the product so that it is computed as size_t. Building the image stays
    // outside the timed section.
    const std::string image = Image(static_cast<size_t>(chunks) * chunk);
    std::istringstream stream(image);
    const auto start = Clock::now();
    const int r = protocol.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size()));
    const double elapsed = Seconds(Clock::now() - start);
    if (r != 0) {
        std::fprintf(stderr, "protocol transfer failed: %d\n", r);
        return 0;
    }
    // The elapsed time covers the whole UpdateFpga call, but only chunks are counted; over
    // thousands of chunks the opening and closing work hardly shows.
    return chunks / elapsed;
}

// Collects a reply that may arrive in pieces; buffer must hold count bytes. The 2000 ms limit
// applies to each wait for more data, not to the whole reply.
bool ReadExactly(int fd, unsigned char* buffer, int count)
{
    int got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(count - got));
        if (n > 0)
            got += static_cast<int>(n);
        else if (n == 0)
            return false;
    }
    return true;
}

// The same exchange without the protocol layer: begin, chunks, end, with
// nothing but write, poll and read.
double BareRate(const QString& path, int chunks, int chunk)
{
    // O_NONBLOCK leaves all waiting to poll and its timeout, and O_NOCTTY keeps the pty from
    // becoming the controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode matters because the frames are binary: the default line discipline could echo
    // bytes, translate carriage returns or hold input until a newline.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);

    const uint32_t size = static_cast<uint32_t>(chunks) * chunk;
    // Bytes 1 and 2 give the length of the whole frame, 13. The size goes last, high byte first:
    // 4000 chunks of 256 are 1024000 bytes, sent as 00 0F A0 00.
    const unsigned char begin[13] = {0x87, 0, 13, 2, 0, 0, 0, 0, 0, static_cast<unsigned char>(size >> 24),
                                     static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 8),
                                     static_cast<unsigned char>(size)};
    unsigned char reply[8];
    double rate = 0;
    if (::write(fd, begin, sizeof begin) == sizeof begin && ReadExactly(fd, reply, 6)) {
        const std::string image = Image(size);
        // Five header bytes precede the data. For a chunk of 256 the frame length is 261, sent as
        // 01 05, and the data length is sent as 01 00.
        std::vector<unsigned char> request(static_cast<size_t>(chunk) + 5);
        request[0] = 0x88;
        request[1] = static_cast<unsigned char>((chunk + 5) >> 8);
        request[2] = static_cast<unsigned char>(chunk + 5);
        request[3] = static_cast<unsigned char>(chunk >> 8);
        request[4] = static_cast<unsigned char>(chunk);
        const auto start = Clock::now();
        bool ok = true;
        // The header stays the same, so only the data is replaced. The next chunk waits for the
        // four reply bytes, which keeps one request in flight. A short write or missing reply ends
        // the loop and makes the rate 0.
        for (int k = 0; k < chunks && ok; ++k) {
            std::memcpy(request.data() + 5, image.data() + static_cast<size_t>(k) * chunk, static_cast<size_t>(chunk));
            ok = ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())
                && ReadExactly(fd, reply, 4);
        }
        const unsigned char end[3] = {0x8A, 0, 3};
        ok = ok && ::write(fd, end, 3) == 3 && ReadExactly(fd, reply, 4);
        const double elapsed = Seconds(Clock::now() - start);
        rate = ok ? chunks / elapsed : 0;
    }
    ::close(fd);
    return rate;
}

}

// Only a virtual module that cannot start gives exit code 1; a failed transfer shows up as a ratio
// of 0.
int main()
{
    // Declared before the simulator, so the directory is removed only after the simulator has been
    // destroyed.
    QTemporaryDir dir;
    const QString pattern = dir.path() + QStringLiteral("/ttyACM%1");
    calyxsim::Simulator sim(pattern);
    calyxsim::ModuleOptions options;
    options.port = kPort;
    options.model = calyxsim::Model::Kite3g;
    QString error;
    if (!sim.AddModule(options, &error) || !sim.Start(&error)) {
        std::fprintf(stderr, "virtual module: %s\n", qPrintable(error));
        return 1;
    }

    // 1. Round trips on an unthrottled pty.
    const int chunk = 256;
    const int chunks = 4000;
    Quiet(sim, false, chunk);
    double bestBare = 0, bestProtocol = 0;
    // Alternating the two loops exposes both to similar machine load, and taking the best drops
    // disturbed rounds.
    for (int round = 0; round < 3; ++round) {
        bestBare = std::max(bestBare, BareRate(sim.PortPath(kPort), chunks, chunk));
        bestProtocol = std::max(bestProtocol, ProtocolRate(pattern, chunks, chunk));
    }
    std::printf("chunk round trips, K=%d, %d chunks (best of 3)\n", chunk, chunks);
    std::printf("  bare write/poll/read loop: %10.0f per second\n", bestBare);
    std::printf("  protocol (UpdateFpga):     %10.0f per second\n", bestProtocol);
    const double roundTripRatio = bestBare > 0 ? bestProtocol / bestBare : 0;

    // 2. Throttled firmware transfer.
    const int lineChunks = 64;
    Quiet(sim, true, chunk);
    CPosixSerialIF serial(pattern);
    NullProgress progress;
    CModuleProtocol protocol(&serial, &progress);
    double lineRatio = 0;
    if (serial.Open(kPort)) {
        const std::string image = Image(static_cast<size_t>(lineChunks) * chunk);
        std::istringstream stream(image);
        const auto start = Clock::now();
        const int r = protocol.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(image.size()));
        const double elapsed = Seconds(Clock::now() - start);
        // Bytes on the line: begin request 13 + reply 6, each chunk K+5 + 4, end 3 + 4.
        const double bytes = 19.0 + lineChunks * (chunk + 9.0) + 7.0;
        // Each byte takes ten bits on the line: start, eight data, stop. Here 19 + 64 * 265 + 7 =
        // 16986 bytes, so the ideal is about 4.42 s.
        const double ideal = bytes * 10.0 / 38400.0;
        std::printf("firmware transfer at 38400 baud, %d chunks of %d bytes: result %d\n", lineChunks, chunk, r);
        std::printf("  elapsed %.3f s, ideal %.3f s\n", elapsed, ideal);
        // Ideal over elapsed, so slower transfers score lower: 5 s would give about 0.88.
        lineRatio = r == 0 ? ideal / elapsed : 0;
    }
    // 3. What the always-on recording costs per exchange (a chunk request and
    // its reply in two reads), beside the time of one round trip.
    {
        // Nothing is sent in this part; the loop times the recorder calls alone.
        ExchangeRecorder recorder;
        std::vector<uint8_t> request(static_cast<size_t>(chunk) + 5, 0x88);
        const uint8_t reply[4] = {0xC8, 0x00, 0x04, 0x00};
        const int n = 200000;
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            recorder.Request(kPort, request.data(), static_cast<int>(request.size()));
            recorder.Reply(reply, 3);
            recorder.Reply(reply + 3, 1);
        }
        const double perExchangeNs = Seconds(Clock::now() - start) * 1e9 / n;
        // Turns the best rate into time per round trip: 20000 per second is 50000 ns, of which 500
        // ns of recording would be 1 %.
        const double roundTripNs = bestProtocol > 0 ? 1e9 / bestProtocol : 0;
        std::printf("exchange recording: %.0f ns per exchange, %.2f %% of a protocol round trip\n", perExchangeNs,
                    roundTripNs > 0 ? 100.0 * perExchangeNs / roundTripNs : 0.0);
    }
    std::printf("pty_roundtrip_ratio=%.3f\n", roundTripRatio);
    std::printf("line_rate_ratio=%.3f\n", lineRatio);
    return 0;
}
