/*
 * Maps account, comment and network operations to remote method names and named parameters. Each
 * method hands its arguments, if it has any, to callRemoteMethod on the given connection; nothing
 * is stored or checked here, so an empty name goes out as an empty text. Numbers pass through
 * N::number, which writes them in decimal, and pictures through N::data, which marks them as file
 * parts.
 */
#include "Vexo/User/VexoAccountCalls.h"

#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoBackendResponse.h"

using Call = VexoAccountCalls::Call;
using N = VexoParameter;

Call VexoAccountCalls::loginUsername(Connection& c, const std::string& username, const std::string& password)
{
    return c.callRemoteMethod("glimvore.auth.login", {{"username", username}, {"password", password}});
}

Call VexoAccountCalls::createUsername(Connection& c, const std::string& username, const std::string& password,
                                      const std::string& email, const std::string& avatar)
{
    // N::data keeps the avatar out of the signature; as a plain text it would be signed with the
    // rest.
    return c.callRemoteMethod("glimvore.auth.create", {{"username", username},
                                                       {"password", password},
                                                       {"email", email},
                                                       {"avatar", N::data(avatar)}});
}

Call VexoAccountCalls::logout(Connection& c)
{
    // Comes first because callRemoteMethod builds and signs at once: done afterwards, the call
    // would have been built while the connection still had its user.
    c.forgetAuthenticatedUser();
    return c.callRemoteMethod("glimvore.auth.logout");
}

Call VexoAccountCalls::addComment(Connection& c, const std::string& comment, const std::string& entityId,
                                  const std::string& app, long long type)
{
    // The order written here does not matter, since VexoParameters sorts by name: app, comment,
    // entity_id, type.
    return c.callRemoteMethod("glimvore_comments_add",
                              {{"comment", comment}, {"app", app}, {"entity_id", entityId}, {"type", N::number(type)}});
}

Call VexoAccountCalls::getComments(Connection& c, const std::string& app, const std::string& entityId,
                                   long long type)
{
    // Fixed to page 0 with 20 per page; a caller cannot choose another page through this method.
    return c.callRemoteMethod("glimvore_comments_get", {{"app", app},
                                                        {"type", N::number(type)},
                                                        {"entity_id", entityId},
                                                        {"page", N::number(0)},
                                                        {"per_page", N::number(20)}});
}

Call VexoAccountCalls::getNetworks(Connection& c) { return c.callRemoteMethod("get_networks"); }
Call VexoAccountCalls::getProfile(Connection& c) { return c.callRemoteMethod("get_profile"); }

Call VexoAccountCalls::getProfileAndNetworks(Connection& c)
{
    return c.callRemoteMethod("get_profile_and_networks_list", {{"version", "2.0"}});
}

Call VexoAccountCalls::saveProfile(Connection& c, const std::string& username, const std::string& email)
{
    // The user name travels as "name" here, not as "username" as in the login call.
    return c.callRemoteMethod("set_profile", {{"name", username}, {"email", email}});
}

Call VexoAccountCalls::saveAvatars(Connection& c, const std::string& smallAvatar, const std::string& largeAvatar)
{
    // The small picture goes as "avatar", the large one as "full".
    return c.callRemoteMethod("set_profile_image", {{"avatar", N::data(smallAvatar)}, {"full", N::data(largeAvatar)}});
}

Call VexoAccountCalls::enableNetwork(Connection& c, long long networkId)
{
    return c.callRemoteMethod("enable_network_for_app", {{"network_id", N::number(networkId)}});
}

Call VexoAccountCalls::disableNetwork(Connection& c, long long networkId)
{
    return c.callRemoteMethod("disable_network_for_app", {{"network_id", N::number(networkId)}});
}

Call VexoAccountCalls::checkNetwork(Connection& c, long long networkId)
{
    return c.callRemoteMethod("network_check", {{"network_id", N::number(networkId)}});
}

Call VexoAccountCalls::confirmNetwork(Connection& c, long long networkId, const std::string& username,
                                      const std::string& password)
{
    return c.callRemoteMethod("network_confirm",
                              {{"network_id", N::number(networkId)}, {"username", username}, {"password", password}});
}

Call VexoAccountCalls::confirmFacebookNetwork(Connection& c, const VexoParameters& parameters)
{
    // The same remote method as confirmNetwork, but the caller supplies the whole map: nothing,
    // not even network_id, is added here.
    return c.callRemoteMethod("network_confirm", parameters);
}

Call VexoAccountCalls::getNetworkProfile(Connection& c, long long networkId)
{
    return c.callRemoteMethod("get_network_profile", {{"network_id", N::number(networkId)}});
}

Call VexoAccountCalls::reportAuthenticUserStatus(Connection& c, bool authentic)
{
    // Sent as a word, not as true or false. VexoUser passes false when it checks the session,
    // which sends "no".
    return c.callRemoteMethod("authentic_user", {{"authentic_status", authentic ? "yes" : "no"}});
}
