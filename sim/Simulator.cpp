/*
 * Plays a set of virtual modules on pseudo-terminals, with one thread that plugs, serves and
 * unplugs them. Public calls either take mMutex and touch a module directly, or, where a port has
 * to appear or vanish, queue an operation that the thread runs while the caller waits. The thread
 * holds mMutex for its whole pass and gives it up only to deliver events and to sleep in ppoll; an
 * eventfd ends that sleep early. Each pass also signals mChanged, on which the Wait functions test
 * their conditions again. Events are queued under the lock and reach the handler after it is
 * released.
 */
#include "Simulator.h"

#include "ModulePort.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace calyxsim
{

namespace
{

// Shortest sleep between two looks at a module that has something due.
constexpr std::chrono::microseconds kMinSleep{200};
// How often a module due to reappear looks whether its port is free.
constexpr std::chrono::milliseconds kPortTakenRetry{10};

QString DefaultPattern()
{
    const QString fromEnv = qEnvironmentVariable("CALYX_PORT_PATTERN");
    // A pattern from the environment counts only if it holds the placeholder once; otherwise the
    // names would not differ by port or would repeat the number.
    if (fromEnv.count(QStringLiteral("%1")) == 1)
        return fromEnv;
    return QStringLiteral("/dev/ttyACM%1");
}

}

Simulator::Simulator(const QString& pattern) : mPattern(pattern.isEmpty() ? DefaultPattern() : pattern)
{
    // On failure this stays negative and Start refuses to run. It must not block, because the
    // thread also reads it when ppoll woke for another reason.
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Simulator::~Simulator()
{
    // The thread polls mWakeFd and Wake writes to it, so the thread has to end before the
    // descriptor is closed.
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

void Simulator::PublishUsbIdentity(const QString& sysfsRoot)
{
    // DoPlug passes mUsb to each plug, so a call before Start covers the first plugs too.
    std::lock_guard<std::mutex> lock(mMutex);
    mUsb = UsbSysfs(sysfsRoot);
}

// Gives the module a port number refers to now. The map key is the number a module was added
// under, while Number() changes when it moves, so the search goes by Number(). Several modules can
// carry one number if at most one is plugged: the plugged one wins, else the one with the highest
// LastUnplug(). The caller must hold mMutex.
ModulePort* Simulator::Find(int port) const
{
    ModulePort* last = nullptr;
    for (const auto& [home, p] : mPorts) {
        if (p->Number() != port)
            continue;
        if (p->Plugged())
            return p.get();
        if (!last || p->LastUnplug() > last->LastUnplug())
            last = p.get();
    }
    return last;
}

// Tells whether another module occupies the port; except is the module that wants it and must not
// block itself.
ModulePort* Simulator::PluggedAt(int port, const ModulePort* except) const
{
    for (const auto& [home, p] : mPorts) {
        if (p.get() != except && p->Plugged() && p->Number() == port)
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
        // Both tests are needed after a move: a module added on 0 and now on 3 still owns key 0
        // and answers to 3, so both numbers are refused.
        if (mPorts.count(options.port) || Find(options.port)) {
            if (error)
                *error = QStringLiteral("port %1 is already played").arg(options.port);
            return false;
        }
        auto p = std::make_unique<ModulePort>(std::make_unique<VirtualModule>(options));
        if (!p->Module().LoadError().isEmpty()) {
            if (error)
                *error = p->Module().LoadError();
            return false;
        }
        if (!p->Module().InputError().isEmpty()) {
            if (error)
                *error = p->Module().InputError();
            return false;
        }
        mPorts[options.port] = std::move(p);
        running = mRunning;
    }
    // Plug locks mMutex itself, and the mutex is not recursive, so this runs after the block above
    // has released it.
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
        // Set before the thread starts and under the lock, which ThreadMain takes first;
        // RunOnThread below would refuse the work if mRunning were still false.
        mRunning = true;
        mStopping = false;
        mThread = std::thread(&Simulator::ThreadMain, this);
    }
    bool ok = true;
    // All modules are tried even after one fails, so error ends up with the last failure. One
    // failure stops the whole simulator again, including the ports that did plug.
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
            // Without this a module waiting to come back would keep its schedule and could
            // reappear after a later Start.
            port->CancelReappearance();
            if (port->Plugged())
                DoUnplug(*port);
        }
        // Set inside the operation, so the thread sees it only after the modules have been
        // unplugged. From here on RunOnThread takes no more work.
        mStopping = true;
    });
    // The lock is not held here: the thread needs it to finish its pass and would never end
    // otherwise.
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

// Runs op on the simulator's thread with mMutex held and returns once it is done; false means that
// op did not run. The caller must not hold mMutex. Since op already runs under the lock, it must
// use Find, DoPlug and the like, not the public calls that lock again.
bool Simulator::RunOnThread(const std::function<void()>& op)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mRunning || mStopping)
        return false;
    // Waiting here would block the one thread that can run the operation.
    if (std::this_thread::get_id() == mThread.get_id()) {
        op();
        return true;
    }
    bool done = false;
    // The lambda refers to op and done on this stack frame, which is sound because the wait below
    // does not end before it has run. ThreadMain empties the queue before it looks at mStopping,
    // so no waiting caller is left behind.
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
        ModulePort* p = Find(port);
        if (!p) {
            if (error)
                *error = QStringLiteral("no module on port %1").arg(port);
            return;
        }
        // A planned return is dropped, so that the module does not get plugged by hand and by
        // schedule. A module already plugged counts as success.
        p->CancelReappearance();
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
        ModulePort* p = Find(port);
        if (!p)
            return;
        // Done even when the module is already out, so an unplug during a reboot keeps it out.
        p->CancelReappearance();
        if (p->Plugged())
            DoUnplug(*p);
        ok = true;
    });
    return ok;
}

bool Simulator::Reboot(int port)
{
    bool ok = false;
    RunOnThread([&] {
        ModulePort* p = Find(port);
        if (!p || !p->Plugged())
            return;
        Emit(QStringLiteral("reboot %1").arg(port));
        DoUnplug(*p);
        // A negative delay counts as 0, which makes the module due at once.
        p->ScheduleReappearance(Clock::now(), std::max(0, p->Module().Options().rebootDelayMs));
        ok = true;
    });
    return ok;
}

bool Simulator::IsPlugged(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p && p->Plugged();
}

QString Simulator::PtyPath(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    // Empty while the module is out, since the name belongs to one plug and may differ at the
    // next.
    return p && p->Plugged() ? p->PtyName() : QString();
}

int Simulator::PlugCount(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->PlugCount() : 0;
}

bool Simulator::AddFault(int port, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p)
        return false;
    p->Module().AddFault(fault);
    return true;
}

bool Simulator::ClearFaults(int port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p)
        return false;
    p->Module().ClearFaults();
    return true;
}

bool Simulator::SetRegister(int port, int address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    // Valid addresses are 0 to 63; 64 is refused.
    if (!p || address < 0 || address >= kStatusRegisterCount)
        return false;
    p->Module().SetRegister(address, value);
    return true;
}

bool Simulator::SetMemory(int port, uint8_t interface, uint8_t device, uint32_t address, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p)
        return false;
    p->Module().SetMemory(interface, device, address, value);
    return true;
}

bool Simulator::SetInput(int port, const QStringList& assignments, QString* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p) {
        if (error)
            *error = QStringLiteral("no module on port %1").arg(port);
        return false;
    }
    return p->Module().SetInput(assignments, error);
}

QByteArray Simulator::StatusRegisters(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->Module().StatusRegisters() : QByteArray();
}

uint64_t Simulator::RequestCount(int port, int code) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->Module().RequestCount(code) : 0;
}

LineCounts Simulator::Line(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->Module().Line() : LineCounts();
}

void Simulator::ResetCounters(int port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (ModulePort* p = Find(port))
        p->Module().ResetCounters();
}

std::optional<ImageRecord> Simulator::Image(int port, const QString& key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->Module().Image(key) : std::nullopt;
}

ModuleState Simulator::State(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p ? p->Module().State() : ModuleState();
}

bool Simulator::UpdateState(int port, const std::function<void(ModuleState&)>& change)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p)
        return false;
    // The callback runs under mMutex, so it must not call the Simulator.
    p->Module().UpdateState(change);
    return true;
}

bool Simulator::RunsApplication(int port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const ModulePort* p = Find(port);
    return p && p->Module().RunsApplication();
}

bool Simulator::UpdateOptions(int port, const std::function<void(ModuleOptions&)>& change)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ModulePort* p = Find(port);
    if (!p)
        return false;
    ModuleOptions& o = p->Module().MutableOptions();
    // A full copy, because o is a reference to the live options that change may alter in any way.
    const ModuleOptions before = o;
    change(o);
    // A module's port, board and state file are fixed.
    o.port = before.port;
    o.model = before.model;
    o.stateFile = before.stateFile;
    // The sleeping thread worked out its timeout from the old options; waking it makes it serve
    // the modules again with the new ones.
    Wake();
    return true;
}

bool Simulator::WaitFor(int port, const std::function<bool(const VirtualModule&)>& pred, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition is tested before the first wait, so one that already holds returns at once,
    // and then after each signal. pred runs under mMutex and must neither block nor call the
    // Simulator.
    return mChanged.wait_for(lock, timeout, [&] {
        const ModulePort* p = Find(port);
        return p && pred(p->Module());
    });
}

bool Simulator::WaitPlugged(int port, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const ModulePort* p = Find(port);
        return p && p->Plugged();
    });
}

bool Simulator::WaitUnplugged(int port, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const ModulePort* p = Find(port);
        // An unknown port does not count as unplugged; the call then runs into its timeout.
        return p && !p->Plugged();
    });
}

bool Simulator::WaitPlugCount(int port, int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
        const ModulePort* p = Find(port);
        // The count tells a finished reboot from a module that has not left yet: after the first
        // plug, waiting for 2 returns only when it has gone and come back.
        return p && p->Plugged() && p->PlugCount() >= count;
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
    // Needs mMutex. The line is only stored here; DeliverEvents passes it on at the end of the
    // pass.
    mPendingEvents.push_back(line);
}

bool Simulator::DoPlug(ModulePort& p, QString* error)
{
    const int number = p.Number();
    QString why;
    // Checked before the port is made, since the path depends on the number alone and two plugged
    // modules would claim the same name.
    if (PluggedAt(number, &p)) {
        why = QStringLiteral("the port is held by another module");
    } else if (p.Plug(PortPath(number), mUsb, &why)) {
        Emit(QStringLiteral("plugged %1 %2").arg(number).arg(p.PtyName()));
        return true;
    }
    if (error)
        *error = QStringLiteral("port %1: %2").arg(number).arg(why);
    Emit(QStringLiteral("error port %1: %2").arg(number).arg(why));
    return false;
}

void Simulator::DoUnplug(ModulePort& p)
{
    // The counter grows with every departure, so Find can order modules that left the same port
    // without relying on the clock.
    for (const QString& e : p.Unplug(++mDepartures))
        Emit(e);
    Emit(QStringLiteral("unplugged %1").arg(p.Number()));
}

bool Simulator::Reappear(ModulePort& p, TimePoint now)
{
    const int from = p.Number();
    const int reappearOn = p.Module().Options().reappearOn;
    // A negative reappearOn means the module returns to the port it left.
    const int to = reappearOn >= 0 ? reappearOn : from;
    // The port name is made only once the module holding it has left and
    // removed it, so two modules that trade ports never share a name.
    if (PluggedAt(to, &p)) {
        if (p.WaitForPort(to))
            Emit(QStringLiteral("waiting %1 for port %2").arg(from).arg(to));
        // The schedule is kept, so the module is still due and Service tries again after 10 ms
        // until the port is free.
        p.SetWake(now + kPortTakenRetry);
        return false;
    }
    p.StopWaiting();
    // Cancelled before the plug: if DoPlug fails, the module stays out and an error event tells of
    // it, instead of a new try on each pass.
    p.CancelReappearance();
    if (to != from) {
        // Must come before DoPlug, which builds the path from the module's current number.
        p.Module().MutableOptions().port = to;
        Emit(QStringLiteral("moved %1 to %2").arg(from).arg(to));
    }
    return DoPlug(p, nullptr);
}

void Simulator::Service(ModulePort& p, TimePoint now)
{
    // Clears the deadline of the last pass; a module that is out with no return planned then
    // leaves the thread asleep.
    p.SetWake(TimePoint::max());
    if (!p.Plugged()) {
        const std::optional<TimePoint> replugAt = p.ReappearAt();
        if (!replugAt)
            return;
        if (now < *replugAt) {
            p.SetWake(*replugAt);
            return;
        }
        if (!Reappear(p, now))
            return;
    }
    QStringList events;
    const bool leaves = p.Exchange(now, &events);
    for (const QString& e : events)
        Emit(e);
    if (!leaves)
        return;
    DoUnplug(p);
    p.ScheduleReappearance(now);
}

void Simulator::DeliverEvents(std::unique_lock<std::mutex>& lock)
{
    // The handler runs without the lock, so that it may take its time; it
    // must not call the Simulator.
    std::deque<QString> events;
    // Taken out under the lock, so lines queued while the handler runs go into an empty queue and
    // keep their order.
    events.swap(mPendingEvents);
    // A copy, because SetEventHandler may replace the member once the lock is released. Without a
    // handler the events are dropped.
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
            // Wakes the callers whose operations ran in this last pass, Stop among them.
            mChanged.notify_all();
            break;
        }

        TimePoint now = Clock::now();
        TimePoint wake = TimePoint::max();
        for (auto& [number, port] : mPorts) {
            Service(*port, now);
            // The earliest deadline of all modules sets the sleep; max means that nothing is due.
            wake = std::min(wake, port->Wake());
        }
        mChanged.notify_all();

        std::vector<pollfd> fds;
        std::vector<ModulePort*> owners;
        fds.push_back({mWakeFd, POLLIN, 0});
        owners.push_back(nullptr);
        for (auto& [number, port] : mPorts) {
            if (!port->Plugged())
                continue;
            short events = POLLIN;
            // POLLOUT is asked for only with data waiting: a terminal with room is always
            // writable, and ppoll would return at once on every pass.
            if (port->HasUnsent())
                events |= POLLOUT;
            fds.push_back({port->Master(), events, 0});
            owners.push_back(port.get());
        }

        // Returns with the lock released. An operation queued from here on is not missed, because
        // its Wake leaves the eventfd readable and ppoll returns at once.
        DeliverEvents(lock);
        timespec ts {};
        timespec* timeout = nullptr;
        if (wake != TimePoint::max()) {
            // Measured after the handler has run, since that may have used up part of the time. An
            // overdue module gives 0, one due in 50 microseconds gives 200, and 1.5 s splits into
            // 1 s and 500000000 ns.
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
            // One read resets the counter to zero, however many times Wake was called.
            if (read(mWakeFd, &count, sizeof count) < 0) {
                // Nothing to drain.
            }
        }
        now = Clock::now();
        // Index 0 is the eventfd, which has no owner. A port that is ready only for writing needs
        // nothing here, as the next pass serves it.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            owners[i]->ReadFromHost(buffer.data(), static_cast<int>(buffer.size()), now);
        }
    }
    // The loop ends with the lock held and the last lines still queued, such as those for the
    // modules Stop unplugged. They are delivered before the thread ends, so Stop returns after the
    // handler has had them.
    DeliverEvents(lock);
}

}
