#pragma once

#include "app/RecoveryMatch.h"
#include "app/RecoveryRecord.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/RecoveryNeed.h"
#include "model/CVersion.h"

#include <QMutex>
#include <QString>

#include <optional>

class AppServices;
class CCmdEngine;
class CModuleTypes;

// Which release an update installs on the connected module: the release
// catalog of its type and the release chosen from it (the newest that fits
// its board, or the one the user names). A module in its safe-boot firmware
// tells neither its serial number nor its type: it is taken for the module
// of a recovery record only when the record is proven to be its own
// (RecoveryMatch, against the other modules the last look at the ports
// saw); a module no record is proven for gets the type the user names (and
// the record of the serial number the user names), else, when no record
// might be it, the only installed type; it is given that type's whole
// release. What the release means for the module (items pending, older than
// the module's, minutes) is read here too. The update stages read the chosen
// release on their threads through Chosen(); everything else runs on the
// session's thread.
class ModuleRelease
{
public:
    ModuleRelease(CCmdEngine& engine, AppServices& services, CModuleTypes& types);

    // The connected module's type is known: loads its catalog and chooses
    // its release (a module that needs recovery: that of the type it is
    // taken for). Returns the type the update chain configures (0: none).
    int SelectForModule();
    // Chooses the newest suitable release of another module type, for a
    // module that is about to be given that type (a fresh program knows no
    // releases for a module without type).
    void SelectOfType(int type);
    // Makes release (its assembly for the module's board) the one an update
    // installs, instead of the newest; false, keeping the choice, when the
    // catalog has no such release.
    bool Select(CVersion release);

    const CAssemblyCatalog& Catalog() const { return mCatalog; }
    // The chosen release; null when none fits the module.
    const CAssemblyInfo* Current() const { return mCurrent; }
    // A copy of the chosen release (empty when there is none); any thread.
    CAssemblyInfo Chosen() const;
    // The release the module carries now, by the catalog (None when none matches).
    CVersion Installed() const;

    // Items an update would send: the application, each FPGA image and
    // lookup table whose version differs from the release's (all of them
    // when forced), one more for a module in safe boot. Returns an engine
    // code (kNotConnected, kNoReleaseSelected, kMissingFpga for an FPGA of
    // the release the module lacks, else 0).
    int CountPendingUpdates(int* count, bool forced = false) const;
    // The chosen release is older than the one the module reports; note
    // then gets "1.2 -> 1.1 (older than the module's)".
    bool IsDowngrade(QString* note = nullptr) const;
    // Minutes an update of the module's type may take.
    int UpdateMinutes() const;

    // Whether the connected module needs recovery, and why: it runs its
    // safe-boot firmware (as NeedsRecovery takes it), or its images read as
    // erased or its versions make up no release of the catalog (not asked in
    // the manufacturing run modes, where half-programmed modules are
    // expected). None while no module is connected. Not while an update
    // chain runs: its stages own the module description.
    RecoveryNeed Need() const;

    // --- A module in its safe-boot firmware ------------------------------
    // It runs its safe-boot firmware outside the manufacturing run modes, or
    // with a recovery record: an update is to bring it back.
    bool NeedsRecovery() const;
    // The type such a module is taken for; 0 when none is known (the user
    // must name it).
    int RecoveryModuleType() const { return mRecoveryType; }
    bool HasRecoveryRecord() const { return mRecord.has_value(); }
    // The serial number of its recovery record (empty without one); any thread.
    QString RecoverySerial() const;
    // The board assembly of its recovery record (empty without one).
    QString RecoveryAssembly() const;
    // The module type the user names for a module that needs recovery and
    // has no record proven to be its own (0: none named). Takes effect at
    // the next identification.
    void SetRecoveryModel(int type) { mRecoveryModel = type; }
    // The serial number the user names for such a module: the record of
    // that serial number (one it might be) is taken for it.
    void SetRecoverySerial(const QString& serial) { mRecoverySerialNamed = serial; }
    // The other modules the last look at every port saw (the module's own
    // port among them or not). A module in safe boot is matched against
    // them at its identification; without them no record is proven.
    void SetModulesSeen(const QList<PortCues>& modules);
    bool ModulesSeenKnown() const { return mModulesSeenKnown; }
    // What the module in safe boot was matched to at its identification.
    const SafeBootMatch& Match() const { return mMatch; }
    // The module in safe boot might be the module of a record, but nothing
    // proves which: it is written to only once the user names its type.
    bool UnknownInSafeBoot() const { return NeedsRecovery() && mMatch.IsUnknown() && !mRecord; }
    // The record taken for the module (proven, or named by the user).
    std::optional<RecoveryRecord> Record() const;
    // The cues of the connected module's port and what it reports (any module).
    PortCues ConnectedCues() const;
    // The record of an update of the connected module (it runs its
    // application) that never ended well: its last step, at least, is
    // missing. Read at identification.
    bool UpdateUnfinished() const { return mUnfinished.has_value(); }
    std::optional<RecoveryRecord> UnfinishedRecord() const { return mUnfinished; }

private:
    bool Connected() const;
    void SelectRecoveryRelease();

    CCmdEngine& mEngine;
    AppServices& mServices;
    CModuleTypes& mTypes;
    mutable QMutex mMutex; // guards the choice and the record the stage threads read
    CAssemblyCatalog mCatalog;
    const CAssemblyInfo* mCurrent = nullptr;
    std::optional<RecoveryRecord> mRecord;
    std::optional<RecoveryRecord> mUnfinished;
    SafeBootMatch mMatch;
    QList<PortCues> mModulesSeen;
    bool mModulesSeenKnown = false;
    QString mRecoverySerialNamed;
    int mRecoveryType = 0;
    int mRecoveryModel = 0;
    QString mRecoveryDevice; // the port of the module in safe boot
};
