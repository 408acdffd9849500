#include "support/FakeSerial.h"

#include <cstring>

QByteArray FakeSerial::Reply(int code, int status, const QByteArray& payload)
{
    return Reply(code, status, static_cast<int>(payload.size()) + 4, payload);
}

QByteArray FakeSerial::Reply(int code, int status, int lengthField, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(code));
    bytes.append(static_cast<char>((lengthField >> 8) & 0xFF));
    bytes.append(static_cast<char>(lengthField & 0xFF));
    bytes.append(static_cast<char>(status));
    bytes.append(payload);
    return bytes;
}

QByteArray FakeSerial::AllWritten() const
{
    QByteArray all;
    for (const QByteArray& w : mWrites)
        all += w;
    return all;
}

int FakeSerial::WritesWithCode(int code) const
{
    int n = 0;
    for (const QByteArray& w : mWrites)
        n += (!w.isEmpty() && static_cast<unsigned char>(w[0]) == code) ? 1 : 0;
    return n;
}

bool FakeSerial::Open(int portNumber)
{
    Close();
    if (mOpenFails)
        return false;
    mOpenPort = portNumber;
    return true;
}

bool FakeSerial::Close()
{
    const bool was = IsOpen();
    mOpenPort = -1;
    return was;
}

int FakeSerial::Read(void* buffer, int count)
{
    if (!IsOpen())
        return 0;
    const int n = std::min<int>(count, static_cast<int>(mInput.size()));
    std::memcpy(buffer, mInput.constData(), static_cast<size_t>(n));
    mInput.remove(0, n);
    return n;
}

void FakeSerial::Write(const void* buffer, int count)
{
    if (!IsOpen())
        return;
    const int n = mWriteLimit >= 0 ? std::min(count, mWriteLimit) : count;
    mWrites.append(QByteArray(static_cast<const char*>(buffer), n));
    if (!mScript.empty()) {
        mInput += mScript.front();
        mScript.pop_front();
    }
}

void FakeSerial::Purge()
{
    if (!IsOpen())
        return;
    ++mPurges;
    mPurgedBytes += static_cast<int>(mInput.size());
    mInput.clear();
}
