/*
 * Reads a recorded timeline into a list of one port's exchanges and plays it back in order. Load
 * checks the file and passes its bytes to LoadJson, which builds the list and rewinds the
 * position. Next then compares each request with the exchange at that position and moves on only
 * when they match. After the first mismatch it gives empty answers until a recording is loaded
 * again.
 */
#include "Replay.h"

#include <QFile>
#include <QVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calyxsim
{

namespace
{

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

}

bool Replay::Load(const QString& fileName, int port, QString* error)
{
    // Opened without waiting for a writer, so that a FIFO is refused rather
    // than waited on; only a regular file of bounded size is read.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QFile file;
    // Once this open succeeds, file owns the descriptor and closes it on the returns below; after
    // a failed open it has to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // The check is made on the open descriptor, so it concerns the very file that is read, even if
    // the name now leads elsewhere.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("cannot read %1: it is not a regular file").arg(fileName);
        return false;
    }
    // One byte beyond the limit is asked for, so that a file of exactly kMaxFileSize bytes passes
    // and a longer one shows itself without being read whole.
    const QByteArray json = file.read(kMaxFileSize + 1);
    if (json.size() > kMaxFileSize) {
        *error = QStringLiteral("cannot read %1: it holds more than %2 bytes, more than a recording may").arg(fileName).arg(kMaxFileSize);
        return false;
    }
    return LoadJson(json, port, error);
}

bool Replay::LoadJson(const QByteArray& json, int port, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    const QJsonObject root = doc.object();
    if (doc.isNull() || root.value(QStringLiteral("format")).toString() != QLatin1String("calyx-timeline")) {
        *error = doc.isNull() ? QStringLiteral("not a recorded timeline: %1").arg(parseError.errorString())
                              : QStringLiteral("not a recorded timeline (no \"format\":\"calyx-timeline\")");
        return false;
    }
    if (port < -1 || port >= kPortCount) {
        *error = QStringLiteral("port %1 is no port: ports are 0 to %2").arg(port).arg(kPortCount - 1);
        return false;
    }
    // A refusal above this point leaves the earlier recording in place; one below has already
    // dropped it. The timed setting is kept in both cases.
    mExchanges.clear();
    mNext = 0;
    mDeparted = false;
    mPort = port;
    int entry = 0;
    for (const QJsonValue& v : root.value(QStringLiteral("entries")).toArray()) {
        // Counts entries of other kinds too, so the number in a message is the position in the
        // file's list, starting at 1.
        ++entry;
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("exchange"))
            continue;
        // A port that is absent or not a whole number becomes -1 and is refused. This applies to
        // exchanges of other ports as well, since they are skipped only further down.
        const int p = e.value(QStringLiteral("port")).toInt(-1);
        if (p < 0 || p >= kPortCount) {
            *error = QStringLiteral("entry %1 names port %2: ports are 0 to %3")
                         .arg(entry)
                         .arg(e.value(QStringLiteral("port")).toVariant().toString())
                         .arg(kPortCount - 1);
            return false;
        }
        if (mPort < 0)
            mPort = p;
        if (p != mPort)
            continue;
        Exchange x;
        x.request = QByteArray::fromHex(e.value(QStringLiteral("request")).toString().toLatin1());
        // Without a requestLength the recorded bytes count as the whole request.
        x.requestLength = e.value(QStringLiteral("requestLength")).toInt(int(x.request.size()));
        x.result = e.value(QStringLiteral("result")).toInt();
        for (const QJsonValue& r : e.value(QStringLiteral("reply")).toArray()) {
            const QJsonObject read = r.toObject();
            // A read comes a bounded time after its request: larger times
            // would overflow the clock they are added to.
            const double us = read.contains(QStringLiteral("us")) ? read.value(QStringLiteral("us")).toDouble(-1) : 0;
            // The range is tested before the conversion, because converting a double that does not
            // fit qint64 is undefined. A time that is not a number arrives as -1 and is refused;
            // 1.5 is refused because it converts to 1.
            if (!(us >= 0 && us <= double(kMaxReadOffset.count())) || us != double(qint64(us))) {
                *error = QStringLiteral("entry %1 has a read at %2 us: times are whole microseconds from 0 to %3")
                             .arg(entry)
                             .arg(read.value(QStringLiteral("us")).toVariant().toString())
                             .arg(kMaxReadOffset.count());
                return false;
            }
            x.reads.emplace_back(std::chrono::microseconds(qint64(us)),
                                 QByteArray::fromHex(read.value(QStringLiteral("hex")).toString().toLatin1()));
        }
        mExchanges.push_back(std::move(x));
    }
    if (mExchanges.empty()) {
        *error = mPort < 0 ? QStringLiteral("the recording holds no exchange")
                           : QStringLiteral("the recording holds no exchange on port %1").arg(mPort);
        return false;
    }
    return true;
}

Replay::Answer Replay::Next(const QByteArray& request)
{
    Answer a;
    if (mDeparted)
        return a;
    // The position stays where it is on a departure, so Position() tells how many requests
    // matched.
    if (mNext >= mExchanges.size()) {
        mDeparted = true;
        a.departure = QStringLiteral("request %1 departs from the recording: it has ended, got %2")
                          .arg(mNext + 1)
                          .arg(Hex(request.left(16)));
        return a;
    }
    const Exchange& x = mExchanges[mNext];
    // A request recorded as 16 bytes with length 1024 matches any request of 1024 bytes that
    // starts with those 16. When all bytes were recorded, this amounts to equality.
    const bool same = request.size() == x.requestLength && request.startsWith(x.request);
    if (!same) {
        mDeparted = true;
        a.departure = QStringLiteral("request %1 departs from the recording: expected %2%3, got %4%5")
                          .arg(mNext + 1)
                          .arg(Hex(x.request))
                          .arg(x.requestLength > x.request.size() ? QStringLiteral(" ... (%1 bytes)").arg(x.requestLength) : QString())
                          .arg(Hex(request.left(x.request.size() > 0 ? std::max<int>(16, int(x.request.size())) : 16)))
                          .arg(request.size() > std::max<int>(16, int(x.request.size())) ? QStringLiteral(" ... (%1 bytes)").arg(request.size()) : QString());
        return a;
    }
    ++mNext;
    a.matches = true;
    a.reads = x.reads;
    // True together with the reply to the last exchange; a further request is then reported as a
    // departure.
    a.complete = mNext == mExchanges.size();
    return a;
}

}
