// Signed remote calls against the loopback peer, which recomputes every
// signature and checks the multipart framing on its own.
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "Platform/PropertyList.h"
#include "Vexo/Network/VexoDevice.h"
#include "Vexo/Network/VexoOAURLEncodingAdditions.h"

namespace RemoteCallTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::BackendPeer;
using BackendTestSupport::pumpUntil;

namespace {

// The body is put in as it stands, without escaping, so it has to be well-formed XML already.
std::string plistXml(const std::string& dictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>";
}

class RemoteCalls : public BackendFixture {
protected:
    // Asks the manager each time, which also points the shared connection back at the app endpoint
    // before a call is made.
    std::shared_ptr<VexoBackendConnection> connection()
    {
        return VexoBackendConnectionManager::sharedBackendConnectionManager().defaultConnection();
    }
};

} // namespace

TEST(RemoteCallEscaping, BothEscapingsFollowTheirCharacterLists)
{
    struct Case {
        const char* text;
        const char* parameter;
        const char* url;
    };
    // The two escapings differ in the second row alone: the parameter form encodes those nine
    // characters and the URL form leaves them. Text beyond ASCII is escaped byte by byte from its
    // UTF-8 form, so é becomes %C3%A9, with upper-case digits.
    const Case cases[] = {
        {"abcXYZ019-_.~", "abcXYZ019-_.~", "abcXYZ019-_.~"},
        {"!*'();@$,", "%21%2A%27%28%29%3B%40%24%2C", "!*'();@$,"},
        {":/=?&+", "%3A%2F%3D%3F%26%2B", "%3A%2F%3D%3F%26%2B"},
        {"a b\"%#<>[]{}|\\^`", "a%20b%22%25%23%3C%3E%5B%5D%7B%7D%7C%5C%5E%60", "a%20b%22%25%23%3C%3E%5B%5D%7B%7D%7C%5C%5E%60"},
        {"\xc3\xa9\xe2\x82\xac\n", "%C3%A9%E2%82%AC%0A", "%C3%A9%E2%82%AC%0A"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VexoOAURLEncodingAdditions::encodedURLParameterString(c.text), c.parameter) << c.text;
        EXPECT_EQ(VexoOAURLEncodingAdditions::encodedURLString(c.text), c.url) << c.text;
    }
}

TEST_F(RemoteCalls, GoldenRequestBytesForAFixedTimeAndDevice)
{
    // Values worked out apart from the client: the digest with the openssl
    // tool, the signature with Python's hmac over the documented base string.
    VexoBackendConnection::setTimeSource([] { return 1700000000.2; });
    // Nothing is sent to this address. The request is complete when callRemoteMethod() returns, so
    // its bytes can be read without a transfer.
    auto c = VexoBackendConnection::create("http://127.0.0.1:8/glimplications/plonko3/v3.0/index.php",
                                           BackendPeer::kApiKey, BackendPeer::kApiSecret);
    c->setClientIdentifier("client-7");
    // 96 digits are 48 bytes, three cipher blocks. The first 32 digits occur twice because each
    // block is encrypted by itself and equal blocks of the identifier give equal results.
    const std::string token = "281567ab2f4cf0d73d3198225b8b8393281567ab2f4cf0d73d3198225b8b8393"
                              "a260eeb69fd903b42e6ed03fcf676845";
    EXPECT_EQ(c->tokenInfo(), token);
    // "method" and "api_sig" belong to the client, and the values passed for them must not reach
    // the request. The ghost's length of 9 is given because its first byte is zero.
    auto call = c->callRemoteMethod("scores_add", {{"level", "Pack 1/L\xc3\xa9v\xc3\xa9l"},
                                                   {"Zeta", "a+b&c=d"},
                                                   {"ghost", VexoParameter::data(std::string("\0\x01GHOST\r\n", 9))},
                                                   {"method", "overwritten"},
                                                   {"api_sig", "overwritten"}});
    // Builds one text part as it must appear on the wire, with the value unescaped; the signature
    // passed in below is already escaped.
    auto part = [](const std::string& name, const std::string& value) {
        return "--GOGO-87dae883c6039b244c0d341f45f8-SEP\r\nContent-Disposition: form-data; name=\"" + name +
               "\"\r\n\r\n" + value + "\r\n";
    };
    // The parts follow the byte order of their names, so the upper-case Zeta comes before api_key.
    // The signature is sent percent-encoded, with %3D for its final "=", while the other values go
    // raw. A data parameter gets a file name and a content type as well.
    const std::string expected =
        part("Zeta", "a+b&c=d") + part("api_key", BackendPeer::kApiKey) +
        part("api_sig", "uFSAqJQsDmCPH0YS1MbNzTwQdGE%3D") + part("client_id", "client-7") + part("format", "plist") +
        "--GOGO-87dae883c6039b244c0d341f45f8-SEP\r\nContent-Disposition: form-data; name=\"ghost\"; "
        "filename=\"uplodedPhoto\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        std::string("\0\x01GHOST\r\n", 9) + "\r\n" + part("level", "Pack 1/L\xc3\xa9v\xc3\xa9l") +
        part("method", "scores_add") + part("timestamp", "1700000000") + part("token_info", token) +
        "--GOGO-87dae883c6039b244c0d341f45f8-SEP--\r\n";
    EXPECT_EQ(call->request().body, expected);
    EXPECT_EQ(call->request().method, "POST");
    EXPECT_EQ(call->request().url, "http://127.0.0.1:8/glimplications/plonko3/v3.0/index.php");
    // The boundary is announced here without the two leading dashes that it has in the body.
    EXPECT_EQ(call->request().headers.back(),
              "Content-Type: multipart/form-data; boundary=GOGO-87dae883c6039b244c0d341f45f8-SEP");
}

TEST_F(RemoteCalls, ThePeerAcceptsTheFramingAndSignatureOfEveryKindOfParameter)
{
    // An array rather than a pointer, so that sizeof gives the full length despite the zero in
    // front; the 1 taken off is the terminator. A line break followed by "--" looks like the start
    // of a delimiter and must still pass as plain data.
    static const char kBytes[] = "\x00\xff\r\n--not the boundary\r\n";
    const std::string bytes(kBytes, sizeof(kBytes) - 1);
    // The rows cover no parameters at all, names that sort differently with and without regard to
    // case, characters that mean something in URLs, line breaks within a value, empty text and
    // empty data. The last row passes names that belong to the client itself.
    const VexoParameters cases[] = {
        {},
        {{"name", "with space"}, {"Upper", "1"}, {"lower", "2"}, {"_under", "3"}},
        {{"text", "caf\xc3\xa9 \xe2\x82\xac %41 + & = ? / : @ ! * ' ( ) ; $ , \" # < >"}},
        {{"lines", "one\r\ntwo\r\n\r\n--three"}, {"empty", ""}},
        {{"photo", VexoParameter::data(bytes)}},
        {{"photo", VexoParameter::data(bytes)}, {"b", VexoParameter::data("")}, {"level", "1"}},
        {{"format", "json"}, {"api_key", "mine"}, {"timestamp", "x"}, {"token_info", "t"}, {"client_id", "c"}},
    };
    auto c = connection();
    for (const VexoParameters& parameters : cases) {
        // The peer's log is emptied so that log[0] belongs to this round.
        peer->clear();
        auto call = c->callRemoteMethod("get_leaderboard", parameters);
        int callbacks = 0;
        ASSERT_TRUE(sendAndWait(call, &callbacks));
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(call->ok());
        const auto log = peer->log();
        ASSERT_EQ(log.size(), 1u);
        const auto& r = log[0];
        // `errors` is what the peer found wrong with the request, `sig` the result of its own
        // signature check; both are compared so that a framing fault and a signing fault can be
        // told apart.
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.sig, "ok");
        EXPECT_EQ(r.path, "/glimplications/plonko3/v3.0/index.php");
        EXPECT_EQ(r.field("method"), "get_leaderboard");
        EXPECT_EQ(r.field("format"), "plist");
        EXPECT_EQ(r.field("api_key"), BackendPeer::kApiKey);
        EXPECT_EQ(r.field("token_info"), VexoDevice::uidInfo(BackendTestSupport::kDeviceIdentifier));
        // No client identifier was set on this connection, so the field is missing even in the row
        // where the caller passes a "client_id" of its own.
        EXPECT_FALSE(r.hasField("client_id"));
        for (const auto& [name, parameter] : parameters) {
            // For these names the caller's value is replaced or dropped, so comparing it with what
            // arrived would fail.
            if (name == "format" || name == "api_key" || name == "timestamp" || name == "token_info" ||
                name == "client_id") {
                continue;
            }
            if (parameter.isData) {
                // Needed because a loop over the received files that matches nothing would
                // otherwise pass in silence.
                bool found = false;
                for (const auto& f : r.files) {
                    if (f.name != name) continue;
                    found = true;
                    EXPECT_EQ(f.fileName, "uplodedPhoto");
                    EXPECT_EQ(f.length, parameter.value.size());
                }
                EXPECT_TRUE(found) << name;
            } else {
                EXPECT_EQ(r.field(name), parameter.value) << name;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(RemoteCalls, ThePeerRefusesWhatBreaksTheProtocol)
{
    // The peer is the oracle of the tests above: it must see each of these faults.
    auto good = connection()->callRemoteMethod("news", {{"level", "a b"}});
    // A correct, signed request to spoil in one place at a time. The call itself isn't sent.
    const Platform::HttpClient::Request request = good->request();
    // Changes the first match only. The text is taken by value, so the good request stays whole
    // for the next case.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        return at == std::string::npos ? std::string("<not found>") : text.replace(at, from.size(), to);
    };
    const std::string type = "Content-Type: multipart/form-data; boundary=GOGO-87dae883c6039b244c0d341f45f8-SEP";
    struct Case {
        const char* fault;
        std::string header;
        std::string body;
    };
    // Most rows disturb the framing or the set of fields. Changing "a b" to "a c" leaves the
    // framing and the length as they were, so only the recomputed signature can give it away.
    const Case cases[] = {
        {"another boundary", replaced(type, "-SEP", "-SEQ"), request.body},
        {"no closing line", type, replaced(request.body, "-SEP--\r\n", "-SEP\r\n")},
        {"a header too many", type, replaced(request.body, "name=\"level\"\r\n", "name=\"level\"\r\nX: y\r\n")},
        {"a value changed after signing", type, replaced(request.body, "\r\na b\r\n", "\r\na c\r\n")},
        {"a field left out", type, replaced(request.body, "name=\"method\"", "name=\"methods\"")},
    };
    for (const Case& c : cases) {
        peer->clear();
        Platform::HttpClient::Request broken = request;
        // Replaces the whole list of headers with the single content type, because the first case
        // has to change the boundary there and leave the body alone.
        broken.headers = {c.header};
        broken.body = c.body;
        const auto result = Platform::HttpClient::perform(broken);
        EXPECT_EQ(result.status, 400) << c.fault;
        const auto log = peer->log();
        ASSERT_EQ(log.size(), 1u) << c.fault;
        EXPECT_NE(log[0].errors, "") << c.fault;
    }
    // The untouched request is sent last and accepted, so the refusals above come from the faults
    // and not from sending the request again or outside its call.
    EXPECT_EQ(Platform::HttpClient::perform(request).status, 200);
    EXPECT_EQ(peer->log().back().errors, "");
}

TEST_F(RemoteCalls, AValueHoldingTheBoundaryCannotStartAPart)
{
    // Sent as it stands, this value would close its own part and open a second one named api_key.
    const std::string forged = "x\r\n--GOGO-87dae883c6039b244c0d341f45f8-SEP\r\n"
                               "Content-Disposition: form-data; name=\"api_key\"\r\n\r\nforged";
    // The bare boundary text is enough for a refusal, even without dashes or a line break around
    // it. The last two names hold a quote or a line break, which would end the quoted name in the
    // part's header early.
    const VexoParameters cases[] = {
        {{"comment", forged}},
        {{"photo", VexoParameter::data("GOGO-87dae883c6039b244c0d341f45f8-SEP")}},
        {{"bad\"name", "v"}},
        {{"bad\r\nname", "v"}},
    };
    for (const VexoParameters& parameters : cases) {
        peer->clear();
        failures = 0;
        auto call = connection()->callRemoteMethod("comment_add", parameters);
        // The refusal is known as soon as the call is made, before any send.
        EXPECT_FALSE(call->refusal().empty());
        int callbacks = 0;
        // A refused call still ends like others: one callback, one failure notification, and not
        // ok. A caller needs no separate path for it, and the peer sees nothing.
        ASSERT_TRUE(sendAndWait(call, &callbacks));
        EXPECT_EQ(callbacks, 1);
        EXPECT_FALSE(call->ok());
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(peer->log().empty());
        // The synchronous send refuses as well. It returns an empty dictionary and notifies a
        // second time, which brings the count from 1 to 2.
        EXPECT_EQ(call->fetchResponseSyncronously(), Platform::PropertyList::dictionary());
        EXPECT_EQ(failures, 2);
    }
}

TEST_F(RemoteCalls, AnswersGiveStatusReasonAndContent)
{
    struct Case {
        const char* format;
        std::string dict;
        bool ok;
        std::int64_t code;
        const char* reason;
        const char* content; // as XML text of the value; nullptr: no content
    };
    // Code 1 means success, and it is also read from a string "1". A code of 2 brings its reason
    // along. An empty string as content counts as no content. Without a status the code is 0 and
    // the call isn't ok, yet the content can still be read.
    const Case cases[] = {
        {"xml", "<key>status</key><dict><key>code</key><integer>1</integer></dict>", true, 1, "", nullptr},
        {"binary", "<key>status</key><dict><key>code</key><integer>2</integer><key>reason</key><string>x</string></dict>",
         false, 2, "x", nullptr},
        {"xml", "<key>status</key><dict><key>code</key><string>1</string></dict><key>content</key><string></string>",
         true, 1, "", nullptr},
        {"binary", "<key>status</key><dict><key>code</key><integer>1</integer></dict><key>content</key>"
                   "<array><string>a</string><integer>7</integer></array>",
         true, 1, "", "<array><string>a</string><integer>7</integer></array>"},
        {"xml", "<key>content</key><string>no status</string>", false, 0, "", "<string>no status</string>"},
    };
    for (const Case& c : cases) {
        peer->answerPlist("api", plistXml(c.dict), c.format);
        auto call = connection()->callRemoteMethod("news");
        ASSERT_TRUE(sendAndWait(call));
        EXPECT_EQ(call->ok(), c.ok) << c.dict;
        EXPECT_EQ(call->statusCode(), c.code) << c.dict;
        EXPECT_EQ(call->statusText(), c.reason) << c.dict;
        const Platform::PropertyList* content = call->content();
        if (c.content == nullptr) {
            EXPECT_EQ(content, nullptr) << c.dict;
        } else {
            Platform::PropertyList expected;
            // The expected value is parsed and compared as a tree, because the answer may have
            // come in binary form, where there is no text to compare.
            ASSERT_TRUE(Platform::PropertyList::parse(
                std::string("<?xml version=\"1.0\"?><plist version=\"1.0\">") + c.content + "</plist>", expected));
            ASSERT_NE(content, nullptr) << c.dict;
            EXPECT_EQ(*content, expected) << c.dict;
        }
    }
    // A code other than 1 is a proper answer from the server, so it sends no failure notification;
    // those are kept for calls that got no usable answer.
    EXPECT_EQ(failures, 0);
}

TEST_F(RemoteCalls, StandardFieldsAreTakenButNeverCleared)
{
    auto c = connection();
    EXPECT_FALSE(c->authenticated());
    // This answer has no status, so ok() would be false for it. The fields about the user are
    // taken all the same.
    peer->answerPlist("api", plistXml("<key>authenticated</key><string>Ann</string>"
                                      "<key>authenticated_id</key><string>42</string>"
                                      "<key>authenticated_email</key><string>a@b.c</string>"
                                      "<key>authenticated_avatar</key><string>https://x/a.png</string>"));
    ASSERT_TRUE(sendAndWait(c->callRemoteMethod("login")));
    EXPECT_TRUE(c->authenticated());
    EXPECT_EQ(c->authenticatedUsername(), "Ann");
    EXPECT_EQ(c->authenticatedID(), "42");
    EXPECT_EQ(c->authenticatedEmailAddress(), "a@b.c");
    EXPECT_EQ(c->authenticatedAvatarURL(), "https://x/a.png");

    // The empty name leaves "Ann", and the id given as an integer leaves "42". The new address is
    // a string with text in it and replaces the old one, so each field is judged by itself.
    peer->answerPlist("api", plistXml("<key>authenticated</key><string></string>"
                                      "<key>authenticated_id</key><integer>7</integer>"
                                      "<key>authenticated_email</key><string>new@b.c</string>"));
    ASSERT_TRUE(sendAndWait(c->callRemoteMethod("login")));
    EXPECT_EQ(c->authenticatedUsername(), "Ann");
    EXPECT_EQ(c->authenticatedID(), "42");
    EXPECT_EQ(c->authenticatedEmailAddress(), "new@b.c");
}

TEST_F(RemoteCalls, EveryFailureReachesTheCallerExactlyOnce)
{
    const std::string goodBody = plistXml("<key>status</key><dict><key>code</key><integer>1</integer></dict>");
    // The peer's options are separated by blanks, so a body with blanks in it has to be
    // percent-encoded to stay in one piece.
    const std::string good = BackendTestSupport::percentEncoded(goodBody);
    struct Case {
        const char* name;
        std::string answer; // "" : none queued
        bool ok;
        int notifications;
        // Just the time-out row gives its own value, 0.75 against a delay of 2 seconds; the others
        // keep the usual limit.
        double timeout = VexoHTTPRequest::kTimeoutSec;
    };
    // Several failing rows carry a body that says ok, so that the HTTP status, the time-out or the
    // broken connection must decide and not the content. An answer cut short without a
    // Content-Length looks complete to the transport, and it is the parser that has to reject it.
    // The last row is one byte over the limit.
    const Case cases[] = {
        {"plain success", "format=xml body=" + good, true, 0},
        {"no Content-Length, whole body", "format=xml no_length=1 body=" + good, true, 0},
        {"status 404 with an answer that says ok", "status=404 format=xml body=" + good, false, 1},
        {"status 500 without a body", "status=500", false, 1},
        {"time-out", "delay=2 format=xml body=" + good, false, 1, 0.75},
        {"connection dropped mid-body", "format=xml drop_after=20 body=" + good, false, 1},
        {"no Content-Length, cut short", "no_length=1 format=raw body=" + good.substr(0, 60), false, 1},
        {"not a property list", "format=raw body=%3Chtml%3Eoops%3C%2Fhtml%3E", false, 1},
        {"empty body", "format=raw", false, 1},
        {"a property list that is no dictionary",
         "format=binary body=" + BackendTestSupport::percentEncoded(
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"),
         false, 1},
        {"an answer too big", "size=" + std::to_string(VexoBackendResponse::kMaxAnswerBytes + 1), false, 1},
    };
    for (const Case& c : cases) {
        failures = 0;
        // The limit is shared by all requests and is set for every row; otherwise the 0.75 s of
        // the time-out row would apply to those after it.
        VexoHTTPRequest::setTimeout(c.timeout);
        if (!c.answer.empty()) peer->answer("api", c.answer);
        auto call = connection()->callRemoteMethod("scores_add", {{"level", "a.scene"}});
        // Counts the callbacks for this row, so that a failure reported twice is noticed as well
        // as one not reported at all.
        int callbacks = 0;
        ASSERT_TRUE(sendAndWait(call, &callbacks)) << c.name;
        EXPECT_EQ(callbacks, 1) << c.name;
        EXPECT_EQ(call->ok(), c.ok) << c.name;
        EXPECT_EQ(failures, c.notifications) << c.name;
        if (!c.ok) {
            // Holds for the 404 row too, whose body says code 1: nothing from the body of a failed
            // call is taken over.
            EXPECT_EQ(call->statusCode(), 0) << c.name;
            EXPECT_EQ(call->statusText(), "") << c.name;
            // After a failure the response is an empty dictionary and not null, so a callback can
            // look up keys without testing for null first.
            ASSERT_NE(call->response(), nullptr) << c.name;
            EXPECT_EQ(call->response()->size(), 0u) << c.name;
        }
        // Every way a call can end must take it out of the count again, or the activity indicator
        // would stay on.
        EXPECT_EQ(VexoBackendResponse::inFlightCount(), 0) << c.name;
    }
}

TEST_F(RemoteCalls, TheSynchronousSendBlocksForTheAnswerAndStoresNothing)
{
    peer->answerPlist("api", plistXml("<key>status</key><dict><key>code</key><integer>1</integer></dict>"
                                      "<key>content</key><string>hi</string>"), "binary");
    auto call = connection()->callRemoteMethod("news");
    // The answer is returned by value, and the caller's copy is the only one: the call keeps its
    // state from before the send.
    const Platform::PropertyList answer = call->fetchResponseSyncronously();
    ASSERT_NE(answer.find("content"), nullptr);
    EXPECT_EQ(answer.find("content")->asText(), "hi");
    // Nothing stored, and the accessors never send.
    EXPECT_FALSE(call->hasResponse());
    EXPECT_EQ(call->response(), nullptr);
    EXPECT_FALSE(call->ok());
    EXPECT_EQ(peer->log().size(), 1u);

    peer->answer("api", "status=503 format=raw body=busy");
    // An HTTP failure comes back as an empty dictionary plus a notification. There is no other
    // sign of it in the return value.
    EXPECT_EQ(call->fetchResponseSyncronously(), Platform::PropertyList::dictionary());
    EXPECT_EQ(failures, 1);
    // Sent again: the same request, byte for byte.
    const auto log = peer->log();
    ASSERT_EQ(log.size(), 2u);
    // The fields include the timestamp and the signature, so a call is built and signed once and
    // isn't signed anew when it is sent again.
    EXPECT_EQ(log[0].fields, log[1].fields);
    EXPECT_EQ(log[1].sig, "ok");
}

TEST_F(RemoteCalls, TheInFlightCountFollowsAnswersAndCancels)
{
    // Different delays, so that the calls end one after the other and the moment with one still
    // open can be observed.
    peer->answer("api", "delay=0.3");
    peer->answer("api", "delay=0.6");
    auto first = connection()->callRemoteMethod("a");
    auto second = connection()->callRemoteMethod("b");
    int answered = 0;
    first->returnTarget([&answered](VexoBackendResponse&) { ++answered; });
    second->returnTarget([&answered](VexoBackendResponse&) { ++answered; });
    // The count rises inside returnTarget() itself; the loop hasn't run yet.
    EXPECT_EQ(VexoBackendResponse::inFlightCount(), 2);
    EXPECT_TRUE(VexoBackendResponse::networkActivityIndicatorVisible());
    ASSERT_TRUE(pumpUntil([&] { return answered == 1; }));
    EXPECT_TRUE(VexoBackendResponse::networkActivityIndicatorVisible());
    ASSERT_TRUE(pumpUntil([&] { return answered == 2; }));
    EXPECT_FALSE(VexoBackendResponse::networkActivityIndicatorVisible());

    // A cancelled call gives no callback and leaves the count.
    peer->answer("api", "delay=0.5");
    auto cancelled = connection()->callRemoteMethod("c");
    cancelled->returnTarget([&answered](VexoBackendResponse&) { ++answered; });
    // Lets the call get under way, so that the cancel interrupts a request and not just a plan to
    // send one.
    pumpUntil([] { return false; }, 0.1);
    cancelled->cancel();
    // The count drops with cancel() itself and doesn't wait for the transfer to wind down.
    EXPECT_EQ(VexoBackendResponse::inFlightCount(), 0);
    // Outlasts the 0.5 s delay of the answer, so a late callback would have raised `answered` to
    // 3.
    pumpUntil([] { return false; }, 0.8);
    EXPECT_EQ(answered, 2);

    // A cleared return target: the answer is stored but not delivered.
    auto cleared = connection()->callRemoteMethod("d");
    cleared->returnTarget([&answered](VexoBackendResponse&) { ++answered; });
    cleared->clearReturnTarget();
    // hasResponse() is the thing to wait for, because no callback comes. With no answer queued the
    // peer replies with a success, which makes ok() true below.
    ASSERT_TRUE(pumpUntil([&] { return cleared->hasResponse(); }));
    EXPECT_TRUE(cleared->ok());
    EXPECT_EQ(answered, 2);
}

TEST_F(RemoteCalls, WithoutConfigurationEveryCallFailsAtOnce)
{
    // The settings go first and then the shared manager, whose connection was set up with the old
    // values. The next request for a connection then starts from the empty settings.
    VexoAppSettings::reset();
    VexoBackendConnectionManager::resetShared();
    auto c = VexoBackendConnectionManager::sharedBackendConnectionManager().scoresConnection();
    EXPECT_EQ(c->URL(), "");
    auto call = c->callRemoteMethod("scores_add");
    int callbacks = 0;
    // The limit of one second shows that the failure waits for no network time-out. It still
    // arrives by way of the callback, as with other failures.
    ASSERT_TRUE(sendAndWait(call, &callbacks, 1.0));
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(call->ok());
    EXPECT_EQ(failures, 1);
    // The synchronous send fails in the same way and adds the second notification.
    EXPECT_EQ(call->fetchResponseSyncronously(), Platform::PropertyList::dictionary());
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(peer->log().empty());
}

TEST(DeviceDigest, MatchesTheOpensslToolAndIsNothingWithoutAKey)
{
    VexoAppSettings::Values v;
    v.apiHost = "https://api.invalid";
    v.apiKey = "k";
    v.apiSecret = "s";
    v.deviceDigestKey = BackendTestSupport::digestKeyBytes();
    ASSERT_TRUE(VexoAppSettings::configure(v));
    // One byte, exactly one block of 16, and 23 bytes with a two-byte character among them.
    for (const std::string& text : {std::string("x"), std::string(16, 'a'), std::string("caf\xc3\xa9 40 chars long....")}) {
        std::string padded = text;
        // Fills up with zeros to whole blocks of 16: 1 byte gives 16 / 16 * 16 = 16, 16 bytes stay
        // 16 with no extra block, and 23 give 38 / 16 * 16 = 32.
        padded.resize((text.size() + 15) / 16 * 16, '\0');
        // Every byte is written as an octal escape, so zeros, quotes and bytes beyond ASCII reach
        // openssl unharmed by the shell. The text is already padded, hence -nopad; od and tr turn
        // the result into bare hexadecimal digits.
        const std::string command = "printf '" + [&] {
            std::string escaped;
            char octal[8];
            // Unsigned, because a negative char would be widened and print more than three octal
            // digits.
            for (unsigned char ch : padded) {
                std::snprintf(octal, sizeof(octal), "\\%03o", ch);
                escaped += octal;
            }
            return escaped;
        }() + "' | openssl enc -aes-128-ecb -nopad -K " + BackendTestSupport::kDigestKeyHex + " | od -An -tx1 | tr -d ' \\n'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char out[512] = {};
        const std::size_t n = std::fread(out, 1, sizeof(out) - 1, pipe);
        pclose(pipe);
        EXPECT_EQ(VexoDevice::uidInfo(text), std::string(out, n)) << text;
        EXPECT_EQ(VexoDevice::uidInfo(text).size(), padded.size() * 2);
    }
    // A 40-character identifier gives 96 digits.
    EXPECT_EQ(VexoDevice::uidInfo(BackendTestSupport::kDeviceIdentifier).size(), 96u);
    // This machine's identifier: 40 hexadecimal digits that are not its machine id.
    const std::string id = VexoDevice::uniqueIdentifier();
    std::string machineId;
    std::getline(std::ifstream("/etc/machine-id"), machineId);
    // On a system without this file the string stays empty and the two checks are skipped; find()
    // with an empty string would match at 0 and fail.
    if (!machineId.empty()) {
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{40}"))) << id;
        EXPECT_EQ(id.find(machineId), std::string::npos);
    }
    FILE* uname = popen("uname -m", "r");
    ASSERT_NE(uname, nullptr);
    char machine[128] = {};
    const std::size_t length = std::fread(machine, 1, sizeof(machine) - 1, uname);
    pclose(uname);
    // uname ends its output with a line break, which the identifier doesn't have.
    EXPECT_EQ(VexoDevice::machineIdentifier() + "\n", std::string(machine, length));
    EXPECT_FALSE(VexoDevice::isFirstGeneration());

    // The digest key is optional: configure() still succeeds without it. The token is then empty,
    // and the call leaves token_info out altogether instead of sending an empty field.
    v.deviceDigestKey.clear();
    ASSERT_TRUE(VexoAppSettings::configure(v));
    EXPECT_EQ(VexoDevice::uidInfo("x"), "");
    EXPECT_FALSE(VexoBackendConnection::create("https://api.invalid/", "k", "s")->callRemoteMethod("m")
                     ->params().count("token_info"));
    // This test has no fixture to clean up after it, so it resets the shared settings itself.
    VexoAppSettings::reset();
}

} // namespace RemoteCallTests
