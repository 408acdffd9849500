#pragma once

#include "app/RecoveryRecord.h"

#include <QList>
#include <QString>

#include <optional>

// What can be read of the module on one port without its help: where it is,
// what its USB device presents, and what the module itself reported (its
// serial number in its application; only the version of its safe-boot
// firmware while it runs that).
struct PortCues
{
    int port = -1;
    QString device;
    QString usbPath;
    QString usbVendor;
    QString usbProduct;
    QString usbSerial;
    QString safeBoot; // the safe-boot version the module reports; empty: not read
    bool inSafeBoot = false;
    QString serial; // as the module reported it (its application); empty in safe boot

    // The port's place and USB identity (read from sysfs); the module's own
    // part is the caller's to fill.
    static PortCues OfPort(int port, const QString& device);
};

// Which record, if any, a module in safe boot is. Such a module tells
// neither its serial number nor its type, so a record is applied to it only
// when every cue that can be read agrees and nothing contradicts it:
// - a record is ruled out when its serial number is reported on another
//   port, or when its USB serial string, USB vendor or safe-boot version
//   differs from the module's (where both have one);
// - a record whose USB serial string equals the module's is the module's
//   (the string travels with the module, whatever socket it is in);
// - otherwise the record of the module's own port (its USB device, or its
//   device name on ports without one) is the module's only when no other
//   module in safe boot could be the one it names.
// Anything else leaves the module unknown (also when the record of its own
// port is ruled out): the records it might be are listed, and only the user
// can say which (or that it is none).
struct SafeBootMatch
{
    enum class Verdict
    {
        NoRecord, // no record could be the module's
        Proven,   // record is the module's
        Unknown,  // candidates might be the module's; nothing says which
    };
    Verdict verdict = Verdict::NoRecord;
    std::optional<RecoveryRecord> record; // Proven
    QList<RecoveryRecord> candidates;     // Unknown (and Proven: the record itself)

    bool IsProven() const { return verdict == Verdict::Proven; }
    bool IsUnknown() const { return verdict == Verdict::Unknown; }
    // The serial numbers of the candidates, "KG000003, MA000004".
    QString CandidateSerials() const;
};

// module: the module in safe boot; others: every other module seen now, on
// any port; records: every recovery record there is. Pure.
SafeBootMatch MatchSafeBootModule(const PortCues& module, const QList<PortCues>& others,
                                  const QList<RecoveryRecord>& records);

// Whether record could describe the module with these cues (nothing read
// contradicts it; a serial number reported elsewhere is the caller's to check).
bool RecordFitsCues(const RecoveryRecord& record, const PortCues& module);

// Whether the record was written for the module's own port.
bool RecordOfPort(const RecoveryRecord& record, const PortCues& module);

// The record of an unfinished update of the module with this serial number
// (it runs its application, but the chain that wrote the record never ended
// well); the newest when there are several.
std::optional<RecoveryRecord> UnfinishedRecordOf(const QString& serial, const QList<RecoveryRecord>& records);
