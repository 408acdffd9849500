/*
 * Turns the port doctor's results into JSON objects and plain text lines. ReportJson builds the
 * whole report and nests FailuresJson in it under "unopenablePorts", while ReportLines uses just
 * the findings and the final verdict. FailuresJson does work of its own: it explains each failure
 * for the given user and looks the port up in the system again. Nothing is kept between calls, so
 * the output depends on the arguments, the group database and, for failures, the system tree.
 */
#include "app/PortDoctorFormat.h"

#include <grp.h>

namespace PortDoctor
{

namespace
{

// getgrgid returns a pointer to storage that the next call may overwrite, so the name is copied
// into the array before the loop goes on. That shared storage also makes this unfit for concurrent
// calls. A group ID without an entry in the database is kept as its number in text form, so the
// array holds strings throughout.
QJsonArray GroupNames(const QList<uint>& groups)
{
    QJsonArray out;
    for (uint gid : groups) {
        const group* gr = ::getgrgid(gid);
        out.append(gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid));
    }
    return out;
}

}

QJsonArray FailuresJson(const PortOpenFailures& failures, const UserIdentity& user, const SystemRoots& roots)
{
    QJsonArray out;
    for (const PortOpenFailure& f : failures) {
        // The explanation depends on the user as well as on the error, so the same failure can
        // carry another fix for another user.
        const Finding finding = ExplainFailure(f, user);
        QJsonObject o{{QStringLiteral("port"), f.port},
                      {QStringLiteral("path"), f.path},
                      {QStringLiteral("reason"), PortFailureReason(f.error)},
                      {QStringLiteral("kind"), PortFailureKey(f.Kind())},
                      {QStringLiteral("errno"), f.error},
                      {QStringLiteral("fix"), finding.fix}};
        // IdentityJson gives an empty object when nothing is known, and the key is then left out
        // instead of being written as {}.
        if (const QJsonObject system = IdentityJson(IdentifyPort(f.path, roots)); !system.isEmpty())
            o[QStringLiteral("system")] = system;
        out.append(o);
    }
    return out;
}

QJsonObject ReportJson(const Report& r, const UserIdentity& user, bool shareable)
{
    QJsonArray ports;
    for (const PortNode& n : r.ports) {
        QJsonObject o{{QStringLiteral("port"), n.port},
                      {QStringLiteral("path"), n.path},
                      {QStringLiteral("type"), n.type},
                      {QStringLiteral("exists"), n.exists}};
        if (!n.linkTarget.isEmpty())
            o[QStringLiteral("linkTarget")] = n.linkTarget;
        // Owner, rights and group membership are written just for a port that exists. Readers must
        // test "exists" first: a missing "canOpen" does not mean false.
        if (n.exists) {
            o[QStringLiteral("owner")] = n.owner;
            o[QStringLiteral("group")] = n.group;
            // Octal, padded with zeros to at least four digits: a mode of 432 (octal 660) becomes
            // "0660". It is a string because a JSON number would lose the octal form.
            o[QStringLiteral("mode")] = QStringLiteral("%1").arg(n.mode, 4, 8, QLatin1Char('0'));
            o[QStringLiteral("modeText")] = n.modeText;
            o[QStringLiteral("canOpen")] = n.canOpen;
            o[QStringLiteral("canOpenAfterLogin")] = n.canOpenAfterLogin;
            o[QStringLiteral("inGroup")] = n.inGroup;
            o[QStringLiteral("groupActive")] = n.groupActive;
        }
        if (const QJsonObject system = IdentityJson(n.identity); !system.isEmpty())
            o[QStringLiteral("system")] = system;
        ports.append(o);
    }
    QJsonArray types;
    for (const TypeFolder& t : r.types)
        types.append(QJsonObject{{QStringLiteral("folder"), t.folder},
                                 {QStringLiteral("loaded"), t.loaded},
                                 {QStringLiteral("typeId"), t.typeId},
                                 {QStringLiteral("typeName"), t.typeName},
                                 {QStringLiteral("assemblies"), t.assemblies},
                                 {QStringLiteral("used"), t.used},
                                 {QStringLiteral("error"), t.error},
                                 {QStringLiteral("moduleTypeErrors"), QJsonArray::fromStringList(t.moduleTypeErrors)}});
    QJsonArray findings;
    for (const Finding& f : r.findings)
        findings.append(QJsonObject{{QStringLiteral("check"), f.check},
                                    {QStringLiteral("severity"), SeverityName(f.severity)},
                                    {QStringLiteral("subject"), f.subject},
                                    {QStringLiteral("text"), f.text},
                                    {QStringLiteral("fix"), f.fix}});
    QJsonObject who{{QStringLiteral("name"), user.name}};
    // The names of the user's groups are looked up only for a report that is not shared. The keys
    // are absent from a shareable one, not empty.
    if (!shareable) {
        who[QStringLiteral("uid")] = int(user.uid);
        who[QStringLiteral("activeGroups")] = GroupNames(user.activeGroups);
        who[QStringLiteral("databaseGroups")] = GroupNames(user.databaseGroups);
    }
    return QJsonObject{
        {QStringLiteral("pattern"), r.pattern},
        {QStringLiteral("patternSource"), r.patternSource},
        {QStringLiteral("folder"), r.folder},
        {QStringLiteral("user"), who},
        {QStringLiteral("ports"), ports},
        {QStringLiteral("installation"), QJsonObject{{QStringLiteral("folder"), r.baseDir}, {QStringLiteral("types"), types}}},
        {QStringLiteral("modules"), QJsonArray::fromStringList(r.modules)},
        {QStringLiteral("unopenablePorts"), FailuresJson(r.failures, user, r.system)},
        {QStringLiteral("findings"), findings},
        {QStringLiteral("reachable"), r.reachable},
    };
}

QStringList ReportLines(const Report& r)
{
    QStringList lines;
    for (const Finding& f : r.findings) {
        const QString tag = QStringLiteral("[%1]").arg(SeverityName(f.severity));
        // A width of -10 pads on the right, so "[problem]", nine characters, is followed by two
        // spaces. The fix line pads an empty string to the same width, which sets "fix:" under the
        // text. The finding's text goes in last, so a "%1" inside it is not taken for a
        // placeholder.
        lines << QStringLiteral("%1 %2").arg(tag, -10).arg(f.text);
        if (!f.fix.isEmpty())
            lines << QStringLiteral("%1 fix: %2").arg(QString(), -10).arg(f.fix);
    }
    lines << (r.reachable ? QStringLiteral("A module can be reached.") : QStringLiteral("No module can be reached."));
    return lines;
}

}
