#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>

// The certificate authority the game trusts for its backend besides the
// system's (the "tls_ca_file" its own connections trust). A page whose
// certificate the system refused is let through only when the system found
// nothing wrong but the unknown issuer, its host is one of the backend's, and
// the certificate chains to that authority, is in date and names that host.
class CertificateTrust {
public:
    // caFile: PEM certificates of authorities (empty: none, nothing is let
    // through); hosts: the backend's host names.
    CertificateTrust(const std::string& caFile, std::vector<std::string> hosts);
    ~CertificateTrust();

    CertificateTrust(const CertificateTrust&) = delete;
    CertificateTrust& operator=(const CertificateTrust&) = delete;

    // uri: the page refused; errors: what the system's check found. When let
    // through, host is the page's host, for which the certificate may be allowed.
    bool accepts(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors, std::string& host) const;

private:
    GTlsDatabase* mDatabase = nullptr;
    std::vector<std::string> mHosts;
};
