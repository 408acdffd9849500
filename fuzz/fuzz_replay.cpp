// Fuzzes the reader of recorded timelines (calyx-sim --replay): whatever the
// file holds, loading ends in bounded time, every exchange it keeps is on a
// port of the range with read times in bounds, and playing requests against
// it never reads past the recording.
#include "FuzzSupport.h"

#include "sim/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (const int port : {-1, 3}) {
        calyxsim::Replay replay;
        QString error;
        if (!replay.LoadJson(json, port, &error)) {
            Check(!error.isEmpty(), "a refused recording says why");
            continue;
        }
        Check(replay.Port() >= 0 && replay.Port() < calyxsim::kPortCount, "port in range");
        Check(replay.Count() > 0, "a loaded recording holds an exchange");
        replay.SetTimed(true);
        // Play the recorded requests back, then one that departs.
        QByteArray request = QByteArray::fromHex("80000300");
        for (size_t i = 0; i <= replay.Count() + 1; ++i) {
            const calyxsim::Replay::Answer a = replay.Next(request);
            for (const auto& [offset, bytes] : a.reads)
                Check(offset.count() >= 0 && offset <= calyxsim::Replay::kMaxReadOffset, "read time in bounds");
            Check(replay.Position() <= replay.Count(), "position within the recording");
            request.append('\x01');
        }
    }
    // The file reader takes the same text from a regular file.
    const QString path = fuzzsupport::WriteInput(QStringLiteral("timeline.json"), data, size);
    calyxsim::Replay fromFile;
    QString error;
    fromFile.Load(path, -1, &error);
    return 0;
}
