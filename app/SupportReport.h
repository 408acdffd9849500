#pragma once

#include "app/PortDoctor.h"
#include "link/Timeline.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

class DeviceListLocator;
class ModuleSession;

// A support report: what the people who help with a module problem need, in
// one folder or archive whose README.txt lists the rest. It holds the
// program's and the system's versions, the doctor's findings, every module
// found (identity, versions, releases, settings, status registers), the
// installation's catalogs, the recorded timeline and the last update's
// messages. Gathering it only reads from modules.
namespace SupportReport
{

// The connected module's identity, versions and releases as calyx-cli info
// --json and a report's modules.json give them.
QJsonObject ModuleJson(ModuleSession& session);

// One file of the report.
struct File
{
    QString name;        // relative to the report's top
    QString description; // one line for README.txt
    QByteArray content;
};

// One module as the report shows it.
struct Module
{
    int port = -1;
    QString entry;   // "Port:N (name)" of the device list
    QString serial;  // as discovery read it
    QString status;  // the identification's status line text
    int code = 0;    // its engine code
    bool identified = false;
    QJsonObject info; // identity, versions, installed and desired release
    bool settingsRead = false;
    QString settingsGroup;
    QByteArray settingsFile; // settings file content when the settings were read
    QString settingsNote;    // why there are none
    QByteArray registers;    // status registers 0..n-1
    QString registersNote;   // why there are none
};

// Everything the report is made from.
struct Contents
{
    QString origin;  // "calyx-cli report" or "calyx window"
    QString createdAt;
    QString calyxVersion;
    QString qtVersion;
    QString os;
    QString runMode;
    QString portPattern;
    QString portPatternSource;
    QString baseDir;
    PortDoctor::Report doctor;
    QJsonObject doctorJson;
    QStringList doctorLines;
    QList<Module> modules;
    QStringList otherModules; // found but not read (entry and serial)
    std::vector<Timeline::Entry> timeline;
    std::vector<Timeline::Event> lastUpdate;
    QByteArray history; // the last records of the user's history (JSON Lines)
    // The account's name: never written, every mention of it becomes $USER
    // (also where a port's group or a path outside the home folder has it).
    QString userName;
};

// "user", "user (-e)", "manufacturing" or "developer".
QString RunModeName(int runMode);
// Calyx, Qt, OS, run mode, port pattern, installation, time and the doctor's
// findings for the modules and failures of the locator's last discovery
// pass. Looks only; opens no port.
Contents Gather(DeviceListLocator& locator, const QString& origin, const QString& portsOption);

// The doctor's part of a report for this environment: the user as $USER, no
// uid or group list, holders by program name, other users' names left out.
void ExamineForReport(Contents& contents, PortDoctor::Environment env, const QStringList& modules,
                      const PortOpenFailures& failures);
// Every mention of home (the folder or a path below it) written as "~".
QString ShortenHome(const QString& text, const QString& home);
// Every mention of the account's name as a word of its own (a group of that
// name, /data/NAME/...) written as "$USER"; the name root is kept, as it
// names no one.
QString WithoutUserName(const QString& text, const QString& userName);

// Identifies the module on the device list entry and reads its status
// registers, through requests that only read; leaves the module connected.
Module ReadModule(DeviceListLocator& locator, int index);
// The connected module as its session holds it, without using the link
// (the window's report); a note instead while the link is busy elsewhere.
Module DescribeConnected(DeviceListLocator& locator);

// The files of the report, README.txt first.
QList<File> Assemble(const Contents& contents);

// Writes the files below dir: a folder made for it, or an empty folder of
// the user's own (SafeFile::OpenEmptyFolder). False with the reason.
bool WriteDirectory(const QList<File>& files, const QString& dir, QString* error);
// Writes a gzip-compressed tar archive of the files, README.txt first, with
// the system's tar (fixed arguments, no shell), to archive in one step
// (SafeFile::Write). False with the reason.
bool WriteArchive(const QList<File>& files, const QString& archive, QString* error);

struct Outcome
{
    bool ok = false;
    QString message; // for the status line
};
// The window's report: the connected module as its session holds it (no
// request is sent), the other modules of the device list by name, the
// timeline since the window started; written as an archive to path.
Outcome WriteWindowReport(DeviceListLocator& locator, const QString& path, const QString& portsOption);

// "Support report written to %1" and its failure text.
QString WrittenMessage(const QString& path);
QString FailedMessage(const QString& path, const QString& reason);
// The name the Save dialog offers: calyx-report-<date>-<time>.tar.gz in dir.
QString DefaultFileName(const QString& dir);
}
