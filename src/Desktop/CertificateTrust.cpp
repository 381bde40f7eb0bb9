#include "Desktop/CertificateTrust.h"

#include <cstdio>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

std::string lowerCase(const char* text)
{
    gchar* lower = g_ascii_strdown(text, -1);
    std::string out(lower);
    g_free(lower);
    return out;
}

// The certificate as OpenSSL holds it; null when it cannot be read.
X509* openSslCertificate(GTlsCertificate* certificate)
{
    GByteArray* der = nullptr;
    g_object_get(certificate, "certificate", &der, nullptr);
    if (der == nullptr) return nullptr;
    const unsigned char* bytes = der->data;
    X509* out = d2i_X509(nullptr, &bytes, static_cast<long>(der->len));
    g_byte_array_unref(der);
    return out;
}

// The check an https client makes of its server's certificate: the chain
// the server sent up to one of the authorities, the dates, the purposes of
// every certificate in it, and the host's name or address. What failed goes to why.
bool serverCertificatePasses(X509_STORE* authorities, GTlsCertificate* certificate, const std::string& host,
                             std::string& why)
{
    X509* leaf = openSslCertificate(certificate);
    STACK_OF(X509)* sent = sk_X509_new_null();
    X509_STORE_CTX* check = X509_STORE_CTX_new();
    bool ok = leaf != nullptr && sent != nullptr && check != nullptr;
    for (GTlsCertificate* c = g_tls_certificate_get_issuer(certificate); ok && c != nullptr;
         c = g_tls_certificate_get_issuer(c)) {
        X509* issuer = openSslCertificate(c);
        ok = issuer != nullptr && sk_X509_push(sent, issuer) > 0;
        if (!ok) X509_free(issuer);
    }
    ok = ok && X509_STORE_CTX_init(check, authorities, leaf, sent) == 1 &&
         X509_STORE_CTX_set_default(check, "ssl_server") == 1;
    if (ok) {
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(check);
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
            ok = X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
    }
    if (!ok) why = "it cannot be checked";
    if (ok && X509_verify_cert(check) != 1) {
        why = std::string("the backend's authority does not vouch for it: ") +
              X509_verify_cert_error_string(X509_STORE_CTX_get_error(check));
        ok = false;
    }
    X509_STORE_CTX_free(check);
    sk_X509_pop_free(sent, X509_free);
    X509_free(leaf);
    return ok;
}

} // namespace

CertificateTrust::CertificateTrust(const std::string& caFile, std::vector<std::string> hosts)
{
    for (std::string host : hosts) {
        // An address of IPv6 comes as in a URL; the page's host is without the brackets.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (!host.empty()) mHosts.push_back(lowerCase(host.c_str()));
    }
    if (caFile.empty()) return;
    mAuthorities = X509_STORE_new();
    if (mAuthorities == nullptr || X509_STORE_load_file(mAuthorities, caFile.c_str()) != 1) {
        std::fprintf(stderr, "plonko3-desktop: the trusted authorities cannot be read from %s\n", caFile.c_str());
        X509_STORE_free(mAuthorities);
        mAuthorities = nullptr;
    }
}

CertificateTrust::~CertificateTrust()
{
    X509_STORE_free(mAuthorities);
}

bool CertificateTrust::covers(const std::string& url, std::string& host, guint16& port) const
{
    host.clear();
    if (mAuthorities == nullptr) return false;
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return false;
    const bool https = g_strcmp0(g_uri_get_scheme(parsed), "https") == 0;
    const std::string name = g_uri_get_host(parsed) != nullptr ? lowerCase(g_uri_get_host(parsed)) : std::string();
    const gint given = g_uri_get_port(parsed);
    g_uri_unref(parsed);
    bool backend = false;
    for (const std::string& h : mHosts) backend = backend || h == name;
    if (!https || !backend) return false;
    host = name;
    port = given > 0 && given < 65536 ? static_cast<guint16>(given) : 443;
    return true;
}

bool CertificateTrust::accepts(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                               std::string& host, std::string& why) const
{
    host.clear();
    why.clear();
    std::string name;
    guint16 port = 0;
    if (uri == nullptr || !covers(uri, name, port)) {
        why = "the backend's authority is not for its host";
        return false;
    }
    // Only an issuer the system does not know can be mended by the authority;
    // any other fault (expired, wrong name, revoked, insecure) stays a fault.
    if (certificate == nullptr || errors != G_TLS_CERTIFICATE_UNKNOWN_CA) {
        why = "the system found more than an unknown issuer";
        return false;
    }
    // Checked anew against the authority alone, as the game's own connections check it.
    const bool ok = serverCertificatePasses(mAuthorities, certificate, name, why);
    if (ok) host = name;
    return ok;
}
