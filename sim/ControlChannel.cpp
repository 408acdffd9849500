/*
 * Runs one text line as a command on the simulator and reports the outcome as a message.
 * ExecuteControl splits the line into words, reads the port that all commands but quit need, and
 * checks the arguments before it calls the Simulator, so a line with bad syntax changes nothing.
 * Small parsers return false on bad input and hand values back through pointers; ParseFault builds
 * on them to make a Fault. Most successes echo the trimmed line after "ok", while counts returns
 * its own report.
 */
#include "ControlChannel.h"

#include "Simulator.h"

#include <QRegularExpression>
#include <QStringList>

namespace calyxsim
{

namespace
{

// Both limits are inclusive, and *out is written only on success, so a caller's default survives a
// failed parse. Text such as "12x" or a number too large for int fails in toInt; a minus sign
// fails on the default minimum of 0.
bool Decimal(const QString& text, int* out, int min = 0, int max = 1 << 30)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// The prefix is optional, so "1f" and "0x1F" both give 31, and a bare "10" means 16, not ten.
bool Hex(QString text, int* out, int max)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const int v = text.toInt(&ok, 16);
    if (!ok || v < 0 || v > max)
        return false;
    *out = v;
    return true;
}

ControlResult Error(const QString& why)
{
    ControlResult r;
    r.ok = false;
    r.message = QStringLiteral("error: %1").arg(why);
    return r;
}

// Leaves the ok flag at the default ControlResult gives it; only Error sets it.
ControlResult Ok(const QString& what)
{
    ControlResult r;
    r.message = QStringLiteral("ok %1").arg(what);
    return r;
}

// Optional trailing "[CODE [K]]" (or "CODE [K]" when the code is required) from position at.
bool CodeAndNth(const QStringList& w, int at, bool codeRequired, int* code, int* nth)
{
    *code = -1;
    *nth = 0;
    // With no word left, code stays -1, which no typed code can equal since Hex accepts only 0 to
    // 0xFF. That passes only where the code is optional.
    if (w.size() <= at)
        return !codeRequired;
    if (!Hex(w[at], code, 0xFF))
        return false;
    // An Nth can only follow a code: in "fault 1 silence 2" the 2 is a code. Words after the Nth
    // are not looked at here, so callers limit the word count themselves.
    if (w.size() > at + 1 && !Decimal(w[at + 1], nth, 0))
        return false;
    return true;
}

// The caller must pass at least three words, since w[2] is read unchecked. Each branch tests the
// word count first, and short-circuiting keeps the later indexes in range. *fault is assigned only
// when the whole line parses.
bool ParseFault(const QStringList& w, Fault* fault)
{
    // w: fault N NAME ARGS...
    const QString name = w[2].toLower();
    int code = -1;
    int nth = 0;
    int value = 0;
    if (name == QLatin1String("busy")) {
        // Values are decimal but codes are hex: "fault 2 busy 50 10 3" gives value 50, code 0x10
        // and nth 3.
        if (w.size() < 4 || w.size() > 6 || !Decimal(w[3], &value, 0, 100000) || !CodeAndNth(w, 4, false, &code, &nth))
            return false;
        *fault = Fault::Busy(value, code, nth);
    } else if (name == QLatin1String("status")) {
        // Here the value is hex as well, and five words are the minimum because the code is
        // required.
        if (w.size() < 5 || w.size() > 6 || !Hex(w[3], &value, 0xFF) || !CodeAndNth(w, 4, true, &code, &nth))
            return false;
        *fault = Fault::Status(value, code, nth);
    } else if (name == QLatin1String("reject")) {
        if (w.size() < 4 || w.size() > 5 || !CodeAndNth(w, 3, true, &code, &nth))
            return false;
        *fault = Fault::Reject(code, nth);
    } else if (name == QLatin1String("badlength")) {
        if (w.size() < 4 || w.size() > 6 || !CodeAndNth(w, 3, true, &code, &nth))
            return false;
        // The delta may be negative, so it goes through toInt instead of Decimal. It is the sixth
        // word, so an Nth must be written before it: "fault 1 badlength 20 0 -2" gives code 0x20,
        // nth 0, delta -2. Left out, it is 1.
        int delta = 1;
        if (w.size() > 5) {
            bool ok = false;
            delta = w[5].toInt(&ok);
            if (!ok)
                return false;
        }
        *fault = Fault::BadLength(code, nth, delta);
    } else if (name == QLatin1String("silence")) {
        // No lower limit is needed: three words are guaranteed, and a bare "fault 1 silence"
        // leaves code at -1 and nth at 0.
        if (w.size() > 5 || !CodeAndNth(w, 3, false, &code, &nth))
            return false;
        *fault = Fault::Silence(code, nth);
    } else if (name == QLatin1String("unplug")) {
        // -1 marks a replug value that was not given; it cannot be typed, as Decimal starts at 0
        // here.
        int replug = -1;
        if (w.size() < 4 || w.size() > 5 || !Decimal(w[3], &value, 1) || (w.size() > 4 && !Decimal(w[4], &replug, 0)))
            return false;
        *fault = Fault::UnplugAfterChunk(value, replug);
    } else if (name == QLatin1String("fpgachunk")) {
        // The default holds when the fifth word is absent. The Nth comes after the status, so
        // giving one means writing the status too, and no code is taken.
        int status = Fault::kBadFpgaWriteStatus;
        if (w.size() < 4 || w.size() > 6 || !Decimal(w[3], &value, 1) || (w.size() > 4 && !Hex(w[4], &status, 0xFF))
            || (w.size() > 5 && !Decimal(w[5], &nth, 0)))
            return false;
        *fault = Fault::FailFpgaChunk(value, status, nth);
    } else if (name == QLatin1String("shortread")) {
        // Without a value the fault gets 0.
        if (w.size() > 4 || (w.size() > 3 && !Decimal(w[3], &value, 0, 0xFFFF)))
            return false;
        *fault = Fault::ShortRead(value);
    } else if (name == QLatin1String("trickle")) {
        if (w.size() < 4 || w.size() > 6 || !Decimal(w[3], &value, 1, 100000) || !CodeAndNth(w, 4, false, &code, &nth))
            return false;
        *fault = Fault::Trickle(value, code, nth);
    } else {
        return false;
    }
    return true;
}

}

ControlResult ExecuteControl(Simulator& sim, const QString& line)
{
    // Trimming first keeps a leading space from producing an empty first word in the split, so
    // w[0] always holds text. Blank lines and # comments return an untouched result.
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return ControlResult();
    const QStringList w = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
    const QString command = w[0].toLower();

    // Handled before the port check because it is the one command that takes no port.
    if (command == QLatin1String("quit")) {
        ControlResult r = Ok(QStringLiteral("quit"));
        r.quit = true;
        return r;
    }

    int port = 0;
    // This precedes the command lookup, so an unknown word without a port gets this error and not
    // "unknown command".
    if (w.size() < 2 || !Decimal(w[1], &port))
        return Error(QStringLiteral("expected a port number: %1").arg(trimmed));
    if (command == QLatin1String("plug")) {
        QString error;
        if (w.size() != 2)
            return Error(QStringLiteral("usage: plug N"));
        // Plug supplies its own error text through the pointer, unlike the commands that only
        // return false.
        return sim.Plug(port, &error) ? Ok(trimmed) : Error(error);
    }
    if (command == QLatin1String("unplug")) {
        if (w.size() != 2)
            return Error(QStringLiteral("usage: unplug N"));
        return sim.Unplug(port) ? Ok(trimmed) : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("reboot")) {
        if (w.size() != 2)
            return Error(QStringLiteral("usage: reboot N"));
        return sim.Reboot(port) ? Ok(trimmed) : Error(QStringLiteral("no module plugged on port %1").arg(port));
    }
    if (command == QLatin1String("erase")) {
        if (w.size() != 2)
            return Error(QStringLiteral("usage: erase N"));
        // Only the application version is reset; the lambda leaves the rest of the ModuleState as
        // it was.
        return sim.UpdateState(port, [](ModuleState& s) { s.application = Version::None(); })
            ? Ok(trimmed)
            : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("reg")) {
        int address = 0;
        int value = 0;
        // The limit of 0xFF makes the cast to uint8_t below lossless.
        if (w.size() != 4 || !Hex(w[2], &address, 0x3F) || !Hex(w[3], &value, 0xFF))
            return Error(QStringLiteral("usage: reg N ADDR VALUE (hex, ADDR 0..3f)"));
        return sim.SetRegister(port, address, static_cast<uint8_t>(value)) ? Ok(trimmed)
                                                                          : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("fault")) {
        Fault fault;
        if (w.size() < 3 || !ParseFault(w, &fault))
            return Error(QStringLiteral("bad fault: %1").arg(trimmed));
        return sim.AddFault(port, fault) ? Ok(trimmed) : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("clear")) {
        if (w.size() != 2)
            return Error(QStringLiteral("usage: clear N"));
        return sim.ClearFaults(port) ? Ok(trimmed) : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("protocol")) {
        int version = 0;
        // Capped at 255 because the reply to kGetProtocolVersion carries protocolVersion as a
        // single byte.
        if (w.size() != 3 || !Decimal(w[2], &version, 0, 255))
            return Error(QStringLiteral("usage: protocol N VERSION"));
        return sim.UpdateOptions(port, [version](ModuleOptions& o) { o.protocolVersion = version; })
            ? Ok(trimmed)
            : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("input") || command == QLatin1String("dipswitch")) {
        QStringList pairs = w.mid(2);
        // dipswitch is shorthand for one input pair: "dipswitch 1 on" is passed on as "switch=on".
        // The words themselves are judged by SetInput, which fills in the error.
        if (command == QLatin1String("dipswitch")) {
            if (w.size() != 3)
                return Error(QStringLiteral("usage: dipswitch N on|off"));
            pairs = QStringList{QStringLiteral("switch=%1").arg(w[2])};
        } else if (pairs.isEmpty()) {
            return Error(QStringLiteral("usage: input N KEY=VALUE [KEY=VALUE ...]"));
        }
        QString error;
        return sim.SetInput(port, pairs, &error) ? Ok(trimmed) : Error(error);
    }
    if (command == QLatin1String("reappear")) {
        int to = 0;
        if (w.size() != 3 || !Decimal(w[2], &to))
            return Error(QStringLiteral("usage: reappear N PORT"));
        return sim.UpdateOptions(port, [to](ModuleOptions& o) { o.reappearOn = to; })
            ? Ok(trimmed)
            : Error(QStringLiteral("no module on port %1").arg(port));
    }
    if (command == QLatin1String("counts")) {
        if (w.size() != 2)
            return Error(QStringLiteral("usage: counts N"));
        ControlResult r;
        r.message = QStringLiteral("counts %1").arg(port);
        // Codes with no requests are skipped, and the rest are printed as two hex digits with a
        // decimal count: 12 requests of code 5 appear as " 05=12". The line totals follow.
        for (int code = 0; code < 256; ++code) {
            const uint64_t n = sim.RequestCount(port, code);
            if (n > 0)
                r.message += QStringLiteral(" %1=%2").arg(code, 2, 16, QLatin1Char('0')).arg(n);
        }
        const LineCounts line = sim.Line(port);
        r.message += QStringLiteral(" bytes-in=%1 bytes-out=%2 busy-replies=%3")
                         .arg(line.bytesIn)
                         .arg(line.bytesOut)
                         .arg(line.busyReplies);
        return r;
    }
    return Error(QStringLiteral("unknown command: %1").arg(trimmed));
}

}
