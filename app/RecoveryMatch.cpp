/*
 * Works out which module stands in safe boot on a port, by comparing what the port shows with the
 * records of updates. MatchSafeBootModule first drops records that contradict the port or whose
 * module reports from elsewhere, then tries the USB serial string, then the port itself. It names
 * a module only when a single record remains possible by one of these ways; otherwise it returns
 * the candidates. The record lists must run from oldest to newest, since the searches start at the
 * end.
 */
#include "app/RecoveryMatch.h"

#include "link/UsbIdentity.h"

#include <QStringList>

#include <algorithm>

namespace
{

// Both have a value and the values differ.
bool Differ(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

// A module that runs normally on another port cannot also be the one here. Ports in safe boot are
// not counted, nor is the module's own port.
bool ReportedElsewhere(const QString& serial, const PortCues& module, const QList<PortCues>& others)
{
    if (serial.isEmpty())
        return false;
    return std::any_of(others.cbegin(), others.cend(), [&](const PortCues& o) {
        return o.port != module.port && !o.inSafeBoot && o.serial == serial;
    });
}

}

// Fills in the port, device and USB fields only. The serial number and the safe boot fields keep
// their defaults until the caller sets them.
PortCues PortCues::OfPort(int port, const QString& device)
{
    PortCues cues;
    cues.port = port;
    cues.device = device;
    const UsbIdentity usb = UsbIdentityOf(device);
    cues.usbPath = usb.path;
    cues.usbVendor = usb.vendor;
    cues.usbProduct = usb.product;
    cues.usbSerial = usb.serial;
    return cues;
}

QString SafeBootMatch::CandidateSerials() const
{
    QStringList serials;
    for (const RecoveryRecord& r : candidates)
        if (!r.serial.isEmpty() && !serials.contains(r.serial))
            serials << r.serial;
    return serials.join(QStringLiteral(", "));
}

// A value missing on either side does not count against the record, so a record without these
// values fits every module. Fitting is therefore no proof by itself.
bool RecordFitsCues(const RecoveryRecord& record, const PortCues& module)
{
    return !Differ(record.usbSerial, module.usbSerial) && !Differ(record.usbVendor, module.usbVendor) &&
           !Differ(record.safeBoot, module.safeBoot);
}

bool RecordOfPort(const RecoveryRecord& record, const PortCues& module)
{
    // As soon as one side has a USB path, only the paths decide, and a path on one side alone is
    // no match. Device names are compared only when neither has a path, because ttyACM numbers can
    // move to another socket.
    if (!record.usbPath.isEmpty() || !module.usbPath.isEmpty())
        return record.usbPath == module.usbPath;
    return !record.device.isEmpty() && record.device == module.device;
}

SafeBootMatch MatchSafeBootModule(const PortCues& module, const QList<PortCues>& others,
                                  const QList<RecoveryRecord>& records)
{
    SafeBootMatch match;
    // The newest record of a serial number stands for it.
    QList<RecoveryRecord> candidates;
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        const RecoveryRecord& r = *it;
        if (!RecordFitsCues(r, module) || ReportedElsewhere(r.serial, module, others))
            continue;
        // Records without a serial number are never merged, since nothing shows that they mean the
        // same module. The filter above runs first, so an older record that fits can stand for a
        // serial number whose newest record does not.
        const bool seen = std::any_of(candidates.cbegin(), candidates.cend(), [&](const RecoveryRecord& c) {
            return !r.serial.isEmpty() && c.serial == r.serial;
        });
        if (!seen)
            candidates << r;
    }

    const auto prove = [&](const RecoveryRecord& r) {
        match.verdict = SafeBootMatch::Verdict::Proven;
        match.record = r;
        match.candidates = {r};
        return match;
    };
    // The USB serial string names the module wherever it is plugged in.
    if (!module.usbSerial.isEmpty()) {
        QList<RecoveryRecord> named;
        for (const RecoveryRecord& r : candidates)
            if (r.usbSerial == module.usbSerial)
                named << r;
        // Two records with the same USB serial string but different serial numbers prove nothing,
        // and the search goes on with the port.
        if (named.size() == 1)
            return prove(named.front());
    }
    // A record of this port that is ruled out leaves the module unknown: it
    // stands where a module under update stood, and is not that module.
    const bool ownRuledOut = std::any_of(records.cbegin(), records.cend(), [&](const RecoveryRecord& r) {
        return RecordOfPort(r, module) &&
               std::none_of(candidates.cbegin(), candidates.cend(),
                            [&](const RecoveryRecord& c) { return c.serial == r.serial && RecordOfPort(c, module); });
    });
    // With no candidates the two cases differ: without a record of this port the default verdict
    // stands, but a ruled-out record of this port leads on to Unknown with an empty candidate
    // list.
    if (candidates.isEmpty() && !ownRuledOut)
        return match;
    // The record of this port is the module's when no other module in safe
    // boot could be the one it names.
    const auto own = std::find_if(candidates.cbegin(), candidates.cend(),
                                  [&](const RecoveryRecord& r) { return RecordOfPort(r, module); });
    if (own != candidates.cend()) {
        // If two modules are in safe boot and this record also fits the other one, they may have
        // swapped ports, so the port alone does not decide.
        const bool rival = std::any_of(others.cbegin(), others.cend(), [&](const PortCues& o) {
            return o.port != module.port && o.inSafeBoot && RecordFitsCues(*own, o);
        });
        if (!rival)
            return prove(*own);
    }
    match.verdict = SafeBootMatch::Verdict::Unknown;
    match.candidates = candidates;
    return match;
}

std::optional<RecoveryRecord> UnfinishedRecordOf(const QString& serial, const QList<RecoveryRecord>& records)
{
    // Without this check an empty serial number would match a record that has none.
    if (serial.isEmpty())
        return std::nullopt;
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        if (it->serial == serial)
            return *it;
    return std::nullopt;
}
