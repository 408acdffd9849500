/*
 * Builds the ser2net YAML as one string: a commented header with instructions, the shared TLS
 * definition when asked for, then one connection block per module. Text does the assembly and
 * quotes DeskPattern in the header, so both must derive their ports from kTcpBase.
 */
#include "app/Ser2netConfig.h"

#include <QCoreApplication>
#include <QTextStream>

namespace Ser2netConfig
{

namespace
{


// A device path as a YAML plain scalar may hold it: by-id names carry only
// letters, digits and "_-.:/" .
bool PlainScalar(const QString& text)
{
    // The code check is needed because isLetterOrNumber also accepts letters beyond ASCII. Empty
    // text is refused too.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() || QStringLiteral("_-.:/+").contains(c)) || c.unicode() > 127)
            return false;
    return !text.isEmpty();
}

// Text from a module (its name, its serial number) in a comment: one line.
QString CommentSafe(const QString& text)
{
    QString out;
    // Line breaks are not printable, so they become question marks and cannot end the comment and
    // start a line of live YAML.
    for (const QChar c : text)
        out += c.isPrint() ? c : QLatin1Char('?');
    return out;
}

}

// The last arg puts a literal %1 back in for the desk to fill with the module port: 400%1 becomes
// 4003 for port 3. It has to come last, or a following arg would replace it.
QString DeskPattern(const QString& host, bool tls)
{
    return tls ? QStringLiteral("rfc2217+tls://%1:%2%3?ca=SITE-CA.pem").arg(host).arg(kTcpBase).arg(QStringLiteral("%1"))
               : QStringLiteral("rfc2217://%1:%2%3").arg(host).arg(kTcpBase).arg(QStringLiteral("%1"));
}

QString Text(const QList<Module>& modules, const QString& host, bool tls)
{
    QString text;
    QTextStream out(&text);
    out << "# " << QCoreApplication::translate("Ser2netConfig", "ser2net configuration for the Orvex modules attached to %1,").arg(host) << "\n";
    out << "# " << QCoreApplication::translate("Ser2netConfig", "written by \"calyx-cli doctor --ser2net\". Save it as /etc/ser2net.yaml and restart ser2net.") << "\n";
    out << "# " << QCoreApplication::translate("Ser2netConfig", "On the desk: CALYX_PORT_PATTERN='%1'").arg(DeskPattern(host, tls)) << "\n";
    if (tls) {
        out << "# " << QCoreApplication::translate("Ser2netConfig", "TLS: put this host's key and a certificate for the name %1, signed by your site's CA,").arg(host)
            << "\n";
        out << "# " << QCoreApplication::translate("Ser2netConfig", "at the two paths below; the desk checks it against SITE-CA.pem.") << "\n";
    } else {
        out << "# " << QCoreApplication::translate("Ser2netConfig", "PLAIN TEXT: anyone on the network can read and change what is sent, and the desk") << "\n";
        out << "# " << QCoreApplication::translate("Ser2netConfig", "needs --insecure. Use it on a network of its own only.") << "\n";
    }
    out << "\n";
    if (tls) {
        // YAML needs the anchor defined before the connections that refer to it as *calyx-tls.
        out << "define: &calyx-tls ssl(key=/etc/ser2net/calyx-key.pem,cert=/etc/ser2net/calyx-cert.pem)\n\n";
    }
    for (const Module& m : modules) {
        const QString device = m.identity.byId.isEmpty() ? m.device : m.identity.byId;
        out << "# " << CommentSafe(m.entry + (m.serial.isEmpty() ? QString() : QStringLiteral(" serial ") + m.serial))
            << "\n";
        if (m.identity.byId.isEmpty())
            out << "# " << QCoreApplication::translate("Ser2netConfig", "no /dev/serial/by-id name: the module may come back from a reboot on another port") << "\n";
        // The module's comment line is already written, so the reader sees which one was left out;
        // the others still get their connections.
        if (!PlainScalar(device)) {
            out << "# " << QCoreApplication::translate("Ser2netConfig", "left out: its device name cannot be written here safely") << "\n\n";
            continue;
        }
        out << "connection: &calyx-port" << m.port << "\n";
        // Port 3 listens on 400 * 10 + 3 = 4003.
        out << "  accepter: telnet(rfc2217)," << (tls ? "*(calyx-tls)," : "") << "tcp," << kTcpBase * 10 + m.port << "\n";
        out << "  connector: serialdev," << device << ",38400n81,local\n";
        out << "  options:\n";
        out << "    kickolduser: false\n\n";
    }
    return text;
}

}
