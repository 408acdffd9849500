#pragma once

#include <QList>
#include <QString>

struct ClaimedPort;

// A claim on a module under firmware update, shared by every Calyx process
// of the user: an advisory lock (flock) on a file named after the module's
// serial number in the user's runtime directory, holding the PID of the
// updating process. The updating process holds it from the start of the
// update to its end, across the module's reboot; any other process that
// identifies the serial number leaves the module alone. The lock goes with
// the process, so a crashed update leaves no claim behind.
class UpdateClaim
{
public:
    UpdateClaim() = default;
    ~UpdateClaim();
    UpdateClaim(const UpdateClaim&) = delete;
    UpdateClaim& operator=(const UpdateClaim&) = delete;

    // $XDG_RUNTIME_DIR/calyx when XDG_RUNTIME_DIR names a folder, else
    // <temp>/calyx-<uid>; made private to the user. Empty when neither can
    // be used (a folder of another user, a link, not a folder), with *why
    // saying which and why.
    static QString Directory(QString* why = nullptr);
    // The claim file of a serial number (empty without a directory or serial).
    static QString PathFor(const QString& serial);
    // The PID of another process that holds the claim on serial: 0 when none
    // does (or this process does), -1 when one does but its PID is unknown.
    static qint64 HolderOf(const QString& serial);
    // Some other process holds a claim now (on any module).
    static bool AnyHeldByOthers();

    // The USB device a serial port node belongs to (its sysfs folder, see
    // UsbIdentityOf, which stays the same when the module comes back under
    // another node name); empty for a port that is not on USB.
    static QString UsbPathOf(const QString& portPath);
    // A claim another process holds for the module at portPath or at the
    // USB device usbPath (as recorded with RecordPlace): its serial number
    // and PID (-1: unknown); port is left -1. pid 0 when there is none. Looks
    // at the claim files only: the port is not opened.
    static ClaimedPort ClaimOnPort(const QString& portPath, const QString& usbPath);

    // Takes the claim on serial. False when another process holds it
    // (*holder gets HolderOf), and false with *holder 0 and the user's
    // message in *unavailable when the claim cannot be taken (no usable
    // directory, the file cannot be opened) unless unclaimed updates are
    // allowed. Without a serial number there is nothing to claim: true, and
    // IsHeld() stays false.
    bool Acquire(const QString& serial, qint64* holder = nullptr, QString* unavailable = nullptr);
    void Release();
    // For the whole process: an update whose claim cannot be taken runs
    // without one (calyx-cli --no-update-claim) instead of being refused.
    static void SetUnclaimedUpdatesAllowed(bool allowed);
    static bool UnclaimedUpdatesAllowed();
    // The message of an update refused for want of a claim; why is the
    // reason Directory gave.
    static QString UnavailableText(const QString& why);
    // Records in the held claim where the module is (beside the PID), so
    // that other processes can leave that port alone before they identify
    // anything on it, also while the module reboots.
    void RecordPlace(int port, const QString& portPath, const QString& usbPath);
    bool IsHeld() const { return mFd >= 0; }
    QString Serial() const { return mSerial; }

private:
    int mFd = -1;
    QString mSerial;
};

// A module found during discovery that another Calyx process is updating.
struct ClaimedPort
{
    int port = -1;
    QString path;
    QString serial;
    qint64 pid = 0; // -1: unknown
};
using ClaimedPorts = QList<ClaimedPort>;
