#include "sim/Replay.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return LoadJson(file.readAll(), port, error);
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
    mExchanges.clear();
    mNext = 0;
    mDeparted = false;
    mPort = port;
    for (const QJsonValue& v : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("exchange"))
            continue;
        const int p = e.value(QStringLiteral("port")).toInt(-1);
        if (mPort < 0)
            mPort = p;
        if (p != mPort)
            continue;
        Exchange x;
        x.request = QByteArray::fromHex(e.value(QStringLiteral("request")).toString().toLatin1());
        x.requestLength = e.value(QStringLiteral("requestLength")).toInt(int(x.request.size()));
        x.result = e.value(QStringLiteral("result")).toInt();
        for (const QJsonValue& r : e.value(QStringLiteral("reply")).toArray()) {
            const QJsonObject read = r.toObject();
            x.reads.emplace_back(std::chrono::microseconds(read.value(QStringLiteral("us")).toInteger()),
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
    if (mNext >= mExchanges.size()) {
        mDeparted = true;
        a.departure = QStringLiteral("request %1 departs from the recording: it has ended, got %2")
                          .arg(mNext + 1)
                          .arg(Hex(request.left(16)));
        return a;
    }
    const Exchange& x = mExchanges[mNext];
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
    a.complete = mNext == mExchanges.size();
    return a;
}

}
