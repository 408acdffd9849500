/*
 * Reads the first certificate in the PEM text and asks OpenSSL whether it covers the host, as an
 * IP address first and as a DNS name only if the host does not look like an address. PEM that
 * cannot be read and an empty host both give false.
 */
#include "link/CertificateName.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

bool CertificateNamesHost(const QByteArray& pem, const QString& host)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    if (!cert || host.isEmpty())
        return false;
    const QByteArray name = host.toLatin1();
    // An address is checked as one, never as a name.
    if (X509_check_ip_asc(cert.get(), name.constData(), 0) == 1)
        return true;
    const bool looksLikeAddress = host.contains(QLatin1Char(':')) ||
        name.count('.') == 3 && name.toStdString().find_first_not_of("0123456789.") == std::string::npos;
    if (looksLikeAddress)
        return false;
    return X509_check_host(cert.get(), name.constData(), static_cast<size_t>(name.size()),
                           X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}
