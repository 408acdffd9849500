/*
 * Output side of the doctor command: it prints port findings as text or hands them back as JSON,
 * and writes two configurations, one for a port server and one for udev. The findings, identities
 * and rule text come from PortDoctor, and the port server text from Ser2netConfig. Configurations
 * go to stdout and remarks about them to stderr, so redirected output holds just the
 * configuration. Both writers return a failure code when there is nothing to write.
 */
#include "cli/CliDoctor.h"

#include "app/PortDoctorAdvice.h"
#include "app/PortDoctorFormat.h"
#include "app/Ser2netConfig.h"
#include "cli/CliOutput.h"
#include "link/PortPattern.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace CliDoctor
{

QJsonArray FailuresJson(const PortOpenFailures& failures, const PortDoctor::UserIdentity& user)
{
    return PortDoctor::FailuresJson(failures, user);
}

// Each failure becomes one line, the explanation followed by its remedy. The user's identity is
// passed along because the explanation can depend on who is running the command.
void PrintFailures(const PortOpenFailures& failures, const PortDoctor::UserIdentity& user)
{
    for (const PortOpenFailure& f : failures) {
        const PortDoctor::Finding finding = PortDoctor::ExplainFailure(f, user);
        CliOutput::Err(QStringLiteral("%1 %2").arg(finding.text, finding.fix));
    }
}

QJsonObject ReportJson(const PortDoctor::Report& report, const PortDoctor::UserIdentity& user)
{
    return PortDoctor::ReportJson(report, user);
}

void PrintReport(const PortDoctor::Report& report)
{
    for (const QString& line : PortDoctor::ReportLines(report))
        CliOutput::Out(line);
}

// The pattern and the port number are first joined to a path, since the identity is looked up by
// path.
QJsonObject PortSystemJson(const QString& pattern, int port)
{
    return PortDoctor::IdentityJson(PortDoctor::IdentifyPort(PortPattern::PathFor(pattern, port)));
}

int PrintSer2netConfig(const DeviceList& devices, const QString& pattern, bool tls)
{
    // A namespace has no tr() of its own, so the translation context is named by hand.
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliDoctor", text); };
    // Port identities are read from this machine, so the modules behind a URL cannot be described
    // from here.
    if (PortPattern::IsUrl(pattern)) {
        CliOutput::Err(tr("%1 names a port server: run \"calyx-cli doctor --ser2net\" on the host the modules are "
                          "plugged into.").arg(pattern));
        return kExitUsage;
    }
    if (devices.entries.isEmpty()) {
        CliOutput::Err(tr("No module was found, so there is nothing to serve. Plug a module in and try again."));
        return kExitFailure;
    }
    QList<Ser2netConfig::Module> modules;
    // Stops at the shorter of the two lists: three entries with two ports give two modules. The
    // serials may be shorter still, as value(i) then yields a default value instead of reading
    // past the end.
    for (int i = 0; i < devices.entries.size() && i < devices.ports.size(); ++i) {
        const QString device = PortPattern::PathFor(pattern, devices.ports[i]);
        modules << Ser2netConfig::Module{devices.ports[i], devices.entries[i], devices.serials.value(i), device,
                                         PortDoctor::IdentifyPort(device)};
    }
    CliOutput::Out(Ser2netConfig::Text(modules, QSysInfo::machineHostName(), tls).chopped(1));
    return kExitOk;
}

int PrintUdevRule(const QStringList& entries, const QList<int>& ports, const PortOpenFailures& failures,
                  const QString& pattern)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliDoctor", text); };
    const QList<PortDoctor::RuleModule> modules = PortDoctor::RuleModules(entries, ports, failures, pattern);
    // A module without a USB ID is only named on stderr; the others still get their rule.
    for (const PortDoctor::RuleModule& m : modules)
        if (!m.identity.HasUsbId())
            CliOutput::Err(tr("%1: the system shows no USB vendor and product ID for it, so no rule can name it.")
                               .arg(m.label));
    const QString rule = PortDoctor::UdevRuleText(modules);
    // This test also protects chopped(1) below, which needs at least one character to remove.
    if (rule.isEmpty()) {
        CliOutput::Err(modules.isEmpty()
                           ? tr("No module was found, so there is nothing to write a rule for. Plug a module in and "
                                "try again.")
                           : tr("No rule was written: no module shows a USB vendor and product ID."));
        return kExitFailure;
    }
    // With no entries, the modules in the rule can only stem from ports that failed to open, so
    // what is plugged in there is unconfirmed. The rule is printed all the same, and the result
    // counts as success.
    if (entries.isEmpty())
        CliOutput::Err(tr("No module answered; the rule names the ports that could not be opened. Make sure they "
                          "are modules before installing it."));
    CliOutput::Out(rule.chopped(1));
    return kExitOk;
}

}
