#include "Desktop/CertificateTrust.h"

#include <cstdio>

namespace {

std::string lowerCase(const char* text)
{
    gchar* lower = g_ascii_strdown(text, -1);
    std::string out(lower);
    g_free(lower);
    return out;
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
    GError* error = nullptr;
    mDatabase = g_tls_file_database_new(caFile.c_str(), &error);
    if (mDatabase == nullptr) {
        std::fprintf(stderr, "plonko3-desktop: the trusted authorities cannot be read: %s\n",
                     error != nullptr ? error->message : "unknown error");
    }
    if (error != nullptr) g_error_free(error);
}

CertificateTrust::~CertificateTrust()
{
    if (mDatabase != nullptr) g_object_unref(mDatabase);
}

bool CertificateTrust::accepts(const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                               std::string& host) const
{
    host.clear();
    // Only an issuer the system does not know can be mended by the authority;
    // any other fault (expired, wrong name, revoked, insecure) stays a fault.
    if (mDatabase == nullptr || certificate == nullptr || uri == nullptr || errors != G_TLS_CERTIFICATE_UNKNOWN_CA)
        return false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return false;
    const bool https = g_strcmp0(g_uri_get_scheme(parsed), "https") == 0;
    const std::string name = g_uri_get_host(parsed) != nullptr ? lowerCase(g_uri_get_host(parsed)) : std::string();
    const int port = g_uri_get_port(parsed);
    g_uri_unref(parsed);
    bool backend = false;
    for (const std::string& h : mHosts) backend = backend || h == name;
    if (!https || !backend) return false;

    // The chain, the dates and the name, checked anew against the authority alone.
    GSocketConnectable* identity = g_network_address_new(name.c_str(), static_cast<guint16>(port > 0 ? port : 443));
    GError* error = nullptr;
    const GTlsCertificateFlags found =
        g_tls_database_verify_chain(mDatabase, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                    nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    g_object_unref(identity);
    const bool ok = error == nullptr && found == 0;
    if (error != nullptr) g_error_free(error);
    if (ok) host = name;
    return ok;
}
