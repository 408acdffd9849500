#include "Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace calyxsim
{

namespace
{

// After a reboot reply the port stays until the host has read the reply, at
// most kDrainGrace: a host that has not read it by then has given up on it.
constexpr std::chrono::milliseconds kDrainGrace{2500};
// Shortest sleep between two looks at a module that has something due.
constexpr std::chrono::microseconds kMinSleep{200};
// How often a module due to reappear looks whether its port is free.
constexpr std::chrono::milliseconds kPortTakenRetry{10};

QString DefaultPattern()
{
    const QString fromEnv = qEnvironmentVariable("CALYX_PORT_PATTERN");
    if (fromEnv.count(QStringLiteral("%1")) == 1)
        return fromEnv;
    return QStringLiteral("/dev/ttyACM%1");
}

// Bytes written to the master that the host has not read yet. The pty hands
// written bytes to the slave's input queue later, from a kernel worker that a
// loaded machine may hold back for a long time, and FIONREAD counts only the
// queue. Polling the slave waits for that hand-over, so that a reply still on
// its way is counted instead of being taken for one the host has read (the
// port would then vanish and the host lose its reply).
int UnreadByHost(int slave)
{
    pollfd pending{slave, POLLIN, 0};
    while (poll(&pending, 1, 0) < 0 && errno == EINTR) {
    }
    int waiting = 0;
    if (ioctl(slave, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}

struct Simulator::Port
{
    std::unique_ptr<VirtualModule> module;
    int master = -1;
    int slave = -1; // kept open so that the master never sees a hang-up while no host has the port
    QString ptyName;
    QByteArray outBuf; // bytes due but not yet taken by the pty
    int plugCount = 0;
    std::optional<TimePoint> replugAt;
    std::optional<TimePoint> drainUntil; // leaving after a reply the host should still read
    int replugMs = -1;                   // reappearance delay of that departure
    uint64_t departure = 0;              // order of the last unplug, for finding the module that was last on a port
    int waitingFor = -1;                 // port taken by another module that it waits for
    TimePoint wake = TimePoint::max();

    bool Plugged() const { return master >= 0; }
};

Simulator::Simulator(const QString& pattern) : mPattern(pattern.isEmpty() ? DefaultPattern() : pattern)
{
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Simulator::~Simulator()
{
    Stop();
    if (mWakeFd >= 0)
        close(mWakeFd);
}

QString Simulator::PortPath(int port) const
{
    QString path = mPattern;
    path.replace(QStringLiteral("%1"), QString::number(port));
    return path;
}

Simulator::Port* Simulator::Find(int port) const
{
    Port* last = nullptr;
    for (const auto& [home, p] : mPorts) {
        if (p->module->Port() != port)
            continue;
        if (p->Plugged())
            return p.get();
        if (!last || p->departure > last->departure)
            last = p.get();
    }
    return last;
}

Simulator::Port* Simulator::PluggedAt(int port, const Port* except) const
{
    for (const auto& [home, p] : mPorts) {
        if (p.get() != except && p->Plugged() && p->module->Port() == port)
            return p.get();
    }
    return nullptr;
}

bool Simulator::AddModule(const ModuleOptions& options, QString* error)
{
    if (options.port < 0 || mPattern.count(QStringLiteral("%1")) != 1) {
        if (error)
            *error = QStringLiteral("no port name for port %1 under pattern %2").arg(options.port).arg(mPattern);
        return false;
    }
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mPorts.count(options.port) || Find(options.port)) {
            if (error)
                *error = QStringLiteral("port %1 is already played").arg(options.port);
            return false;
        }
        auto p = std::make_unique<Port>();
        p->module = std::make_unique<VirtualModule>(options);
        if (!p->module->LoadError().isEmpty()) {
            if (error)
                *error = p->module->LoadError();
            return false;
        }
        if (!p->module->InputError().isEmpty()) {
            if (error)
                *error = p->module->InputError();
            return false;
        }
        mPorts[options.port] = std::move(p);
        running = mRunning;
    }
    return running ? Plug(options.port, error) : true;
}

bool Simulator::Start(QString* error)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mRunning)
            return true;
        if (mWakeFd < 0) {
            if (error)
                *error = QStringLiteral("no wake-up descriptor");
            return false;
        }
        mRunning = true;
        mStopping = false;
        mThread = std::thread(&Simulator::ThreadMain, this);
    }
    bool ok = true;
    RunOnThread([&] {
        for (auto& [number, port] : mPorts) {
            if (!port->Plugged() && !DoPlug(*port, error))
                ok = false;
        }
    });
    if (!ok)
        Stop();
    return ok;
}

void Simulator::Stop()
{
    const bool ran = RunOnThread([this] {
        for (auto& [number, port] : mPorts) {
            port->replugAt.reset();
            if (port->Plugged())
                DoUnplug(*port, "stop");
        }
        mStopping = true;
    });
    if (mThread.joinable())
        mThread.join();
    std::lock_guard<std::mutex> lock(mMutex);
    if (ran || mRunning) {
        mRunning = false;
        mStopping = false;
    }
}

bool Simulator::IsRunning() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRunning;
}

bool Simulator::RunOnThread(const std::function<void()>& op)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mRunning || mStopping)
        return false;
    if (std::this_thread::get_id() == mThread.get_id()) {
        op();
        return true;
    }
    bool done = false;
    mOps.push_back([&] {
        op();
        done = true;
    });
    Wake();
    mChanged.wait(lock, [&] { return done; });
    return true;
}

void Simulator::Wake()
{
    const uint64_t one = 1;
    if (write(mWakeFd, &one, sizeof one) < 0) {
        // The counter is saturated only when the thread is already due to wake.
    }
}

bool Simulator::Plug(int port, QString* error)
{
    bool ok = false;
    const bool ran = RunOnThread([&] {
        Port* p = Find(port);
        if (!p) {
            if (error)
                *error = QStringLiteral("no module on port %1").arg(port);
            return;
        }
        p->replugAt.reset();
        ok = p->Plugged() || DoPlug(*p, error);
    });
    if (!ran && error)
        *error = QStringLiteral("the simulator is not running");
    return ran && ok;
}

bool Simulator::Unplug(int port)
{
    bool ok = false;
    RunOnThread([&] {
        Port* p = Find(port);
        if (!p)
            return;
        p->replugAt.reset();
        if (p->Plugged())
            DoUnplug(*p, "unplug");
        ok = true;
    });
    return ok;
}

bool Simulator::IsPlugged(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p && p->Plugged();
}

QString Simulator::PtyPath(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p && p->Plugged() ? p->ptyName : QString();
}

int Simulator::PlugCount(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->plugCount : 0;
}

bool Simulator::AddFault(int port, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p)
        return false;
    p->module->AddFault(fault);
    return true;
}

bool Simulator::ClearFaults(int port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p)
        return false;
    p->module->ClearFaults();
    return true;
}

bool Simulator::SetRegister(int port, int address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p || address < 0 || address >= kStatusRegisterCount)
        return false;
    p->module->SetRegister(address, value);
    return true;
}

bool Simulator::SetMemory(int port, uint8_t interface, uint8_t device, uint32_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p)
        return false;
    p->module->SetMemory(interface, device, address, value);
    return true;
}

bool Simulator::SetInput(int port, const QStringList& assignments, QString* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p) {
        if (error)
            *error = QStringLiteral("no module on port %1").arg(port);
        return false;
    }
    return p->module->SetInput(assignments, error);
}

QByteArray Simulator::StatusRegisters(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->module->StatusRegisters() : QByteArray();
}

uint64_t Simulator::RequestCount(int port, int code) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->module->RequestCount(code) : 0;
}

LineCounts Simulator::Line(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->module->Line() : LineCounts();
}

void Simulator::ResetCounters(int port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (Port* p = Find(port))
        p->module->ResetCounters();
}

std::optional<ImageRecord> Simulator::Image(int port, const QString& key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->module->Image(key) : std::nullopt;
}

ModuleState Simulator::State(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p ? p->module->State() : ModuleState();
}

bool Simulator::UpdateState(int port, const std::function<void(ModuleState&)>& change)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p)
        return false;
    p->module->UpdateState(change);
    return true;
}

bool Simulator::RunsApplication(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const Port* p = Find(port);
    return p && p->module->RunsApplication();
}

bool Simulator::UpdateOptions(int port, const std::function<void(ModuleOptions&)>& change)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Port* p = Find(port);
    if (!p)
        return false;
    ModuleOptions& o = p->module->MutableOptions();
    const ModuleOptions before = o;
    change(o);
    // A module's port, board and state file are fixed.
    o.port = before.port;
    o.model = before.model;
    o.stateFile = before.stateFile;
    Wake();
    return true;
}

bool Simulator::WaitFor(int port, const std::function<bool(const VirtualModule&)>& pred, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const Port* p = Find(port);
        return p && pred(*p->module);
    });
}

bool Simulator::WaitPlugged(int port, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const Port* p = Find(port);
        return p && p->Plugged();
    });
}

bool Simulator::WaitUnplugged(int port, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const Port* p = Find(port);
        return p && !p->Plugged();
    });
}

bool Simulator::WaitPlugCount(int port, int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const Port* p = Find(port);
        return p && p->Plugged() && p->plugCount >= count;
    });
}

bool Simulator::WaitRequestCount(int port, int code, uint64_t count, std::chrono::milliseconds timeout)
{
    return WaitFor(port, [&](const VirtualModule& m) { return m.RequestCount(code) >= count; }, timeout);
}

void Simulator::SetEventHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEventHandler = std::move(handler);
}

void Simulator::Emit(const QString& line)
{
    mPendingEvents.push_back(line);
}

bool Simulator::DoPlug(Port& p, QString* error)
{
    const int number = p.module->Port();
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("port %1: %2").arg(number).arg(why);
        Emit(QStringLiteral("error port %1: %2").arg(number).arg(why));
        return false;
    };
    if (PluggedAt(number, &p))
        return fail(QStringLiteral("the port is held by another module"));
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return fail(ErrnoText("openpty"));
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios tio {};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B38400);
        cfsetospeed(&tio, B38400);
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(slave, TCSANOW, &tio);
    }

    const QString path = PortPath(number);
    const QByteArray linkPath = QFile::encodeName(path);
    struct stat st {};
    if (lstat(linkPath.constData(), &st) == 0) {
        // Only a left-over port name (a link to a pty or to nothing) is replaced.
        const QString target = QFileInfo(path).symLinkTarget();
        const bool leftOver = S_ISLNK(st.st_mode) && (target.startsWith(QLatin1String("/dev/pts/")) || !QFileInfo::exists(path));
        if (!leftOver) {
            close(master);
            close(slave);
            return fail(QStringLiteral("%1 exists and is not a port name of a virtual module").arg(path));
        }
        unlink(linkPath.constData());
    }
    QDir().mkpath(QFileInfo(path).path());
    if (symlink(name, linkPath.constData()) != 0) {
        const QString why = ErrnoText("symlink");
        close(master);
        close(slave);
        return fail(QStringLiteral("%1 (%2)").arg(why, path));
    }
    p.master = master;
    p.slave = slave;
    p.ptyName = QString::fromLocal8Bit(name);
    p.outBuf.clear();
    p.drainUntil.reset();
    ++p.plugCount;
    p.module->PowerUp(Clock::now());
    Emit(QStringLiteral("plugged %1 %2").arg(number).arg(p.ptyName));
    return true;
}

void Simulator::DoUnplug(Port& p, const char* why)
{
    Q_UNUSED(why);
    const QByteArray linkPath = QFile::encodeName(PortPath(p.module->Port()));
    char target[256] = {};
    const ssize_t n = readlink(linkPath.constData(), target, sizeof target - 1);
    if (n > 0 && QString::fromLocal8Bit(target, static_cast<int>(n)) == p.ptyName)
        unlink(linkPath.constData());
    if (p.master >= 0)
        close(p.master);
    if (p.slave >= 0)
        close(p.slave);
    p.master = -1;
    p.slave = -1;
    p.ptyName.clear();
    p.outBuf.clear();
    p.drainUntil.reset();
    p.departure = ++mDepartures;
    p.module->PowerDown();
    for (const QString& e : p.module->TakeEvents())
        Emit(e);
    Emit(QStringLiteral("unplugged %1").arg(p.module->Port()));
}

bool Simulator::Reappear(Port& p, TimePoint now)
{
    const int from = p.module->Port();
    const int reappearOn = p.module->Options().reappearOn;
    const int to = reappearOn >= 0 ? reappearOn : from;
    // The port name is made only once the module holding it has left and
    // removed it, so two modules that trade ports never share a name.
    if (PluggedAt(to, &p)) {
        if (p.waitingFor != to)
            Emit(QStringLiteral("waiting %1 for port %2").arg(from).arg(to));
        p.waitingFor = to;
        p.wake = now + kPortTakenRetry;
        return false;
    }
    p.waitingFor = -1;
    p.replugAt.reset();
    if (to != from) {
        p.module->MutableOptions().port = to;
        Emit(QStringLiteral("moved %1 to %2").arg(from).arg(to));
    }
    return DoPlug(p, nullptr);
}

void Simulator::Service(Port& p, TimePoint now)
{
    p.wake = TimePoint::max();
    if (!p.Plugged()) {
        if (!p.replugAt)
            return;
        if (now < *p.replugAt) {
            p.wake = *p.replugAt;
            return;
        }
        if (!Reappear(p, now))
            return;
    }

    const auto flush = [&p]() {
        while (!p.outBuf.isEmpty()) {
            const ssize_t n = write(p.master, p.outBuf.constData(), static_cast<size_t>(p.outBuf.size()));
            if (n > 0) {
                p.outBuf.remove(0, static_cast<int>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                p.outBuf.clear(); // the line is gone
            break;
        }
    };

    if (!p.drainUntil) {
        QByteArray out;
        p.wake = p.module->Advance(now, &out);
        p.outBuf.append(out);
        flush();
        for (const QString& e : p.module->TakeEvents())
            Emit(e);
        const std::optional<Departure> departure = p.module->TakeDeparture();
        if (!departure)
            return;
        p.replugMs = departure->replugMs;
        if (departure->drain)
            p.drainUntil = now + kDrainGrace;
    } else {
        flush();
    }

    if (p.drainUntil) {
        const bool read = p.outBuf.isEmpty() && UnreadByHost(p.slave) == 0;
        if (!read && now < *p.drainUntil) {
            p.wake = std::min(*p.drainUntil, now + std::chrono::milliseconds(2));
            return;
        }
    }
    DoUnplug(p, "departure");
    if (p.replugMs >= 0) {
        p.replugAt = now + std::chrono::milliseconds(p.replugMs);
        p.wake = *p.replugAt;
    }
}

void Simulator::DeliverEvents(std::unique_lock<std::mutex>& lock)
{
    // The handler runs without the lock, so that it may take its time; it
    // must not call the Simulator.
    std::deque<QString> events;
    events.swap(mPendingEvents);
    const std::function<void(const QString&)> handler = mEventHandler;
    lock.unlock();
    if (handler) {
        for (const QString& e : events)
            handler(e);
    }
}

void Simulator::ThreadMain()
{
    std::unique_lock<std::mutex> lock(mMutex);
    std::vector<char> buffer(4096);
    for (;;) {
        while (!mOps.empty()) {
            std::function<void()> op = std::move(mOps.front());
            mOps.pop_front();
            op();
        }
        if (mStopping) {
            mChanged.notify_all();
            break;
        }

        TimePoint now = Clock::now();
        TimePoint wake = TimePoint::max();
        for (auto& [number, port] : mPorts) {
            Service(*port, now);
            wake = std::min(wake, port->wake);
        }
        mChanged.notify_all();

        std::vector<pollfd> fds;
        std::vector<Port*> owners;
        fds.push_back({mWakeFd, POLLIN, 0});
        owners.push_back(nullptr);
        for (auto& [number, port] : mPorts) {
            if (!port->Plugged())
                continue;
            short events = POLLIN;
            if (!port->outBuf.isEmpty())
                events |= POLLOUT;
            fds.push_back({port->master, events, 0});
            owners.push_back(port.get());
        }

        DeliverEvents(lock);
        timespec ts {};
        timespec* timeout = nullptr;
        if (wake != TimePoint::max()) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now());
            if (left.count() < 0)
                left = std::chrono::nanoseconds(0);
            else if (left < kMinSleep)
                left = kMinSleep;
            ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
            timeout = &ts;
        }
        ppoll(fds.data(), fds.size(), timeout, nullptr);
        lock.lock();

        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            if (read(mWakeFd, &count, sizeof count) < 0) {
                // Nothing to drain.
            }
        }
        now = Clock::now();
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            Port* p = owners[i];
            for (;;) {
                const ssize_t n = read(p->master, buffer.data(), buffer.size());
                if (n > 0) {
                    p->module->Receive(buffer.data(), static_cast<int>(n), now);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                break;
            }
        }
    }
    DeliverEvents(lock);
}

}
