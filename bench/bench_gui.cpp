// How long the GUI thread of the real main window is blocked, against a
// virtual Kite-3G module whose line is throttled to 38400 baud, offscreen and
// with a private preferences store. Four phases:
//   status    idle with the module connected, several status timer ticks;
//   setting   a choice in a settings list of the visible page (activated);
//   identify  the module unplugged and plugged again, until the page shows it;
//   update    a full firmware update started from the Update tab, until the
//             module is shown again with the final message.
//
// Method: a heartbeat QTimer (Qt::PreciseTimer, 1 ms) on the GUI thread
// stamps every wake-up with the monotonic clock. While the thread runs a slot
// or waits inside one (e.g. for a reply on the serial line) the heartbeat
// cannot fire, so the largest gap between two wake-ups, less the 1 ms
// interval, is the longest time the event loop could not serve an event
// (a click, a repaint). Idle waits in the event loop itself do not count,
// and the figure does not depend on the granularity of the window's own
// timers. For the diagnosis, QApplication::notify is timed as well: the
// longest single event delivery of a phase and its receiver are printed,
// with the GUI thread's CPU time during the largest gap (little CPU in a long
// gap means the thread waited, e.g. on the line) and the requests the module
// received per command code.
//
// Before the window opens, single exchanges are timed on the throttled line
// with a link of the benchmark's own, so that a stall can be read as a number
// of exchanges. The last four lines are gui_stall_ms_status=,
// gui_stall_ms_setting=, gui_stall_ms_identify= and gui_stall_ms_update=.
//
// Then a module that misbehaves while its page is shown, each case with a
// window of its own: healthy and idle; silent (every request unanswered,
// lifted after a while); 300, 3,000 and 30,000 busy replies before every
// status read; replies trickling at a tenth of the line rate; unplugged in the
// middle of a status read (and plugged again). Per case: the largest stall
// and the time in stalls over 100 ms while the fault lasts, the time to the
// "not answering" message (unplug: to the removal shown), the time from
// lifting the fault to the page shown live again, and the time to close the
// window (during a pending status read where the case has one). One line per
// case: case_<name>= stall_ms unusable_ms message_ms recover_ms close_ms (-1:
// did not happen).
//
// Then the exchanges the window starts on a module that misbehaves, each case
// with a window of its own: the module plugged in again while it stays silent
// or busy during its identification (until the status line names the
// outcome), and the first list change, Open, Revert, Set Name and register
// write right after the module went silent (until the status line says it is
// not answering; for Open from the file dialog's answer on). One line per
// case: action_<name>= stall_ms message_ms (-1: did not happen).
//
// Usage: bench_gui [demo installation folder]
#include "app/ModuleRegisters.h"
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleSettings.h"
#include "app/UpdateChain.h"
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "engine/RunMode.h"
#include "model/CModuleInfo.h"
#include "pages/DevicePage.h"
#include "sim/Simulator.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QAction>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kPort = 3;
constexpr int kStatusReadCode = 0x9E;
constexpr int kHeartbeatMs = 1;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// What an event delivery was, taken before the delivery (the receiver may
// be gone after it, e.g. after a deferred delete).
struct Delivery
{
    const char* className = nullptr;
    QString objectName;
    int timerInterval = -1;
    const char* timerOwner = nullptr;
    QEvent::Type type = QEvent::None;

    Delivery(QObject* receiver, QEvent* event)
        : className(receiver->metaObject()->className())
        , objectName(receiver->objectName())
        , type(event->type())
    {
        if (auto* timer = qobject_cast<QTimer*>(receiver)) {
            timerInterval = timer->interval();
            if (timer->parent())
                timerOwner = timer->parent()->metaObject()->className();
        }
    }

    QString Text() const
    {
        QString text = QString::fromLatin1(className);
        if (!objectName.isEmpty())
            text += QStringLiteral(" '%1'").arg(objectName);
        if (timerInterval >= 0)
            text += QStringLiteral(" (%1 ms)").arg(timerInterval);
        if (timerOwner)
            text += QStringLiteral(" of %1").arg(QString::fromLatin1(timerOwner));
        switch (type) {
        case QEvent::Timer:
            return text + QStringLiteral(", timer event");
        case QEvent::MetaCall:
            return text + QStringLiteral(", queued call");
        case QEvent::SockAct:
            return text + QStringLiteral(", socket notifier");
        default:
            return text + QStringLiteral(", event type %1").arg(int(type));
        }
    }
};

// Times every outermost event delivery on the GUI thread.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (mDepth > 0 || receiver == mIgnored || thread() != QThread::currentThread())
            return QApplication::notify(receiver, event);
        const Delivery delivery(receiver, event);
        ++mDepth;
        const auto start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        const double ms = Ms(Clock::now() - start);
        --mDepth;
        if (ms > mLongestMs || ms > mSinceBeatMs) {
            const QString what = delivery.Text();
            if (ms > mLongestMs) {
                mLongestMs = ms;
                mLongest = what;
            }
            if (ms > mSinceBeatMs) {
                mSinceBeatMs = ms;
                mSinceBeat = what;
            }
        }
        return result;
    }

    // The longest event delivered since the last call, and its time.
    QString TakeSinceBeat(double* ms = nullptr)
    {
        if (ms)
            *ms = mSinceBeatMs;
        QString what = mSinceBeat;
        mSinceBeat.clear();
        mSinceBeatMs = 0;
        return what;
    }

    void ResetLongest()
    {
        mLongestMs = 0;
        mLongest.clear();
    }
    double LongestMs() const { return mLongestMs; }
    QString Longest() const { return mLongest; }
    void Ignore(QObject* o) { mIgnored = o; }

private:
    int mDepth = 0;
    QObject* mIgnored = nullptr;
    double mLongestMs = 0;
    QString mLongest;
    double mSinceBeatMs = 0;
    QString mSinceBeat;
};

// The heartbeat described above.
class Watchdog : public QObject
{
public:
    explicit Watchdog(TimedApplication& app)
        : mApp(app)
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(kHeartbeatMs);
        QObject::connect(&mTimer, &QTimer::timeout, this, [this] { Beat(); });
        app.Ignore(&mTimer);
        mTimer.start();
    }

    // The largest stall per kind of event that ran in the gap.
    const std::map<QString, double>& StallsByEvent() const { return mByEvent; }

    void Reset()
    {
        mByEvent.clear();
        mApp.TakeSinceBeat();
        mLast = Clock::now();
        mLastCpu = ThreadCpuMs();
        mMaxMs = 0;
        mMaxCpuMs = 0;
        mUnusableMs = 0;
        mBeats = 0;
        mApp.ResetLongest();
    }
    double StallMs() const { return mMaxMs; }
    // Time in stalls over 100 ms since the last Reset.
    double UnusableMs() const { return mUnusableMs; }
    double StallCpuMs() const { return mMaxCpuMs; }
    long Beats() const { return mBeats; }

private:
    void Beat()
    {
        const auto now = Clock::now();
        const double cpu = ThreadCpuMs();
        const double stall = std::max(0.0, Ms(now - mLast) - kHeartbeatMs);
        if (stall > 100)
            mUnusableMs += stall;
        if (stall > mMaxMs) {
            mMaxMs = stall;
            mMaxCpuMs = cpu - mLastCpu;
        }
        double eventMs = 0;
        const QString event = mApp.TakeSinceBeat(&eventMs);
        if (stall >= 2 * kHeartbeatMs) {
            // A gap that no single event delivery explains: the thread was
            // not scheduled, or ran the benchmark's own code.
            const QString cause = eventMs >= stall / 2 ? event : QStringLiteral("no long event delivery");
            double& byEvent = mByEvent[cause];
            byEvent = std::max(byEvent, stall);
        }
        mLast = now;
        mLastCpu = cpu;
        ++mBeats;
    }

    TimedApplication& mApp;
    QTimer mTimer;
    Clock::time_point mLast = Clock::now();
    double mLastCpu = 0;
    double mMaxMs = 0;
    double mMaxCpuMs = 0;
    double mUnusableMs = 0;
    long mBeats = 0;
    std::map<QString, double> mByEvent;
};

// Serves events until cond holds or the deadline passes, without sleeping on
// the GUI thread (a sleep here would count as a stall).
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    if (cond())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond())
            loop.quit();
    });
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return cond();
}

void Serve(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window with the update question answered Ok through its seam.
class BenchWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    bool ConfirmUpdate(const QString&) override
    {
        ++questions;
        return true;
    }
    int questions = 0;
};

struct NullProgress : CProgressIF
{
    void SetProgress(float f) override { last = f; }
    float GetProgress() const override { return last; }
    float last = 0;
};

// Median time of a few exchanges on the throttled line.
double TimeExchange(const std::function<int()>& exchange)
{
    std::vector<double> times;
    for (int k = 0; k < 5; ++k) {
        const auto start = Clock::now();
        if (exchange() != 0)
            return -1;
        times.push_back(Ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void CalibrateExchanges(calyxsim::Simulator& sim)
{
    CPosixSerialIF serial(sim.Pattern());
    NullProgress progress;
    CModuleProtocol protocol(&serial, &progress);
    if (!serial.Open(kPort)) {
        std::printf("exchange times: the port does not open\n");
        return;
    }
    const QByteArray word = sim.State(kPort).blocks.at({0, 0}).data;
    std::vector<unsigned char> buffer(64);
    CModuleProtocol::ModuleStatus status;
    unsigned char version = 0;
    QString text;
    const struct
    {
        const char* name;
        std::function<int()> exchange;
    } exchanges[] = {
        {"protocol version", [&] { return protocol.GetProtocolVersion(version); }},
        {"module status", [&] { return protocol.GetModuleStatus(status); }},
        {"serial number", [&] { return protocol.GetSerialNumber(text); }},
        {"module name", [&] { return protocol.GetModuleName(text); }},
        {"status registers, 15", [&] { return protocol.ReadDeviceMemory(1, 0, 0, buffer.data(), 15); }},
        {"status registers, 48", [&] { return protocol.ReadDeviceMemory(1, 0, 0, buffer.data(), 48); }},
        {"configuration word read", [&] { return protocol.ReadBlock(0, 0, buffer.data(), word.size()); }},
        {"configuration word write",
         [&] {
             return protocol.WriteBlock(0, 0, reinterpret_cast<const unsigned char*>(word.constData()), word.size());
         }},
    };
    std::printf("one exchange at 38400 baud (median of 5):\n");
    for (const auto& e : exchanges) {
        const double ms = TimeExchange(e.exchange);
        if (ms < 0)
            std::printf("  %-26s failed\n", e.name);
        else
            std::printf("  %-26s %6.1f ms\n", e.name, ms);
    }
    serial.Close();
}

QString RequestCounts(calyxsim::Simulator& sim)
{
    QStringList parts;
    for (int code = 0x80; code <= 0xA0; ++code) {
        const uint64_t n = sim.RequestCount(kPort, code);
        if (n > 0)
            parts << QStringLiteral("%1x%2").arg(code, 2, 16, QLatin1Char('0')).arg(n);
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(' '));
}

struct Phase
{
    const char* name;
    double stallMs = -1;
};

void Report(const char* name, const QString& what, Watchdog& dog, TimedApplication& app, calyxsim::Simulator& sim,
            Phase& phase)
{
    phase.stallMs = dog.StallMs();
    std::printf("%s: %s\n", name, qPrintable(what));
    std::printf("  largest stall %.1f ms (GUI thread CPU time in it %.1f ms), %ld heartbeats\n", dog.StallMs(),
                dog.StallCpuMs(), dog.Beats());
    std::printf("  longest event %.1f ms: %s\n", app.LongestMs(), qPrintable(app.Longest()));
    for (const auto& [event, ms] : dog.StallsByEvent())
        std::printf("    largest stall over %s: %.1f ms\n", qPrintable(event), ms);
    std::printf("  requests: %s\n", qPrintable(RequestCounts(sim)));
}


// --- A module that misbehaves -------------------------------------------------

struct CaseFigures
{
    const char* name = "";
    double stallMs = -1;
    double unusableMs = -1;
    double messageMs = -1;
    double recoverMs = -1;
    double closeMs = -1;
};

struct FaultCase
{
    const char* name;
    // Switches the misbehaviour on; empty for the healthy module.
    std::function<void(calyxsim::Simulator&)> apply;
    bool unplug = false;
};

QString StatusLineOf(MainWindow& w)
{
    auto* label = w.findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"));
    return label ? label->text() : QString();
}

// The page shows the module live: connected, answering, lists enabled.
bool ShownLive(MainWindow& w)
{
    DeviceListLocator& c = w.Locator();
    if (!c.Session().IsConnected() || c.IsDiscovering() || c.Session().AnswerState().NotAnswering())
        return false;
    auto* combo = w.VisiblePage()->findChild<QComboBox*>(QStringLiteral("mOutputProtocolComboBox"));
    return combo && combo->isEnabled() && w.VisiblePage()->HeaderLabel()->text().startsWith("Version:");
}

CaseFigures RunFaultCase(calyxsim::Simulator& sim, const MainWindowOptions& options, Watchdog& dog,
                         TimedApplication& app, const FaultCase& fc)
{
    constexpr auto kObserve = 8s;
    CaseFigures f;
    f.name = fc.name;
    sim.ClearFaults(kPort);
    if (!sim.IsPlugged(kPort))
        sim.Plug(kPort);
    auto window = std::make_unique<BenchWindow>(options);
    window->show();
    if (!WaitUntil([&] { return ShownLive(*window); }, 30s)) {
        std::printf("%s: the module was not shown: %s\n", fc.name, qPrintable(StatusLineOf(*window)));
        return f;
    }
    Serve(1500ms);
    DeviceListLocator& c = window->Locator();
    const auto notAnswering = [&] { return StatusLineOf(*window).contains(QStringLiteral("not answering")); };
    const auto removalShown = [&] { return !c.Session().IsConnected() && !c.IsDiscovering(); };

    dog.Reset();
    const auto start = Clock::now();
    if (fc.unplug) {
        // Unplugged while a status read waits for its reply.
        sim.AddFault(kPort, calyxsim::Fault::Silence());
        const uint64_t reads = sim.RequestCount(kPort, kStatusReadCode);
        WaitUntil([&] { return sim.RequestCount(kPort, kStatusReadCode) > reads; }, 5s);
        Serve(100ms);
        sim.Unplug(kPort);
    } else if (fc.apply) {
        fc.apply(sim);
    }
    if (fc.apply || fc.unplug) {
        if (WaitUntil([&] { return fc.unplug ? removalShown() : notAnswering(); }, kObserve))
            f.messageMs = Ms(Clock::now() - start);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kObserve - (Clock::now() - start));
    if (left.count() > 0)
        Serve(left);
    f.stallMs = dog.StallMs();
    f.unusableMs = dog.UnusableMs();
    std::printf("%s: status line \"%s\"\n", fc.name, qPrintable(StatusLineOf(*window)));
    std::printf("  largest stall %.1f ms, %.0f ms in stalls over 100 ms; longest event %.1f ms: %s\n", f.stallMs,
                f.unusableMs, app.LongestMs(), qPrintable(app.Longest()));
    std::printf("  requests: %s\n", qPrintable(RequestCounts(sim)));

    // Lifted: the module answers again (or is plugged in again).
    if (fc.apply || fc.unplug) {
        const auto lifted = Clock::now();
        sim.ClearFaults(kPort);
        if (fc.unplug)
            sim.Plug(kPort);
        if (WaitUntil([&] { return ShownLive(*window); }, 60s))
            f.recoverMs = Ms(Clock::now() - lifted);
        std::printf("  after lifting: \"%s\"\n", qPrintable(StatusLineOf(*window)));
        Serve(500ms);
    }

    // Closed, where the case has one during a pending status read.
    if (fc.apply && !fc.unplug) {
        fc.apply(sim);
        const uint64_t reads = sim.RequestCount(kPort, kStatusReadCode);
        WaitUntil([&] { return sim.RequestCount(kPort, kStatusReadCode) > reads && c.Session().Registers().ReadPending(); }, 10s);
        Serve(50ms);
        std::printf("  closing with a status read %s\n", c.Session().Registers().ReadPending() ? "pending" : "not pending");
    }
    const auto closing = Clock::now();
    window->close();
    window.reset();
    f.closeMs = Ms(Clock::now() - closing);
    sim.ClearFaults(kPort);
    return f;
}

std::vector<CaseFigures> RunFaultCases(calyxsim::Simulator& sim, const MainWindowOptions& options, Watchdog& dog,
                                       TimedApplication& app)
{
    using calyxsim::Fault;
    const auto busy = [](int n) {
        return [n](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Busy(n, kStatusReadCode)); };
    };
    const FaultCase cases[] = {
        {"healthy", {}},
        {"silent", [](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Silence()); }},
        {"busy_300", busy(300)},
        {"busy_3000", busy(3000)},
        {"busy_30000", busy(30000)},
        {"trickle_10", [](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Trickle(10)); }},
        {"unplug_read", {}, true},
    };
    std::vector<CaseFigures> figures;
    for (const FaultCase& fc : cases)
        figures.push_back(RunFaultCase(sim, options, dog, app, fc));
    return figures;
}


// --- Exchanges the window starts on a module that misbehaves -------------------

constexpr int kModuleStatusCode = 0x81;

struct ActionCase
{
    const char* name;
    // The module plugged in again under the fault (identification), instead
    // of an action on the page it shows.
    bool hotPlug = false;
    // The fault: for an action, set right before it.
    std::function<void(calyxsim::Simulator&)> fault;
    // The action, as a user starts it.
    std::function<void(BenchWindow&)> act;
    // The window in developer mode (the register panel).
    bool developer = false;
};

// Answers the next file dialog with path once it shows; the watchdog starts
// anew then (building the dialog is not the action's stall).
void ChooseFileSoon(const QString& path, Watchdog& dog)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, &dog] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        dialog->selectFile(path);
        dog.Reset();
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

CaseFigures RunActionCase(calyxsim::Simulator& sim, const MainWindowOptions& options, Watchdog& dog,
                          const ActionCase& ac, const QString& settingsFile)
{
    constexpr auto kObserve = 8s;
    CaseFigures f;
    f.name = ac.name;
    sim.ClearFaults(kPort);
    if (!sim.IsPlugged(kPort))
        sim.Plug(kPort);
    const int runMode = gRunMode;
    if (ac.developer)
        gRunMode = 3;
    auto window = std::make_unique<BenchWindow>(options);
    window->show();
    if (!WaitUntil([&] { return ShownLive(*window); }, 30s)) {
        std::printf("%s: the module was not shown: %s\n", ac.name, qPrintable(StatusLineOf(*window)));
        return f;
    }
    DeviceListLocator& c = window->Locator();
    if (!QFile::exists(settingsFile))
        c.Session().Settings().SaveSettingsFile(settingsFile);
    Serve(500ms);
    QString before = StatusLineOf(*window);
    if (ac.hotPlug) {
        sim.Unplug(kPort);
        WaitUntil([&] { return !c.Session().IsConnected() && !c.IsDiscovering(); }, 20s);
        Serve(200ms);
        ac.fault(sim);
        before = StatusLineOf(*window);
        dog.Reset();
        const auto start = Clock::now();
        sim.Plug(kPort);
        // The identification's outcome on the status line.
        if (WaitUntil([&] {
                const QString line = StatusLineOf(*window);
                return line != before && (line.contains(QStringLiteral("not answering")) ||
                                          line.startsWith(QStringLiteral("Connect")));
            },
                      kObserve))
            f.messageMs = Ms(Clock::now() - start);
        Serve(1s);
    } else {
        // Right after a status read, so that none is pending when the module
        // goes silent.
        const uint64_t reads = sim.RequestCount(kPort, kStatusReadCode);
        WaitUntil([&] { return sim.RequestCount(kPort, kStatusReadCode) > reads && !c.Session().Registers().ReadPending(); },
                  5s);
        ac.fault(sim);
        dog.Reset();
        const auto start = Clock::now();
        ac.act(*window);
        // The action's message (or the answering state's).
        if (WaitUntil([&] {
                const QString line = StatusLineOf(*window);
                return line.contains(QStringLiteral("not answering")) || line.contains(QStringLiteral("failed"));
            },
                      kObserve))
            f.messageMs = Ms(Clock::now() - start);
        Serve(300ms);
    }
    f.stallMs = dog.StallMs();
    std::printf("%s: status line \"%s\"\n", ac.name, qPrintable(StatusLineOf(*window)));
    std::printf("  largest stall %.1f ms; message after %.0f ms; requests: %s\n", f.stallMs, f.messageMs,
                qPrintable(RequestCounts(sim)));
    sim.ClearFaults(kPort);
    window->close();
    window.reset();
    gRunMode = runMode;
    return f;
}

std::vector<CaseFigures> RunActionCases(calyxsim::Simulator& sim, const MainWindowOptions& options, Watchdog& dog,
                                        const QString& settingsFile)
{
    using calyxsim::Fault;
    const auto silent = [](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Silence()); };
    const auto trigger = [](const char* name) {
        return [name](BenchWindow& w) {
            if (auto* action = w.findChild<QAction*>(QString::fromLatin1(name)))
                action->trigger();
        };
    };
    const ActionCase cases[] = {
        {"hotplug_silent", true, [](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Silence(kModuleStatusCode)); }, {}},
        {"hotplug_busy", true, [](calyxsim::Simulator& s) { s.AddFault(kPort, Fault::Busy(100000, kModuleStatusCode)); },
         {}},
        {"list_change", false, silent,
         [](BenchWindow& w) {
             auto* combo = w.VisiblePage()->findChild<QComboBox*>(QStringLiteral("mOutputProtocolComboBox"));
             const int index = (combo->currentIndex() + 1) % combo->count();
             combo->setCurrentIndex(index);
             emit combo->activated(index);
         }},
        {"open", false, silent,
         [settingsFile, trigger, &dog](BenchWindow& w) {
             ChooseFileSoon(settingsFile, dog);
             trigger("mOpenAction")(w);
         }},
        {"revert", false, silent, trigger("mRevertAction")},
        {"set_name", false, silent,
         [](BenchWindow& w) {
             w.VisiblePage()->InfoNameEdit()->setText(QStringLiteral("Bench"));
             if (auto* b = w.VisiblePage()->findChild<QPushButton*>(QStringLiteral("mInfoSetNamePushButton")))
                 b->click();
         }},
        {"register_write", false, silent,
         [](BenchWindow& w) {
             w.findChild<QLineEdit*>(QStringLiteral("mAddressLineEdit0"))->setText(QStringLiteral("3"));
             w.findChild<QLineEdit*>(QStringLiteral("mPokeValueLineEdit0"))->setText(QStringLiteral("1"));
             w.findChild<QPushButton*>(QStringLiteral("mPokePushButton0"))->click();
         },
         true},
    };
    std::vector<CaseFigures> figures;
    for (const ActionCase& ac : cases)
        figures.push_back(RunActionCase(sim, options, dog, ac, settingsFile));
    return figures;
}
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TimedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setApplicationName(QStringLiteral("Orvex Calyx"));

    const QString demoDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CALYX_DEMO_DIR);
    if (!QDir(demoDir).exists(QStringLiteral("types"))) {
        std::fprintf(stderr, "no demo installation in %s\n", qPrintable(demoDir));
        return 1;
    }

    QTemporaryDir ports;
    calyxsim::Simulator sim(ports.path() + QStringLiteral("/ttyACM%1"));
    calyxsim::ModuleOptions options;
    options.port = kPort;
    options.model = calyxsim::Model::Kite3g;
    options.baseDir = demoDir;
    options.stateFile = ports.filePath(QStringLiteral("state.json"));
    options.throttle = true;
    QString error;
    if (!sim.AddModule(options, &error) || !sim.Start(&error)) {
        std::fprintf(stderr, "virtual module: %s\n", qPrintable(error));
        return 1;
    }
    CalibrateExchanges(sim);
    sim.ResetCounters(kPort);

    MainWindowOptions windowOptions;
    windowOptions.portPattern = sim.Pattern();
    windowOptions.baseDir = demoDir;
    auto firstWindow = std::make_unique<BenchWindow>(windowOptions);
    BenchWindow& window = *firstWindow;
    window.show();
    DeviceListLocator& c = window.Locator();
    Watchdog dog(app);

    const auto shown = [&] {
        return c.Session().IsConnected() && !c.IsDiscovering() && window.VisiblePage()->HeaderLabel()->text().startsWith("Version:");
    };
    Phase status{"status"}, setting{"setting"}, identify{"identify"}, update{"update"};
    if (!WaitUntil(shown, 30s)) {
        std::fprintf(stderr, "the module was not shown: %s\n", qPrintable(c.Session().LastStatusMessage()));
        return 1;
    }
    std::printf("shown: %s, page type %d\n", qPrintable(window.VisiblePage()->HeaderLabel()->text()),
                window.CurrentPageType());

    // Idle with the module connected.
    {
        const int ticks = 6;
        Serve(300ms);
        sim.ResetCounters(kPort);
        dog.Reset();
        WaitUntil([&] { return sim.RequestCount(kPort, kStatusReadCode) >= uint64_t(ticks); }, 20s);
        Serve(100ms);
        Report("status", QStringLiteral("%1 status ticks").arg(sim.RequestCount(kPort, kStatusReadCode)), dog, app,
               sim, status);
    }

    // Settings list choices, each right after a status tick so that no tick
    // falls into the measured window.
    {
        auto* combo = window.VisiblePage()->findChild<QComboBox*>(QStringLiteral("mOutputProtocolComboBox"));
        if (!combo || !combo->isEnabled() || combo->count() < 2) {
            std::fprintf(stderr, "no usable settings list on the page\n");
            return 1;
        }
        double worst = 0, worstAction = 0;
        QString worstEvent;
        double worstEventMs = 0;
        const int changes = 4;
        for (int k = 0; k < changes; ++k) {
            sim.ResetCounters(kPort);
            WaitUntil([&] { return sim.RequestCount(kPort, kStatusReadCode) >= 1; }, 5s);
            Serve(20ms);
            sim.ResetCounters(kPort);
            dog.Reset();
            const int index = (combo->currentIndex() + 1) % combo->count();
            const auto start = Clock::now();
            combo->setCurrentIndex(index);
            emit combo->activated(index);
            worstAction = std::max(worstAction, Ms(Clock::now() - start));
            Serve(300ms);
            if (dog.StallMs() > worst) {
                worst = dog.StallMs();
                worstEvent = app.Longest();
                worstEventMs = app.LongestMs();
            }
        }
        setting.stallMs = worst;
        std::printf("setting: %d choices in mOutputProtocolComboBox\n", changes);
        std::printf("  largest stall %.1f ms; the activated() handler took up to %.1f ms\n", worst, worstAction);
        if (worstEventMs > 0)
            std::printf("  longest event besides the handler %.1f ms: %s\n", worstEventMs, qPrintable(worstEvent));
        std::printf("  requests of the last choice: %s\n", qPrintable(RequestCounts(sim)));
    }

    // Hot-plug: out, and in again until the page shows the module.
    {
        sim.Unplug(kPort);
        if (!WaitUntil([&] { return !c.Session().IsConnected() && !c.IsDiscovering(); }, 20s))
            std::fprintf(stderr, "the window did not notice the removal\n");
        Serve(200ms);
        sim.ResetCounters(kPort);
        dog.Reset();
        const auto start = Clock::now();
        sim.Plug(kPort);
        const bool back = WaitUntil(shown, 30s);
        const double took = Ms(Clock::now() - start);
        Report("identify",
               back ? QStringLiteral("shown again %1 ms after the plug").arg(took, 0, 'f', 0)
                    : QStringLiteral("NOT shown again"),
               dog, app, sim, identify);
    }

    // Full firmware update from the Update tab.
    {
        DevicePage* page = window.VisiblePage();
        const QString from = page->InstalledVersionEdit()->text();
        const QString to = page->DesiredVersionEdit()->text();
        Serve(200ms);
        sim.ResetCounters(kPort);
        dog.Reset();
        const auto start = Clock::now();
        page->UpdateButton()->click();
        const bool started = c.Session().Chain().UpdateInProgress();
        const bool done = started && WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && shown(); }, 15min);
        const double took = Ms(Clock::now() - start) / 1000.0;
        const QString message = window.VisiblePage()->UpdateMessageLabel()->text();
        Report("update",
               QStringLiteral("%1 -> %2, %3 after %4 s: \"%5\"")
                   .arg(from, to, started ? (done ? QStringLiteral("ended") : QStringLiteral("NOT ended"))
                                          : QStringLiteral("NOT started"))
                   .arg(took, 0, 'f', 1)
                   .arg(message),
               dog, app, sim, update);
        std::printf("  the update question was asked %d time(s)\n", window.questions);

        if (!started || !done || !c.Session().Chain().LastUpdateSucceeded())
            update.stallMs = -1;
    }

    window.close();
    firstWindow.reset();
    const std::vector<CaseFigures> cases = RunFaultCases(sim, windowOptions, dog, app);
    const std::vector<CaseFigures> actions =
        RunActionCases(sim, windowOptions, dog, ports.filePath(QStringLiteral("bench-settings.ini")));
    std::printf("goals: status and setting <= 50 ms, identify <= 150 ms\n");
    std::printf("goals of the fault cases: stall <= 100 ms, message <= 3000 ms, recover <= 2000 ms, close < 1000 ms\n");
    std::printf("%-14s %10s %12s %11s %11s %9s\n", "case", "stall_ms", "unusable_ms", "message_ms", "recover_ms",
                "close_ms");
    for (const CaseFigures& f : cases)
        std::printf("%-14s %10.1f %12.1f %11.0f %11.0f %9.0f\n", f.name, f.stallMs, f.unusableMs, f.messageMs,
                    f.recoverMs, f.closeMs);
    std::printf("goal of the action cases: stall <= 50 ms\n");
    std::printf("%-16s %10s %11s\n", "action", "stall_ms", "message_ms");
    for (const CaseFigures& f : actions)
        std::printf("%-16s %10.1f %11.0f\n", f.name, f.stallMs, f.messageMs);
    for (const Phase* p : {&status, &setting, &identify, &update})
        std::printf("gui_stall_ms_%s=%.1f\n", p->name, p->stallMs);
    for (const CaseFigures& f : cases)
        std::printf("case_%s=%.1f %.1f %.0f %.0f %.0f\n", f.name, f.stallMs, f.unusableMs, f.messageMs, f.recoverMs,
                    f.closeMs);
    for (const CaseFigures& f : actions)
        std::printf("action_%s=%.1f %.0f\n", f.name, f.stallMs, f.messageMs);
    return 0;
}
