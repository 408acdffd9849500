#pragma once

#include <QString>

class CAssemblyCatalog;
class CModuleInfo;

// Whether a module needs recovery, and why: it runs its safe-boot firmware,
// or it runs its application but carries an image that reads as erased, or
// versions that make up no release of its type this installation knows.
struct RecoveryNeed
{
    enum class Kind
    {
        None,
        NoApplication,     // safe-boot firmware
        FpgaErased,        // the FPGA `fpga` reads as erased flash
        LookupTableErased, // the lookup table `table` of FPGA `fpga` reads as erased
        NoRelease,         // application, FPGA and table versions of no known release
        Unfinished,        // its last update never ended well (its record is left)
    };

    Kind kind = Kind::None;
    int fpga = -1;
    int table = -1;

    bool Needed() const { return kind != Kind::None; }
    // The reason as JSON carries it, in English: "no application",
    // "FPGA 0 erased", "lookup table 1 of FPGA 0 erased",
    // "versions match no release", "update not finished"; empty when none
    // is needed.
    QString Reason() const;
    // The same in the user's language.
    QString ReasonText() const;

    static RecoveryNeed NoApplication() { return RecoveryNeed{Kind::NoApplication, -1, -1}; }
    static RecoveryNeed Unfinished() { return RecoveryNeed{Kind::Unfinished, -1, -1}; }

    friend bool operator==(const RecoveryNeed& a, const RecoveryNeed& b)
    {
        return a.kind == b.kind && a.fpga == b.fpga && a.table == b.table;
    }
    friend bool operator!=(const RecoveryNeed& a, const RecoveryNeed& b) { return !(a == b); }
};

// The decision for a module (status record, reported release, FPGA tree with
// the revisions read from it) against the assemblies of its type:
// - not running its application (a known run state other than 1): NoApplication;
// - else an empty catalog (type unknown or not installed): None;
// - else the first FPGA (ascending id), then lookup table, whose revision
//   reads as erased (0.0 or 255.255): FpgaErased / LookupTableErased;
// - else a module reporting a release newer than every assembly's: None
//   (an installation that does not know it cannot contradict it);
// - else no assembly whose application version and the versions of every
//   FPGA and table of the module that it names equal the module's: NoRelease.
// Pure: reads no file and talks to no module. Callers in the manufacturing
// run modes, where half-programmed modules are expected, do not ask.
RecoveryNeed AssessRecoveryNeed(const CAssemblyCatalog& catalog, const CModuleInfo& module);
