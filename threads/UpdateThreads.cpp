#include "threads/UpdateThreads.h"

#include "catalog/CatalogFiles.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/StatusCodes.h"
#include "link/CSerialIF.h"
#include "link/Log.h"
#include "threads/UpdateVerification.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <fstream>

namespace
{

// A firmware file of the selected release, opened for a transfer. A file that
// is missing, empty or unreadable is refused before anything reaches the
// module: sending it as an empty image would erase the target for nothing.
class FirmwareStream
{
public:
    FirmwareStream(const QString& baseDir, const QString& fileName)
        : mPath(QStringLiteral("%1/%2").arg(baseDir, fileName))
    {
        const QFileInfo info(mPath);
        // Sizes travel in 32 bits at most; nothing outside the installation
        // is sent.
        if (fileName.isEmpty() || !CatalogFiles::OutsideInstallation(baseDir, fileName).isEmpty() || !info.isFile() || info.size() <= 0 || info.size() > 0xFFFFFFFFLL)
            return;
        mSize = static_cast<unsigned>(info.size());
        mStream.open(mPath.toUtf8().constData(), std::ios::in | std::ios::binary);
    }

    bool IsOk() const { return mStream.is_open() && mStream.good() && mSize > 0; }
    std::istream& Stream() { return mStream; }
    unsigned Size() const { return mSize; }
    QString Path() const { return mPath; }

private:
    QString mPath;
    unsigned mSize = 0;
    std::ifstream mStream;
};

}

int UpdateStageThread::TransferFile(const QString& fileName,
                                    const std::function<int(std::istream& stream, unsigned size)>& transfer)
{
    FirmwareStream file(Host().BaseDirectory(), fileName);
    if (!file.IsOk()) {
        emit PostAppStatusMessage(tr("Firmware file missing or unreadable: %1").arg(file.Path()));
        return EngineStatus::kFileError;
    }
    State().SetTransferBytes(file.Size());
    const int r = transfer(file.Stream(), file.Size());
    State().SetTransferBytes(0);
    // A transfer that failed part-way is ended before anything else is asked
    // of the module: it abandons the incomplete image rather than meeting
    // the next request inside the transfer. Its answer changes nothing.
    CCmdEngine& engine = Host().Engine();
    if (r != 0 && engine.Serial() && engine.Serial()->IsOpen()) {
        const int ended = engine.Protocol().EndTransfer();
        qCDebug(lcThreads) << "failed transfer" << r << "ended:" << ended;
    }
    return r;
}

bool UpdateStageThread::StopOnCancel()
{
    if (!Host().Cancelled())
        return false;
    State().FailUnlessFailed(EngineStatus::kUpdateCancelled);
    return true;
}

void UpdateCNCAppThread::run()
{
    UpdateChainHost& c = Host();
    UpdateState& s = State();
    if (StopOnCancel())
        return;
    emit ResetUpdateProgress(kUpdateProgressEngine);
    s.SetReconnectRequired(false);

    const CAssemblyInfo release = c.UpdateRelease();
    emit PostUpdateProgressMessage(tr("Updating CNC Application..."), 0);
    const int r = TransferFile(release.mCncApp.mFile, [&](std::istream& stream, unsigned size) {
        return c.Engine().UpdateCncApp(stream, size);
    });
    if (r != 0) {
        emit PostUpdateProgressMessage(tr("Update of CNC Application FAILED!"), 0);
        s.Fail(r);
        return;
    }
    emit PostUpdateProgressMessage(tr("Update of CNC Application succeeded!"), 0);
    s.SetApplicationSent(true);
    s.SetReconnectRequired(true);
}

void ReconnectThread::run()
{
    UpdateChainHost& c = Host();
    UpdateState& s = State();
    // A cancel that came during the application transfer still reboots the
    // module into its new application: without the reboot it would stay in
    // its safe-boot firmware.
    if (s.Failed() || !s.ReconnectRequired())
        return;
    emit ResetUpdateProgress(kUpdateProgressEngine);
    if (s.ReconnectInProgress()) {
        emit PostUpdateProgressMessage(tr("Connection in progress - Module reconnect FAILED!!"), 0);
        s.Fail(EngineStatus::kFailure);
    } else {
        s.SetReconnectInProgress(true);
        emit PostUpdateProgressMessage(tr("Reconnecting..."), 0);
        const int r = c.Engine().RebootModule();
        c.CloseModuleLink();
        c.ReleaseLinkForReconnect();
        if (r != 0) {
            emit PostUpdateProgressMessage(tr("Module update FAILED!"), 0);
            s.Fail(r);
            return;
        }
        // Only the module under update counts: another module identified
        // meanwhile is not it. The owner's thread connects to the module
        // when discovery finds it; the stage looks often, so that the chain
        // goes on within a few milliseconds of that, and gives up after the
        // whole wait.
        // A cancel does not cut the wait short at once: the module is
        // rebooting into its new application, and the chain says what it
        // holds once it is back. It waits kCancelGraceMs more at most.
        const int pollMs = std::clamp(mWaitIntervalMs, 1, kTakeBackPollMs);
        QDeadlineTimer deadline(std::max<qint64>(0, static_cast<qint64>(mWaitChecks) * mWaitIntervalMs));
        bool graceGiven = false;
        bool back = false;
        while (!back) {
            const qint64 left = std::max<qint64>(0, deadline.remainingTime());
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pollMs, left)));
            back = c.TakeLinkBackAfterReconnect();
            if (c.Cancelled() && !graceGiven) {
                graceGiven = true;
                if (deadline.remainingTime() > kCancelGraceMs)
                    deadline.setRemainingTime(kCancelGraceMs);
            }
            if (deadline.hasExpired() || c.ShuttingDown())
                break;
        }
        if (!back) {
            c.EndReconnectWait();
            // A cancelled chain is reported as cancelled.
            StopOnCancel();
            if (!s.Failed()) {
                // Another module answering is named before a busy port: it is
                // why the port was busy, if it was.
                const QString other = c.ReconnectMismatch();
                s.Fail(!other.isEmpty() ? EngineStatus::kWrongModule : EngineStatus::kTimeout);
                const QString busy = c.BusyUpdatePort();
                if (!other.isEmpty())
                    emit PostAppStatusMessage(other);
                else if (!busy.isEmpty())
                    emit PostAppStatusMessage(tr("Reconnect failed: port %1 is busy (another program is using it).")
                                                  .arg(busy));
            }
            emit PostUpdateProgressMessage(tr("Rebooting the module..."), 0);
        }
        StopOnCancel();
    }
    if (!s.Failed()) {
        emit PostUpdateProgressMessage(tr("Connected to the module."), 0);
        s.ClearLastError();
    }
}

void SetConfigHeaderThread::run()
{
    UpdateChainHost& c = Host();
    UpdateState& s = State();
    if (s.Failed() || StopOnCancel() || c.Engine().IsDataConfigEnabled())
        return;
    emit PostUpdateProgressMessage(tr("Configuring the module..."), 0);
    const int r = c.Engine().ConfigureModule(s.IdentifiedModuleType(), c.UpdateRelease().mRelease);
    if (r != 0) {
        emit PostUpdateProgressMessage(tr("Module configure FAILED!"), 0);
        s.Fail(r);
        return;
    }
    emit PostUpdateProgressMessage(tr("Module configure succeeded"), 0);
}

void UpdateFPGAThread::run()
{
    UpdateChainHost& c = Host();
    UpdateState& s = State();
    if (s.Failed())
        return;
    CCmdEngine& engine = c.Engine();
    const CAssemblyInfo release = c.UpdateRelease();
    int n = 0;
    int m = 0;
    std::vector<uint8_t> fpgaIds;
    release.GetFpgaIds(fpgaIds);
    for (const uint8_t fpgaId : fpgaIds) {
        if (StopOnCancel())
            return;
        bool force = s.Forced();
        CFpgaInfo* fpga = engine.Module().GetFpga(fpgaId);
        if (!fpga) {
            s.Fail(EngineStatus::kMissingFpga);
            return;
        }
        const bool needed = fpga->mInstalledVersion != release.GetFpgaVersion(fpgaId);
        if (needed)
            force = true;
        if (needed || force) {
            ++n;
            emit ResetUpdateProgress(kUpdateProgressEngine);
            emit PostUpdateProgressMessage(tr("Updating FPGA %1...").arg(n), 0);
            const int r = TransferFile(release.GetFpgaFile(fpgaId), [&](std::istream& stream, unsigned size) {
                return engine.UpdateFpga(fpgaId, stream, size);
            });
            if (r != 0) {
                emit PostUpdateProgressMessage(tr("Update of FPGA %1 FAILED!").arg(n), 0);
                s.Fail(r);
            } else {
                emit PostAppStatusMessage(tr("Update of FPGA %1!").arg(n));
            }
        }
        // The description may have been replaced meanwhile; look the FPGA up again.
        fpga = engine.Module().GetFpga(fpgaId);
        if (!fpga)
            continue;
        for (auto& [lutId, table] : fpga->mLookupTables) {
            const CVersion wanted = release.GetLookupTableVersion(fpgaId, lutId);
            if (table.mInstalledVersion == wanted && !force)
                continue;
            if (StopOnCancel())
                return;
            ++m;
            emit ResetUpdateProgress(kUpdateProgressEngine);
            emit PostUpdateProgressMessage(tr("Updating Lookup Table %1...").arg(m), 0);
            const int r = TransferFile(release.GetLookupTableFile(fpgaId, lutId),
                                       [&, lut = lutId](std::istream& stream, unsigned size) {
                                           return engine.UpdateLut(fpgaId, lut, stream, size);
                                       });
            if (r != 0) {
                emit PostUpdateProgressMessage(tr("Update of Lookup Table %1 FAILED!").arg(m), 0);
                s.Fail(r);
                return;
            }
            table.mInstalledVersion = wanted;
            emit PostAppStatusMessage(tr("Update of Lookup Table %1 succeeded!").arg(m));
        }
    }
}

void UpdateCleanupThread::run()
{
    UpdateChainHost& c = Host();
    UpdateState& s = State();
    // Every item of the release is on the module now: record the release, so
    // that the module reports what it carries (the configuration stage, which
    // also records it, is skipped for modules whose settings were readable).
    CCmdEngine& engine = c.Engine();
    StopOnCancel();
    // A module that came back is not yet a module that carries the release:
    // its versions are read afresh and compared with the release's first.
    QString mismatch;
    if (!s.Failed() && s.VerifyAtEnd()) {
        if (!engine.IsConnected()) {
            s.Fail(EngineStatus::kNotConnected);
        } else {
            UpdateVerification::ReadModuleVersions(engine);
            mismatch = UpdateVerification::ReleaseMismatch(engine.Module(), c.UpdateRelease());
            if (!mismatch.isEmpty())
                s.Fail(EngineStatus::kNotVerified);
        }
    }
    if (!s.Failed() && engine.IsConnected() && engine.Module().mRunState == CModuleInfo::kRunApplication) {
        const CVersion release = c.UpdateRelease().mRelease;
        if (!release.IsNone() && engine.Module().mRelease != release) {
            const int r = engine.SetReleaseVersion(release.mMajor, release.mMinor);
            if (r != 0)
                s.Fail(r);
        }
    }

    // A failure never reports code 0.
    if (s.Failed() && s.LastError() == 0)
        s.Fail(EngineStatus::kFailure);
    QString message;
    if (!mismatch.isEmpty())
        message = tr("Update Failed: %1").arg(mismatch);
    else if (s.Failed())
        message = tr("Update Failed: Error=%1").arg(s.LastError());
    else if (c.ManufacturingRunMode() && s.ManufacturingStep() == 1)
        message = tr("Manufacturing - Power Cycle");
    else if (c.ManufacturingRunMode() && s.ManufacturingStep() == 3)
        message = tr("Manufacturing - Update Complete");
    else
        message = tr("Update Succeeded");
    c.SetFinalUpdateMessage(message, !s.Failed());
    emit PostUpdateProgressMessage(message, 0);
    // The update line keeps its short form; the status line says why in words.
    if (s.Failed())
        emit PostAppStatusMessage(tr("Update failed: %1.").arg(FailureText(s.LastError())));

    s.EndChain();

    // The chain's progress has ended.
    emit ResetUpdateProgress(kUpdateProgressIdle);
    c.StartDiscovery();
}
