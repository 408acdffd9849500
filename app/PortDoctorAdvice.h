#pragma once

#include "app/PortDoctorIdentity.h"
#include "link/PortFailure.h"

#include <QList>
#include <QString>

// What the port doctor advises: which groups a user may be told to join, the
// udev rule that gives the modules' ports to the desktop user and keeps
// ModemManager away from them, and the words for ModemManager.
namespace PortDoctor
{

// The rule file the package installs (comments and a template line), and
// where the rule for this machine goes: a file of the same name in /etc
// takes the place of the package's.
extern const char* const kPackageUdevRuleFile;
extern const char* const kLocalUdevRuleFile;

// True for the groups that own serial ports by convention: dialout (Debian,
// Ubuntu, Fedora, openSUSE) and uucp (Arch, Gentoo). Joining them gives
// serial ports and modems, nothing else.
bool IsSerialGroup(const QString& group);
// Why a user should not join a group that is not a serial group: what the
// group gives besides the port.
QString GroupRisk(const QString& group);
// The fix for a port whose group would let the user open it: join the group
// when it is a serial group, else a udev rule and why not to join.
QString GroupFix(const QString& group, const QString& user);
// A udev rule instead of widening a port's rights by hand.
QString UdevRuleAdvice();

// The module a rule is made for: its port's identity and how the user knows it.
struct RuleModule
{
    PortIdentity identity;
    QString label; // "Port:3 (KITE-3G) /dev/ttyACM3"
    QString note;  // a doubt to keep beside the rule, e.g. that it could not be opened
};

// The modules to make a rule for: the ports where discovery found a module
// (entries and ports of the device list); when it found none, the ports it
// could not open for permission or because they were busy, with that doubt
// as their note.
QList<RuleModule> RuleModules(const QStringList& entries, const QList<int>& ports, const PortOpenFailures& failures,
                              const QString& pattern, const SystemRoots& roots = SystemRoots());

// The udev rules for these modules: one line per USB vendor and product ID,
// commented with the modules it stands for. Modules without a USB ID are
// left out. Empty when none has one.
QString UdevRuleText(const QList<RuleModule>& modules);

// The name a process of ModemManager has.
bool IsModemManager(const QString& program);
// What ModemManager does to a new serial port, and how to keep it away.
QString ModemManagerWhat();
QString ModemManagerFix();

}
