#include "cli/CliDoctor.h"

#include "app/PortDoctorAdvice.h"
#include "app/PortDoctorFormat.h"
#include "cli/CliOutput.h"
#include "link/PortPattern.h"

#include <QCoreApplication>

namespace CliDoctor
{

QJsonArray FailuresJson(const PortOpenFailures& failures, const PortDoctor::UserIdentity& user)
{
    return PortDoctor::FailuresJson(failures, user);
}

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

QJsonObject PortSystemJson(const QString& pattern, int port)
{
    return PortDoctor::IdentityJson(PortDoctor::IdentifyPort(PortPattern::PathFor(pattern, port)));
}

int PrintUdevRule(const QStringList& entries, const QList<int>& ports, const PortOpenFailures& failures,
                  const QString& pattern)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CliDoctor", text); };
    const QList<PortDoctor::RuleModule> modules = PortDoctor::RuleModules(entries, ports, failures, pattern);
    for (const PortDoctor::RuleModule& m : modules)
        if (!m.identity.HasUsbId())
            CliOutput::Err(tr("%1: the system shows no USB vendor and product ID for it, so no rule can name it.")
                               .arg(m.label));
    const QString rule = PortDoctor::UdevRuleText(modules);
    if (rule.isEmpty()) {
        CliOutput::Err(modules.isEmpty()
                           ? tr("No module was found, so there is nothing to write a rule for. Plug a module in and "
                                "try again.")
                           : tr("No rule was written: no module shows a USB vendor and product ID."));
        return kExitFailure;
    }
    if (entries.isEmpty())
        CliOutput::Err(tr("No module answered; the rule names the ports that could not be opened. Make sure they "
                          "are modules before installing it."));
    CliOutput::Out(rule.chopped(1));
    return kExitOk;
}

}
