#pragma once

#include <QByteArray>
#include <QString>

// Whether a server's certificate (PEM) is made out to host: a DNS name in its
// subject alternative names (one leading wildcard label allowed), an IP
// address among them for an address, the common name only when it has no
// such names. OpenSSL's host checks.
bool CertificateNamesHost(const QByteArray& pem, const QString& host);
