#include "cli/CliDoctor.h"

#include "app/PortDoctorFormat.h"
#include "cli/CliOutput.h"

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

}
