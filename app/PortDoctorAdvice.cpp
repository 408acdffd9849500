/*
 * Builds the advice texts for ports that cannot be used: which group to join or to stay out of,
 * the udev rule that opens the ports instead, and what to do about ModemManager. GroupFix decides
 * between a usermod command and the udev route, taking its warning from GroupRisk and its
 * alternative from UdevRuleAdvice. The rule itself takes two steps: RuleModules turns the results
 * of a discovery pass into labelled port identities, and UdevRuleText groups these by USB ID into
 * the text of a rules file. These functions only return text or lists; they neither write the rule
 * nor run a command they mention.
 */
#include "app/PortDoctorAdvice.h"

#include "link/PortPattern.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

namespace PortDoctor
{

// Both paths must keep the same file name: udev lets a file in /etc/udev/rules.d replace the one
// of that name in /usr/lib/udev/rules.d, and the generated header relies on it.
const char* const kPackageUdevRuleFile = "/usr/lib/udev/rules.d/60-calyx.rules";
const char* const kLocalUdevRuleFile = "/etc/udev/rules.d/60-calyx.rules";

namespace
{

// For texts marked with QT_TRANSLATE_NOOP and looked up at run time. The context must equal the
// one in the marks, or the translation is not found.
QString Tr(const char* text)
{
    return QCoreApplication::translate("PortDoctor", text);
}

QString Quote(const QString& s)
{
    return QStringLiteral("\"%1\"").arg(s);
}

}

// Adding a name here makes GroupFix print a usermod command for that group and GroupRisk return
// nothing for it.
bool IsSerialGroup(const QString& group)
{
    return group == QLatin1String("dialout") || group == QLatin1String("uucp");
}

// Returns a clause without a final period, because GroupFix sets it between a colon and a period.
// The map keeps the source texts, so each call translates into the language then in use.
QString GroupRisk(const QString& group)
{
    // What membership gives besides the port, for the groups a device node
    // is most likely to end up with by mistake.
    static const QMap<QString, const char*> known = {
        {QStringLiteral("root"), QT_TRANSLATE_NOOP("PortDoctor", "the group root owns system files and folders; a member may change some of them")},
        {QStringLiteral("shadow"), QT_TRANSLATE_NOOP("PortDoctor", "a member of shadow may read the password hashes of every account")},
        {QStringLiteral("disk"), QT_TRANSLATE_NOOP("PortDoctor", "a member of disk may read and write every disk directly, and with that every file")},
        {QStringLiteral("kmem"), QT_TRANSLATE_NOOP("PortDoctor", "a member of kmem may read the kernel's memory")},
        {QStringLiteral("tty"), QT_TRANSLATE_NOOP("PortDoctor", "a member of tty may write into every user's terminal")},
        {QStringLiteral("sudo"), QT_TRANSLATE_NOOP("PortDoctor", "a member of sudo may run any command as root")},
        {QStringLiteral("wheel"), QT_TRANSLATE_NOOP("PortDoctor", "a member of wheel may run any command as root")},
        {QStringLiteral("admin"), QT_TRANSLATE_NOOP("PortDoctor", "a member of admin may run any command as root")},
        {QStringLiteral("adm"), QT_TRANSLATE_NOOP("PortDoctor", "a member of adm may read the system's logs")},
        {QStringLiteral("docker"), QT_TRANSLATE_NOOP("PortDoctor", "a member of docker may become root")},
        {QStringLiteral("lxd"), QT_TRANSLATE_NOOP("PortDoctor", "a member of lxd may become root")},
        {QStringLiteral("input"), QT_TRANSLATE_NOOP("PortDoctor", "a member of input may read every key typed on this machine")},
    };
    if (IsSerialGroup(group))
        return QString();
    if (const auto it = known.constFind(group); it != known.constEnd())
        return Tr(it.value());
    return QCoreApplication::translate("PortDoctor", "%1 is not a group for serial ports: a member may use whatever else belongs to it").arg(group);
}

QString UdevRuleAdvice()
{
    return QCoreApplication::translate("PortDoctor", "Give the module's port to the user at the desktop with a udev rule instead: %1 prints one for "
              "the modules attached now, to be saved as %2 (%3 explains it).")
        .arg(Quote(QStringLiteral("calyx-cli doctor --udev-rule")), QString::fromLatin1(kLocalUdevRuleFile),
             QString::fromLatin1(kPackageUdevRuleFile));
}

// For group dialout and user anna the command is "sudo usermod -aG dialout anna". The -a matters:
// -G alone would drop the user's other supplementary groups. A login takes its groups when it
// starts, hence the logging out.
QString GroupFix(const QString& group, const QString& user)
{
    if (IsSerialGroup(group))
        return QCoreApplication::translate("PortDoctor", "Add the user to the group %1: %2, then log out and in again.")
            .arg(group, Quote(QStringLiteral("sudo usermod -aG %1 %2").arg(group, user)));
    return QCoreApplication::translate("PortDoctor", "Do not add %1 to the group %2: %3. %4").arg(user, group, GroupRisk(group), UdevRuleAdvice());
}

// entries and ports run in parallel: entries[i] is the module on ports[i], and the surplus of a
// longer list is ignored.
QList<RuleModule> RuleModules(const QStringList& entries, const QList<int>& ports, const PortOpenFailures& failures,
                              const QString& pattern, const SystemRoots& roots)
{
    QList<RuleModule> out;
    for (int i = 0; i < entries.size() && i < ports.size(); ++i) {
        const QString path = PortPattern::PathFor(pattern, ports[i]);
        out << RuleModule{IdentifyPort(path, roots), QStringLiteral("%1 %2").arg(entries[i], path), QString()};
    }
    // Ports that failed to open count only when no module answered; what hangs on them is
    // unproven, so those entries carry a note.
    if (!out.isEmpty())
        return out;
    for (const PortOpenFailure& f : failures) {
        if (f.Kind() != PortFailureKind::PermissionDenied && f.Kind() != PortFailureKind::Busy)
            continue;
        out << RuleModule{IdentifyPort(f.path, roots), QStringLiteral("Port:%1 %2").arg(f.port).arg(f.path),
                          QStringLiteral("not seen answering: it could not be opened, %1").arg(PortFailureReason(f.error))};
    }
    return out;
}

// Returns an empty string when no module has a USB ID. Two modules with the ID 1234:5678 give one
// rule with two comment lines above it.
QString UdevRuleText(const QList<RuleModule>& modules)
{
    // One rule per USB ID, in the order the modules came.
    QStringList ids;
    // A QMap iterates in key order, so ids is kept beside it to preserve the order of arrival.
    QMap<QString, QStringList> labels;
    for (const RuleModule& m : modules) {
        if (!m.identity.HasUsbId())
            continue;
        const QString id = m.identity.UsbId();
        if (!ids.contains(id))
            ids << id;
        QString label = m.label;
        // Trimming removes the stray blank when only one of the two names is known, and leaves
        // nothing when both are empty.
        const QString names = QStringList{m.identity.manufacturer, m.identity.product}.join(QLatin1Char(' ')).trimmed();
        if (!names.isEmpty())
            label += QStringLiteral(": ") + names;
        if (!m.note.isEmpty())
            label += QStringLiteral(" (") + m.note + QLatin1Char(')');
        // Labels hold only what the system and the device list say; a line
        // break in them would end the comment, so there is none.
        labels[id] << label.simplified();
    }
    if (ids.isEmpty())
        return QString();
    QString text;
    text += QStringLiteral("# Calyx: the video converter modules attached when this rule was made\n"
                           "# (calyx-cli doctor --udev-rule). Their serial ports go to the user\n"
                           "# logged in at the desktop (TAG+=\"uaccess\"), and ModemManager leaves them\n"
                           "# alone (ENV{ID_MM_DEVICE_IGNORE}=\"1\").\n"
                           "#\n"
                           "# Install it as %1 (it takes the place of\n"
                           "# %2), then:\n"
                           "#     sudo udevadm control --reload\n"
                           "#     sudo udevadm trigger --subsystem-match=tty\n"
                           "# or plug the modules in again. Keep the number below 73: the uaccess tag\n"
                           "# is acted on in 73-seat-late.rules.\n"
                           "# On a machine without a desktop session, replace TAG+=\"uaccess\" by\n"
                           "# GROUP=\"dialout\", MODE=\"0660\" and add the users to dialout.\n")
                .arg(QString::fromLatin1(kLocalUdevRuleFile), QString::fromLatin1(kPackageUdevRuleFile));
    for (const QString& id : ids) {
        // Splits an ID such as 1234:5678 into vendor 1234 and product 5678.
        const QString vendor = id.section(QLatin1Char(':'), 0, 0);
        const QString product = id.section(QLatin1Char(':'), 1, 1);
        text += QLatin1Char('\n');
        for (const QString& label : labels.value(id))
            text += QStringLiteral("# %1\n").arg(label);
        // ATTRS also searches the parent devices, which is needed because the USB IDs belong to
        // the USB device above the tty. The match is by ID alone, so it covers each serial port of
        // a device with that ID.
        text += QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                               "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n")
                    .arg(vendor, product);
    }
    return text;
}

bool IsModemManager(const QString& program)
{
    return program == QLatin1String("ModemManager");
}

QString ModemManagerWhat()
{
    return QCoreApplication::translate("PortDoctor", "ModemManager looks for modems: for several seconds after a serial port appears it opens the port "
              "and sends AT commands to it, so the port is busy meanwhile and a module receives bytes it does not "
              "expect.");
}

// The property named here must stay the one UdevRuleText writes. Masking, unlike disabling, also
// keeps other units from starting the service.
QString ModemManagerFix()
{
    return QCoreApplication::translate("PortDoctor", "Wait a few seconds and look again. To keep ModemManager away from the modules for good, give their "
              "ports ENV{ID_MM_DEVICE_IGNORE}=\"1\" with a udev rule: %1 prints one for the modules attached now "
              "(%2 explains it). If this machine uses no modem, %3 stops ModemManager for good.")
        .arg(Quote(QStringLiteral("calyx-cli doctor --udev-rule")), QString::fromLatin1(kPackageUdevRuleFile),
             Quote(QStringLiteral("sudo systemctl mask --now ModemManager")));
}

}
