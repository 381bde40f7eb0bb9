#pragma once

#include <string>
#include <vector>

#include <gio/gio.h>
#include <openssl/types.h>

// The certificate authority the game trusts for its backend besides the
// system's (the "tls_ca_file" its own connections trust). A page whose
// certificate the system refused is let through only when the system found
// nothing wrong but the unknown issuer, its host is one of the backend's, and
// the certificate passes the check the game's own connections make of an
// https server (OpenSSL's, against that authority alone): it chains to the
// authority, is in date, names that host and is meant for a server (its
// purposes allow server authentication). GIO's own check of a chain leaves
// the purpose out, so a client's certificate would pass it.
class CertificateTrust {
public:
    // caFile: PEM certificates of authorities (empty: none, nothing is let
    // through); hosts: the backend's host names.
    CertificateTrust(const std::string& caFile, std::vector<std::string> hosts);
    ~CertificateTrust();

    CertificateTrust(const CertificateTrust&) = delete;
    CertificateTrust& operator=(const CertificateTrust&) = delete;

    // uri: the page refused; errors: what the system's check found. When let
    // through, host is the page's host, for which the certificate may be
    // allowed; else why says what was wrong.
    bool accepts(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors, std::string& host,
                 std::string& why) const;
    // Whether the authority may vouch for the server of the page at url (an
    // https page of a backend host, an authority given): its host and port.
    bool covers(const std::string& url, std::string& host, guint16& port) const;

private:

    X509_STORE* mAuthorities = nullptr;
    std::vector<std::string> mHosts;
};
