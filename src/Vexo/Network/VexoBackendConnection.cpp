/*
 * Builds signed calls for one endpoint and remembers the user the backend reports.
 * callRemoteMethod adds the standard fields to the caller's parameters, signs the result with
 * signatureFromArguments and wraps it in a VexoBackendResponse without sending it. The timestamp
 * comes from a clock shared by all connections, which setTimeSource can replace.
 * processStandardResponseFields copies the user's details from an answer into the connection.
 */
#include "Vexo/Network/VexoBackendConnection.h"

#include <chrono>
#include <cstdio>

#include "Platform/Crypto.h"
#include "Platform/PropertyList.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "Vexo/Network/VexoChecksum.h"
#include "Vexo/Network/VexoDevice.h"
#include "Vexo/Network/VexoOAURLEncodingAdditions.h"

namespace {

// A function-local static is built on first use, so the source can be set or read even while other
// statics are still being initialised.
std::function<double()>& timeSource()
{
    static std::function<double()> source;
    return source;
}

} // namespace

std::shared_ptr<VexoBackendConnection> VexoBackendConnection::create(const std::string& url, const std::string& key,
                                                                     const std::string& secret)
{
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<VexoBackendConnection> c(new VexoBackendConnection());
    c->mApiURL = url;
    c->mAppKey = key;
    c->mAppSecret = secret;
    c->mTokenInfo = VexoDevice::uidInfo();
    c->mSessionID = Platform::Crypto::newUUIDString();
    return c;
}

std::shared_ptr<VexoBackendConnection> VexoBackendConnection::sharedBackendConnection()
{
    return VexoBackendConnectionManager::sharedBackendConnectionManager().connection();
}

std::shared_ptr<VexoBackendResponse> VexoBackendConnection::callRemoteMethod(const std::string& method,
                                                                            const VexoParameters& parameters)
{
    VexoParameters post = parameters;
    // The standard fields are written over the copy, so a caller's own "method", "format" or
    // "api_key" does not survive.
    post["method"] = method;
    post["format"] = "plist";
    post["api_key"] = mAppKey;
    // A failed digest is nothing, and nothing is not sent.
    if (!mTokenInfo.empty()) post["token_info"] = mTokenInfo;
    else post.erase("token_info");
    post["timestamp"] = unixTimestamp();
    if (!mClientIdentifier.empty()) post["client_id"] = mClientIdentifier;
    else post.erase("client_id");
    // A signature passed in by the caller must not become part of the text being signed. Fields
    // have to be set before this point, or the signature will not cover them.
    post.erase("api_sig");
    post["api_sig"] = signatureFromArguments(post, "POST");
    // shared_from_this needs the connection to be owned by a shared_ptr, which create ensures.
    return VexoBackendResponse::create(shared_from_this(), post);
}

std::string VexoBackendConnection::signatureFromArguments(const VexoParameters& arguments,
                                                          const std::string& httpMethod) const
{
    // std::map hands its keys out sorted by byte, as a case-sensitive compare.
    std::string pairs;
    for (const auto& [key, parameter] : arguments) {
        // Binary parameters take no part in the signature.
        if (parameter.isData) continue;
        std::string value = parameter.value;
        for (char& c : value) {
            // Done before encoding, so "x y" is encoded as "x+y".
            if (c == ' ') c = '+';
        }
        if (!pairs.empty()) pairs += "&";
        pairs += key + "=" + VexoOAURLEncodingAdditions::encodedURLParameterString(value);
    }
    // The values are already encoded once and are encoded again here as part of the whole pairs
    // text, which also escapes the "=" and "&" between them.
    const std::string base = httpMethod + "&" + VexoOAURLEncodingAdditions::encodedURLString(mApiURL) + "&" +
                             VexoOAURLEncodingAdditions::encodedURLString(pairs);
    return VexoOAURLEncodingAdditions::encodedURLParameterString(VexoChecksum::hashFromString(base, mAppSecret + "&"));
}

void VexoBackendConnection::processStandardResponseFields(const Platform::PropertyList& answer)
{
    if (!answer.isDictionary()) return;
    // Each row ties an answer key to the member it fills, so a further text field needs only a row
    // here.
    const std::pair<const char*, std::string*> fields[] = {
        {"authenticated", &mAuthenticatedUsername},
        {"authenticated_id", &mAuthenticatedID},
        {"authenticated_email", &mAuthenticatedEmailAddress},
        {"authenticated_avatar", &mAuthenticatedAvatar},
    };
    for (const auto& [key, stored] : fields) {
        const Platform::PropertyList* value = answer.find(key);
        if (value != nullptr && value->isText() && !value->asText().empty() && value->asText() != *stored) {
            *stored = value->asText();
        }
    }
}

std::string VexoBackendConnection::unixTimestamp()
{
    double seconds = 0.0;
    // An empty function counts as false, which selects the system clock.
    if (timeSource()) {
        seconds = timeSource()();
    } else {
        seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    char text[32];
    // "%.0f" rounds instead of cutting off: 1000.7 seconds gives "1001".
    std::snprintf(text, sizeof(text), "%.0f", seconds);
    return text;
}

void VexoBackendConnection::setTimeSource(std::function<double()> unixSeconds)
{
    timeSource() = std::move(unixSeconds);
}
