#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// Why a port could not be opened.
enum class PortFailureKind
{
    Missing,          // the name is there, the device behind it is not
    PermissionDenied, // the user may not open the node
    Busy,             // another program holds the port
    NotATerminal,     // the node is not a serial device
    Other,
};

// One port that a discovery pass found but could not open.
struct PortOpenFailure
{
    int port = -1;
    QString path;
    int error = 0; // errno of the open
    QString text;  // the link's own words for it (a port server's answer), if any

    PortFailureKind Kind() const;
    bool operator==(const PortOpenFailure& o) const { return port == o.port && path == o.path && error == o.error; }
};
using PortOpenFailures = QList<PortOpenFailure>;

PortFailureKind PortFailureKindOf(int error);
// "missing", "permission denied", "busy", "not a serial device" or the system's text.
QString PortFailureReason(int error);
// Short key of a kind for JSON and hint keys: "missing", "permission", "busy", "not-a-tty", "other".
QString PortFailureKey(PortFailureKind kind);

// The failure to record for a port whose open failed with error, or nothing:
// a name that is not in the folder at all is no port and is not recorded
// (a dangling link is, as a missing device).
bool ShouldRecordOpenFailure(const QString& path, int error);

// True when another program holds the port at path: it is open exclusively
// (TIOCEXCL) or locked. Opens and closes it only to ask, changing nothing.
bool PortHeldByAnotherProgram(const QString& path);
