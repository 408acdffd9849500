/*
 * Drives a remote serial port through gensio: Open builds a telnet, optional TLS and TCP stack,
 * waits for the connection and then for the line settings, and only then publishes it as
 * mConnection. The library's callbacks fill a shared Connection under its mutex and signal its
 * condition variable; Read, Write and Purge wait there with deadlines of their own. A process-wide
 * list of claimed URLs keeps looking links and using links from colliding. A failed open or a
 * close must end with exactly one side freeing the Connection, either the caller or the close
 * callback.
 */
#include "link/CRfc2217SerialIF.h"

#include "link/CertificateName.h"
#include "link/GensioLoop.h"
#include "link/Log.h"
#include "link/PortPattern.h"

#include <QCoreApplication>
#include <QFile>

#include <gensio/gensio.h>
#include <gensio/gensio_control.h>
#include <gensio/gensio_err.h>
#include <gensio/sergensio.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>

namespace
{

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Open requests these three values and later compares the server's answers with them. The failure
// texts spell out "38400 baud 8N1" themselves, so a change here needs a change there too.
constexpr unsigned kBaud = 38400;
constexpr unsigned kDataBits = 8;
constexpr unsigned kStopBits = 1;
// Longest drain of the input, as on a local port.
constexpr int kPurgeLimitMs = 500;
// Input held for a reader before the connection stops reading.
constexpr int kMaxBuffered = 256 * 1024;
// How long a close waits for the library before it lets go of the connection.
constexpr int kCloseWaitMs = 1000;
// The most of a port server's own words shown.
constexpr int kServerTextLimit = 200;

// The URLs the links of this process have open, and whether only to look.
struct Holders
{
    std::mutex m;
    std::condition_variable cv;
    // True marks a link that only looks, false one that uses the port. A URL has at most one
    // entry, made by the link whose mClaimed names it.
    std::map<QString, bool> looksOnly;
};

Holders& TheHolders()
{
    // Built on first use, which C++ makes thread-safe, so links may be created from different
    // threads without any set-up.
    static Holders holders;
    return holders;
}


// What the server wrote before it closed, shown safely: printable ASCII only.
QString ServerWords(const QByteArray& bytes)
{
    // Other bytes are dropped, not replaced, and simplified() then trims the ends and joins runs
    // of blanks: "Port already\r\nin use\r\n" becomes "Port already in use".
    QString text;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7f)
            text += QLatin1Char(c);
        else if (c == '\r' || c == '\n' || c == '\t')
            text += QLatin1Char(' ');
        if (text.size() >= kServerTextLimit)
            break;
    }
    return text.simplified();
}

// A gensio string option value in double quotes.
QByteArray Quoted(const QString& value)
{
    // The quotes keep a comma, blank or parenthesis in a path from ending the option, and a
    // backslash goes before each quote or backslash inside: a"b.pem becomes "a\"b.pem".
    QByteArray out = "\"";
    for (const char c : QFile::encodeName(value)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

}

struct CRfc2217SerialIF::Connection
{
    // Guards the fields that the callbacks and the waiting calls share. io is the exception: it is
    // set once when the stack is built and read without the lock.
    std::mutex m;
    std::condition_variable cv;
    gensio* io = nullptr;
    QByteArray in;
    bool readPaused = false;
    bool openDone = false;
    int openError = 0;
    int readError = 0; // the connection ended (GE_REMCLOSE, ...)
    bool writeReady = false;
    // Requests still unanswered: Open sets it to 4 and each SettingDone takes one off.
    int settingsPending = 0;
    int settingsError = 0;
    unsigned baud = 0, dataBits = 0, parity = 0, stopBits = 0;
    bool closeDone = false;
    bool orphan = false; // nobody waits: the close callback frees it
    bool certFailed = false;
    QString certReason;

    // Receives the library's events for one connection, with the Connection as user data. It only
    // records what happened and wakes the waiters; the decisions are made in Open, Read, Write and
    // Purge.
    static int Event(gensio* io, void* user, int event, int err, unsigned char* buf, gensiods* len,
                     const char* const* /*aux*/)
    {
        auto* c = static_cast<Connection*>(user);
        std::lock_guard<std::mutex> lock(c->m);
        switch (event) {
        case GENSIO_EVENT_READ:
            if (err) {
                // An error ends the connection for good: nothing resets readError, and the waits
                // in Read, Write and Purge test it so that they stop early.
                c->readError = err;
                gensio_set_read_callback_enable(io, false);
            } else {
                // Leaving *len unchanged tells gensio that all the bytes were taken, so the whole
                // block has to be appended even when it passes the limit.
                c->in.append(reinterpret_cast<const char*>(buf), static_cast<int>(*len));
                if (c->in.size() > kMaxBuffered) {
                    // Stopping the callbacks lets the data back up towards the server instead of
                    // growing this buffer without bound. Read or Purge turns them on again when
                    // readPaused is set.
                    gensio_set_read_callback_enable(io, false);
                    c->readPaused = true;
                }
            }
            c->cv.notify_all();
            return 0;
        case GENSIO_EVENT_WRITE_READY:
            c->writeReady = true;
            // The event would keep firing while the connection can take data, so it is switched
            // off here and Write enables it again for each wait.
            gensio_set_write_callback_enable(io, false);
            c->cv.notify_all();
            return 0;
        case GENSIO_EVENT_POSTCERT_VERIFY:
            if (err) {
                c->certFailed = true;
                if (buf && len && *len > 0)
                    c->certReason = QString::fromUtf8(reinterpret_cast<const char*>(buf), static_cast<int>(*len));
            }
            // This answer leaves the verdict on the certificate to the library; the failure is
            // only noted so that Open can pick a fitting message.
            return GE_NOTSUP;
        default:
            return GE_NOTSUP;
        }
    }

    static void OpenDone(gensio*, int err, void* user)
    {
        auto* c = static_cast<Connection*>(user);
        std::lock_guard<std::mutex> lock(c->m);
        c->openDone = true;
        c->openError = err;
        c->cv.notify_all();
    }

    static void CloseDone(gensio* io, void* user)
    {
        auto* c = static_cast<Connection*>(user);
        // Copied under the lock and acted on after it is released, because deleting c destroys the
        // mutex.
        bool orphan = false;
        {
            std::lock_guard<std::mutex> lock(c->m);
            c->closeDone = true;
            orphan = c->orphan;
            if (!orphan)
                c->cv.notify_all();
        }
        // With orphan set no other code uses c any more, so it is freed here. Otherwise Release is
        // still waiting and frees it.
        if (orphan) {
            gensio_free(io);
            delete c;
        }
    }

    // Common end of the four setting requests; field selects where the confirmed value goes. The
    // value is stored as the server reports it, since it may differ from the one asked for, and
    // Open compares them.
    static void SettingDone(sergensio*, int err, unsigned value, void* user, unsigned Connection::*field)
    {
        auto* c = static_cast<Connection*>(user);
        std::lock_guard<std::mutex> lock(c->m);
        --c->settingsPending;
        if (err)
            c->settingsError = err;
        else
            c->*field = value;
        c->cv.notify_all();
    }
    static void BaudDone(sergensio* s, int err, unsigned v, void* u) { SettingDone(s, err, v, u, &Connection::baud); }
    static void DataBitsDone(sergensio* s, int err, unsigned v, void* u) { SettingDone(s, err, v, u, &Connection::dataBits); }
    static void ParityDone(sergensio* s, int err, unsigned v, void* u) { SettingDone(s, err, v, u, &Connection::parity); }
    static void StopBitsDone(sergensio* s, int err, unsigned v, void* u) { SettingDone(s, err, v, u, &Connection::stopBits); }

    // Closes and frees the connection: waits for the library up to
    // kCloseWaitMs, then leaves the rest to the close callback.
    static void Release(Connection* c)
    {
        // The library's functions are called without c->m held: its
        // callbacks take c->m.
        if (gensio_close(c->io, CloseDone, c) != 0) {
            // A close that could not be started brings no callback, so nobody else would free the
            // connection.
            gensio_free(c->io);
            delete c;
            return;
        }
        std::unique_lock<std::mutex> lock(c->m);
        if (c->cv.wait_for(lock, milliseconds(kCloseWaitMs), [c] { return c->closeDone; })) {
            // The lock must be released before the delete, or its destructor would unlock a mutex
            // that no longer exists.
            lock.unlock();
            gensio_free(c->io);
            delete c;
            return;
        }
        // Set under the same lock as the last look at closeDone. CloseDone therefore either came
        // first and was seen here, or comes later and sees orphan, so the connection is freed
        // once.
        c->orphan = true;
    }
};

// A pattern that does not parse is not reported here: mUrl stays empty and each Open then fails
// with EINVAL and the text in mPatternError.
CRfc2217SerialIF::CRfc2217SerialIF(const QString& pattern)
    : mPattern(pattern)
    , mUrl(PortUrl::Parse(pattern, &mPatternError))
{
}

// Besides the connection, this gives back the URL claim, which would otherwise stay in the
// process-wide list after the link is gone.
CRfc2217SerialIF::~CRfc2217SerialIF()
{
    Close();
}

QString CRfc2217SerialIF::PortPath(int portNumber) const
{
    return PortPattern::PathFor(mPattern, portNumber);
}

// Once an open has run into its time-out, later opens through this link fail at once with
// ETIMEDOUT until this is called.
void CRfc2217SerialIF::PrepareDiscovery()
{
    mHostSilent = false;
}

// The entry is made before the connection is started, so this is already true while the other link
// is still opening.
bool CRfc2217SerialIF::HeldHere(const QString& url)
{
    Holders& h = TheHolders();
    std::lock_guard<std::mutex> lock(h.m);
    const auto it = h.looksOnly.find(url);
    return it != h.looksOnly.end() && !it->second;
}

// Enters url in the process's list before an open. A looking link gives way at once if there is
// any entry, even another look; a using link waits for a look to finish. False means the open must
// not go on.
bool CRfc2217SerialIF::Claim(const QString& url)
{
    Holders& h = TheHolders();
    std::unique_lock<std::mutex> lock(h.m);
    if (mLooksOnly) {
        if (h.looksOnly.count(url))
            return false;
        h.looksOnly[url] = true;
        mClaimed = url;
        return true;
    }
    // A look in progress ends within an open's and a close's time-out.
    h.cv.wait_for(lock, milliseconds(kOpenTimeoutMs + kCloseWaitMs), [&] {
        const auto it = h.looksOnly.find(url);
        return it == h.looksOnly.end() || !it->second;
    });
    // If another entry is still there, the open goes on without a claim and the server decides
    // whether the port is free. mClaimed stays empty, so Unclaim will not remove the other link's
    // entry.
    if (!h.looksOnly.count(url)) {
        h.looksOnly[url] = false;
        mClaimed = url;
    }
    return true;
}

void CRfc2217SerialIF::Unclaim()
{
    // Nothing was claimed, as when Open failed on an earlier check or another link holds the
    // entry.
    if (mClaimed.isEmpty())
        return;
    Holders& h = TheHolders();
    {
        std::lock_guard<std::mutex> lock(h.m);
        h.looksOnly.erase(mClaimed);
    }
    // Wakes opens that wait in Claim for this entry to go.
    h.cv.notify_all();
    mClaimed.clear();
}

// Common way out of a failed Open: gives back the claim and keeps the error for LastOpenError and
// LastOpenErrorText. It returns false so that Open can return its result directly. The port number
// is reset last because the log line still needs it.
bool CRfc2217SerialIF::Fail(int error, const QString& text)
{
    Unclaim();
    mLastOpenError = error;
    mLastOpenErrorText = text;
    qCDebug(lcLink).noquote() << "open" << PortPath(mPortNumber) << "failed:" << text;
    mPortNumber = -1;
    return false;
}

void CRfc2217SerialIF::InterruptWaits()
{
    // The flag is set before the locks are taken. A waiter that tested it too early is already
    // waiting once c->m can be taken here, so the wake-up below is not lost. It stays set until
    // ResumeWaits, and until then Read returns 0 at once.
    mInterrupted = true;
    std::lock_guard<std::mutex> swap(mSwapMutex);
    for (Connection* c : {mConnection, mOpening}) {
        if (c) {
            std::lock_guard<std::mutex> lock(c->m);
            c->cv.notify_all();
        }
    }
}

void CRfc2217SerialIF::ResumeWaits()
{
    mInterrupted = false;
}

bool CRfc2217SerialIF::Open(int portNumber)
{
    if (IsOpen())
        Close();
    mPortNumber = portNumber;
    const QString url = PortPath(portNumber);
    if (!mUrl)
        return Fail(EINVAL, QCoreApplication::translate("CRfc2217SerialIF", "%1 is no usable port URL: %2").arg(mPattern, mPatternError));
    if (portNumber < 0 || portNumber >= kPortCount)
        return Fail(ENOENT, QCoreApplication::translate("CRfc2217SerialIF", "%1: no such port").arg(url));
    // The checks up to here use no network, so a refused URL causes no traffic at all.
    if (!mUrl->tls && !mUrl->HostIsLoopback() && !PlainTextPorts::Allowed())
        return Fail(EACCES, QCoreApplication::translate("CRfc2217SerialIF", "%1 is refused: a plain-text connection to another host can be read and changed "
                               "on the way. Use rfc2217+tls://, or allow it with --insecure.")
                                .arg(url));
    if (mHostSilent)
        return Fail(ETIMEDOUT, QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 did not answer").arg(url));
    gensio_os_funcs* funcs = GensioLoop::Funcs();
    if (!funcs)
        return Fail(ENOSYS, QCoreApplication::translate("CRfc2217SerialIF", "network ports cannot be used: the gensio library could not be set up"));
    if (!Claim(url))
        return Fail(EALREADY, QCoreApplication::translate("CRfc2217SerialIF", "%1 is in use in this program").arg(url));

    // The layers are named from the outermost inwards, for example
    // telnet(rfc2217),ssl(CA="ca.pem"),tcp,host,7001.
    QByteArray stack = "telnet(rfc2217),";
    if (mUrl->tls)
        stack += "ssl(CA=" + Quoted(mUrl->caFile) + "),";
    stack += "tcp," + mUrl->host.toLatin1() + ',' + QByteArray::number(mUrl->TcpPort(portNumber));

    auto* c = new Connection;
    if (const int rv = str_to_gensio(stack.constData(), funcs, &Connection::Event, c, &c->io); rv != 0) {
        delete c;
        return Fail(EINVAL, QCoreApplication::translate("CRfc2217SerialIF", "%1 cannot be used: %2").arg(url, QString::fromUtf8(gensio_err_to_str(rv))));
    }
    {
        // From here on InterruptWaits, called from another thread, can wake this open.
        std::lock_guard<std::mutex> swap(mSwapMutex);
        mOpening = c;
    }
    const auto start = Clock::now();
    // One deadline covers both connecting and the line settings: if connecting takes 1800 ms, 1200
    // ms are left for the confirmations.
    const auto deadline = start + milliseconds(kOpenTimeoutMs);

    // Gives up on the connection: a close that ends in the library's own time.
    const auto abandon = [this, c] {
        {
            std::lock_guard<std::mutex> swap(mSwapMutex);
            mOpening = nullptr;
        }
        std::unique_lock<std::mutex> lock(c->m);
        // Set before the close starts, so that CloseDone frees the connection whenever it comes.
        // After abandon() the caller must not touch c again.
        c->orphan = true;
        lock.unlock();
        if (gensio_close(c->io, &Connection::CloseDone, c) != 0) {
            gensio_free(c->io);
            delete c;
        }
    };

    if (const int rv = gensio_open(c->io, &Connection::OpenDone, c); rv != 0) {
        gensio_free(c->io);
        delete c;
        std::lock_guard<std::mutex> swap(mSwapMutex);
        mOpening = nullptr;
        return Fail(ECONNREFUSED, QCoreApplication::translate("CRfc2217SerialIF", "%1 cannot be reached: %2").arg(url, QString::fromUtf8(gensio_err_to_str(rv))));
    }
    int openError = 0;
    bool certFailed = false;
    {
        std::unique_lock<std::mutex> lock(c->m);
        if (!c->cv.wait_until(lock, deadline, [&] { return c->openDone || mInterrupted; })) {
            lock.unlock();
            abandon();
            // Set only when the time ran out, not on a refusal or an interruption, since those say
            // nothing about a silent host.
            mHostSilent = true;
            return Fail(ETIMEDOUT, QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 did not answer within %2 s").arg(url).arg(kOpenTimeoutMs / 1000));
        }
        // The wait ended through InterruptWaits. A connection that completed at the same moment
        // counts as completed.
        if (!c->openDone) {
            lock.unlock();
            abandon();
            return Fail(EINTR, QCoreApplication::translate("CRfc2217SerialIF", "opening %1 was cut short").arg(url));
        }
        openError = c->openError;
        certFailed = c->certFailed;
    }
    if (openError != 0) {
        // After a failed open the library calls no more callbacks.
        gensio_free(c->io);
        delete c;
        {
            std::lock_guard<std::mutex> swap(mSwapMutex);
            mOpening = nullptr;
        }
        const QString why = QString::fromUtf8(gensio_err_to_str(openError));
        switch (openError) {
        case GE_CONNREFUSE:
            // ENOENT is also the answer for a port number out of range, so callers see a port
            // nobody serves as one that does not exist.
            return Fail(ENOENT, QCoreApplication::translate("CRfc2217SerialIF", "the port server at %1 refused the connection: nothing serves that port").arg(url));
        case GE_TIMEDOUT:
            return Fail(ETIMEDOUT, QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 did not answer").arg(url));
        case GE_REMCLOSE:
            // The server closes at once a connection to a port it already
            // serves to someone else (ser2net's "Port already in use").
            return Fail(EBUSY, QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 closed the connection at once: the port is in use "
                                  "(by another desk or program), or the server refuses this host")
                                   .arg(url));
        case GE_NOTFOUND:
        case GE_HOSTDOWN:
        case GE_UNKNOWN_NAME_ERROR:
        case GE_NAME_ERROR:
        case GE_NAME_SERVER_FAILURE:
        case GE_NAME_INVALID:
        case GE_NAME_NET_NOT_UP:
            return Fail(EHOSTUNREACH, QCoreApplication::translate("CRfc2217SerialIF", "%1 cannot be reached: %2").arg(url, why));
        default:
            // A failed verification counts whatever the error code is; the listed codes are read
            // as certificate trouble only when the URL asks for TLS.
            if (certFailed || (mUrl->tls && (openError == GE_CERTINVALID || openError == GE_CERTNOTFOUND ||
                                             openError == GE_NOCERT || openError == GE_CERTEXPIRED ||
                                             openError == GE_CERTREVOKED || openError == GE_KEYINVALID ||
                                             openError == GE_PROTOERR || openError == GE_AUTHREJECT)))
                return Fail(EKEYREJECTED, QCoreApplication::translate("CRfc2217SerialIF", "the TLS connection to %1 failed: %2. Is the server's certificate "
                                             "signed by a certificate in %3?")
                                              .arg(url, why, mUrl->caFile));
            return Fail(ECONNREFUSED, QCoreApplication::translate("CRfc2217SerialIF", "%1 cannot be reached: %2").arg(url, why));
        }
    }

    // The library checks the chain against the CA file, the name is ours to check.
    if (mUrl->tls) {
        QByteArray pem(64 * 1024, '\0');
        gensiods size = static_cast<gensiods>(pem.size());
        const int rv = gensio_control(c->io, GENSIO_CONTROL_DEPTH_FIRST, true, GENSIO_CONTROL_CERT, pem.data(), &size);
        // The library may report a size larger than the buffer, so it is limited to what was
        // really filled. If the call fails, the text is empty.
        pem.truncate(rv == 0 ? static_cast<int>(std::min<gensiods>(size, pem.size())) : 0);
        if (!CertificateNamesHost(pem, mUrl->host)) {
            abandon();
            return Fail(EKEYREJECTED, QCoreApplication::translate("CRfc2217SerialIF", "the certificate of the port server %1 is not made out to %2: it may be "
                                         "another machine").arg(url, mUrl->host));
        }
    }

    // The line settings, all four requests at once; the server confirms each.
    gensio_set_read_callback_enable(c->io, true);
    sergensio* serial = gensio_to_sergensio(c->io);
    const auto settingsSent = Clock::now();
    bool requested = serial != nullptr;
    if (requested) {
        std::lock_guard<std::mutex> lock(c->m);
        // All four are counted before the first request goes out, because an answer may arrive
        // while the others are still being sent.
        c->settingsPending = 4;
    }
    if (requested) {
        int rv = sergensio_baud(serial, kBaud, &Connection::BaudDone, c);
        // After the first failure the remaining requests are skipped and rv keeps that first
        // error.
        rv = rv ? rv : sergensio_datasize(serial, kDataBits, &Connection::DataBitsDone, c);
        rv = rv ? rv : sergensio_parity(serial, SERGENSIO_PARITY_NONE, &Connection::ParityDone, c);
        rv = rv ? rv : sergensio_stopbits(serial, kStopBits, &Connection::StopBitsDone, c);
        requested = rv == 0;
    }
    if (!requested) {
        abandon();
        return Fail(EPROTO, QCoreApplication::translate("CRfc2217SerialIF", "the server at %1 does not offer the serial port option (RFC 2217)").arg(url));
    }
    QString settingsFailure;
    int settingsErrno = 0;
    {
        std::unique_lock<std::mutex> lock(c->m);
        const bool answered = c->cv.wait_until(lock, deadline, [&] {
            return c->settingsPending == 0 || c->readError != 0 || mInterrupted;
        });
        // Tested first, so settings that were all confirmed count even if the deadline or an
        // interruption came at the same time.
        if (c->settingsPending == 0 && c->settingsError == 0 && c->readError == 0) {
            // A server may confirm a request with the value it really uses, for example 9600 for
            // 38400, so an answer without an error is not enough.
            if (c->baud != kBaud || c->dataBits != kDataBits || c->parity != SERGENSIO_PARITY_NONE ||
                c->stopBits != kStopBits) {
                settingsErrno = EPROTO;
                settingsFailure = QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 did not take the line settings 38400 baud 8N1").arg(url);
            }
        } else if (c->readError != 0) {
            // The server closed the connection, perhaps saying why first.
            const QString words = ServerWords(c->in);
            settingsErrno = words.contains(QLatin1String("in use"), Qt::CaseInsensitive) ? EBUSY : ENODEV;
            settingsFailure = words.isEmpty()
                ? QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 closed the connection").arg(url)
                : QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 answered: %2").arg(url, words);
        } else if (!answered) {
            settingsErrno = ETIMEDOUT;
            settingsFailure = QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 did not confirm the line settings within %2 s")
                                  .arg(url)
                                  .arg(kOpenTimeoutMs / 1000);
        } else if (mInterrupted) {
            settingsErrno = EINTR;
            settingsFailure = QCoreApplication::translate("CRfc2217SerialIF", "opening %1 was cut short").arg(url);
        } else {
            settingsErrno = EPROTO;
            settingsFailure = QCoreApplication::translate("CRfc2217SerialIF", "the port server %1 refused the line settings 38400 baud 8N1: %2")
                                  .arg(url, QString::fromUtf8(gensio_err_to_str(c->settingsError)));
        }
        // Whatever arrived during the open belongs to no exchange and would otherwise be returned
        // by the first Read.
        c->in.clear();
    }
    if (settingsErrno != 0) {
        abandon();
        return Fail(settingsErrno, settingsFailure);
    }
    const auto roundTrip = std::chrono::duration_cast<milliseconds>(Clock::now() - settingsSent).count();
    // A round trip of 40 ms gives 80, raised to 250; 300 ms gives 600; 1500 ms gives 3000, cut to
    // 2000.
    mAllowanceMs = std::clamp(static_cast<int>(2 * roundTrip), kMinAllowanceMs, kMaxAllowanceMs);
    {
        // Both pointers change under one lock, so InterruptWaits finds the connection under one
        // name or the other, never under neither.
        std::lock_guard<std::mutex> swap(mSwapMutex);
        mOpening = nullptr;
        mConnection = c;
    }
    mLastOpenError = 0;
    mLastOpenErrorText.clear();
    qCDebug(lcLink).noquote() << "open" << url << "round trip" << roundTrip << "ms, allowance" << mAllowanceMs << "ms";
    return true;
}

bool CRfc2217SerialIF::Close()
{
    Connection* c = nullptr;
    {
        // The pointer is taken out first, so InterruptWaits can no longer reach the connection
        // while it is being freed.
        std::lock_guard<std::mutex> swap(mSwapMutex);
        c = mConnection;
        mConnection = nullptr;
    }
    if (!c)
        return false;
    mPortNumber = -1;
    // Release comes before Unclaim, so that another link waiting for this URL does not connect
    // while this connection is still closing.
    Connection::Release(c);
    Unclaim();
    return true;
}

// Copies up to count bytes out of the buffer that Event fills. The result may be short or 0; a
// time-out, an ended connection and an interruption are not told apart.
int CRfc2217SerialIF::Read(void* buffer, int count)
{
    Connection* c = mConnection;
    if (!c || count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    // Computed in 64 bits, as 500 * count passes the range of int above about 4.29 million bytes.
    // For 4 bytes it is 500 + 2000 = 2500 ms, or 2750 ms with the smallest allowance.
    long long totalMs = kTotalTimeoutConstantMs + static_cast<long long>(kTotalTimeoutMultiplierMs) * count;
    // Zero means no cap. The allowance is added afterwards, so a cap of 100 ms still waits 350 ms
    // with an allowance of 250.
    if (mReadTimeoutCapMs > 0)
        totalMs = std::min<long long>(totalMs, mReadTimeoutCapMs);
    const auto total = Clock::now() + milliseconds(totalMs + mAllowanceMs);
    const auto interval = milliseconds(kIntervalTimeoutMs + mAllowanceMs);
    int got = 0;
    std::unique_lock<std::mutex> lock(c->m);
    while (got < count && !mInterrupted) {
        // Before the first byte only the total counts. After that each new piece restarts the
        // silence limit, which can never reach past the total.
        const auto until = got > 0 ? std::min(total, Clock::now() + interval) : total;
        if (!c->cv.wait_until(lock, until, [&] { return !c->in.isEmpty() || c->readError != 0 || mInterrupted; }))
            break;
        // Bytes that came in before the connection ended are still handed out; the loop stops here
        // only once they are used up.
        if (c->in.isEmpty())
            break; // the connection ended, or the wait was cut short
        const int n = std::min(count - got, static_cast<int>(c->in.size()));
        std::copy_n(c->in.constData(), n, out + got);
        c->in.remove(0, n);
        got += n;
        // Reading resumes only below half the limit, 128 KiB, so that it is not switched off and
        // on around a single threshold.
        if (c->readPaused && c->in.size() < kMaxBuffered / 2) {
            c->readPaused = false;
            // The library is called without c->m held, because its callbacks take that mutex.
            lock.unlock();
            gensio_set_read_callback_enable(c->io, true);
            lock.lock();
        }
    }
    return got;
}

// Hands the bytes to the library in as many pieces as it accepts, within one deadline for the
// whole call. Nothing is returned, so a short write shows only in the debug log.
void CRfc2217SerialIF::Write(const void* buffer, int count)
{
    Connection* c = mConnection;
    if (!c || count <= 0)
        return;
    const auto* in = static_cast<const unsigned char*>(buffer);
    const auto total = Clock::now() +
        milliseconds(kTotalTimeoutConstantMs + static_cast<long long>(kTotalTimeoutMultiplierMs) * count + mAllowanceMs);
    int sent = 0;
    while (sent < count && !mInterrupted) {
        {
            std::lock_guard<std::mutex> lock(c->m);
            if (c->readError != 0)
                break;
            // Cleared before the attempt, so that a ready event coming after it is kept and ends
            // the wait below.
            c->writeReady = false;
        }
        gensiods n = 0;
        if (gensio_write(c->io, &n, in + sent, static_cast<gensiods>(count - sent), nullptr) != 0)
            break;
        // The library may take only a part: with 4 of 10 bytes accepted, the next round offers the
        // remaining 6.
        sent += static_cast<int>(n);
        if (sent >= count)
            break;
        gensio_set_write_callback_enable(c->io, true);
        std::unique_lock<std::mutex> lock(c->m);
        if (!c->cv.wait_until(lock, total, [&] { return c->writeReady || c->readError != 0 || mInterrupted; }))
            break;
    }
    if (sent < count)
        qCDebug(lcLink, "Could not send all data to serial device %d %d", sent, count);
}

// Discards input until none arrives for kDrainWaitMs, the connection ends or the waits are
// interrupted. The overall limit keeps a server that sends without pause from holding the caller
// here.
void CRfc2217SerialIF::Purge()
{
    Connection* c = mConnection;
    if (!c)
        return;
    const auto limit = Clock::now() + milliseconds(kPurgeLimitMs);
    std::unique_lock<std::mutex> lock(c->m);
    while (!mInterrupted && Clock::now() < limit) {
        c->in.clear();
        // A paused connection must be reading again before the wait, or the data held back by the
        // pause would look like silence.
        if (c->readPaused) {
            c->readPaused = false;
            lock.unlock();
            gensio_set_read_callback_enable(c->io, true);
            lock.lock();
        }
        if (!c->cv.wait_for(lock, milliseconds(kDrainWaitMs), [&] { return !c->in.isEmpty() || c->readError != 0 || mInterrupted; }))
            return;
        if (c->in.isEmpty())
            return;
    }
}
