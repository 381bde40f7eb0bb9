/*
 * Parses the whole feed in one push through SAX callbacks that share a single FeedState. Start
 * tags open a record or a text buffer, character callbacks fill the buffer, and end tags store it
 * in the open language entry. Closing a language queues its entry; closing a game merges the queue
 * into one record, or logs the game as ignored. The closing root tag marks the result complete,
 * and a parse error empties the list of games again.
 */
#include "MoreGames/MoreGameFeedParser.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libxml/parser.h>

namespace {

// Lives on the stack of parse() for one call; libxml2 hands its address back to each callback as
// the context.
struct FeedState {
    std::string baseURL;
    std::string language;
    MoreGameFeedParser::Result result;
    std::string buffer;
    // Set by the start tag of a text element and cleared by the next end tag, so that the white
    // space between structural elements is not gathered.
    bool collecting = false;
    bool ignoreGame = false;
    bool inGame = false;
    std::unique_ptr<MoreGameInfo> entry; // the language entry being read
    std::vector<MoreGameInfo> entries;   // the game's language entries
};

bool named(const xmlChar* name, const char* expected)
{
    return std::strcmp(reinterpret_cast<const char*>(name), expected) == 0;
}

// The value of an attribute in libxml2's SAX2 layout (name, prefix, URI, value, end).
std::string attribute(int count, const xmlChar** attributes, const char* wanted)
{
    // Each attribute takes five pointers, so attribute 2 starts at index 10. The value runs from
    // a[3] up to a[4] and has no terminating zero, hence the two-pointer string.
    for (int i = 0; i < count; ++i) {
        const xmlChar** a = attributes + 5 * i;
        if (a[1] == nullptr && named(a[0], wanted)) {
            return std::string(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4]));
        }
    }
    // A missing attribute and an empty one look the same to the caller.
    return std::string();
}

void onStart(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes)
{
    auto* s = static_cast<FeedState*>(context);
    if (named(name, "moreGames")) return;
    if (named(name, "game")) {
        s->entries.clear();
        s->inGame = true;
        // Only the exact value "true" enables a game, so one without the attribute is ignored too.
        s->ignoreGame = attribute(attributeCount, attributes, "enabled") != "true";
    } else if (named(name, "language")) {
        s->entry = std::make_unique<MoreGameInfo>();
    } else if (named(name, "flip")) {
        if (s->entry) s->entry->flipAllowed = attribute(attributeCount, attributes, "enabled") == "true";
    } else {
        // Every other element starts a fresh text, whether its name is known or not; onEnd decides
        // by the name what is kept.
        s->buffer.clear();
        s->collecting = true;
    }
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    auto* s = static_cast<FeedState*>(context);
    if (!s->collecting || length <= 0) return;
    // One element's text can arrive in several pieces, so they are appended up to the cap: with
    // 4000 bytes held and 200 arriving, room is 96 and the rest is dropped. The inner min keeps
    // the unsigned subtraction from wrapping.
    const std::size_t room = MoreGameFeedParser::kMaxTextBytes - std::min(s->buffer.size(), MoreGameFeedParser::kMaxTextBytes);
    s->buffer.append(reinterpret_cast<const char*>(text), std::min(room, static_cast<std::size_t>(length)));
}

void onEnd(void* context, const xmlChar* name, const xmlChar*, const xmlChar*)
{
    auto* s = static_cast<FeedState*>(context);
    MoreGameInfo* e = s->entry.get();
    // Text closed outside a language entry has no record to go to and is discarded.
    if (e != nullptr) {
        if (named(name, "languageCode")) e->language = s->buffer;
        else if (named(name, "coverTitle")) e->coverTitle = s->buffer;
        else if (named(name, "coverMessage")) e->coverMessage = s->buffer;
        else if (named(name, "flipMessage")) e->flipMessage = s->buffer;
        else if (named(name, "purchaseURL")) e->cartURL = s->buffer;
        else if (named(name, "coverImage")) e->coverImagePath = s->baseURL + s->buffer;
        else if (named(name, "flipImage")) e->flipImagePath = s->baseURL + s->buffer;
    }
    if (named(name, "language")) {
        // Stored by copy and only inside a game. The entry is reset in either case, so later text
        // cannot land in a finished record.
        if (s->entry && s->inGame) s->entries.push_back(*s->entry);
        s->entry.reset();
    } else if (named(name, "game")) {
        // An ignored game is never merged, so its log line takes the title of the first entry.
        const std::string title = s->entries.empty() ? std::string() : s->entries.front().coverTitle;
        // A game without any language entry has nothing to show: it counts as disabled.
        if (s->ignoreGame || s->entries.empty()) {
            s->result.log.push_back(" ignore game: " + title);
        } else if (s->result.games.size() < MoreGameFeedParser::kMaxGames) {
            // Enabled games beyond kMaxGames are neither merged nor logged.
            MoreGameInfo game = MoreGameFeedParser::merge(s->entries, s->language);
            s->result.log.push_back(" add game: " + game.coverTitle);
            s->result.games.push_back(std::move(game));
        }
        s->entries.clear();
        s->inGame = false;
    } else if (named(name, "moreGames")) {
        s->result.complete = true;
    }
    // Any end tag stops the gathering, so text that follows a child element inside its parent is
    // not picked up.
    s->collecting = false;
    s->buffer.clear();
}

} // namespace

// Copies the base entry and lays the device entry's non-empty fields over it. If "en" has a title
// and a cart address and "ja" only a title, the language "ja" gives the Japanese title with the
// English address.
MoreGameInfo MoreGameFeedParser::merge(const std::vector<MoreGameInfo>& entries, const std::string& language)
{
    const MoreGameInfo* base = &entries.front();
    const MoreGameInfo* device = nullptr;
    // Later matches replace earlier ones, so the last of several entries for the same language
    // counts.
    for (const MoreGameInfo& e : entries) {
        if (e.language == "en") base = &e;
        if (e.language == language) device = &e;
    }
    MoreGameInfo out = *base;
    if (device != nullptr && device != base) {
        auto take = [](std::string& into, const std::string& from) {
            if (!from.empty()) into = from;
        };
        take(out.language, device->language);
        take(out.coverImagePath, device->coverImagePath);
        take(out.coverTitle, device->coverTitle);
        take(out.coverMessage, device->coverMessage);
        take(out.flipImagePath, device->flipImagePath);
        take(out.flipMessage, device->flipMessage);
        take(out.cartURL, device->cartURL);
        // The device entry can add the flip but not revoke it, because false is also what an entry
        // without a flip element holds.
        if (device->flipAllowed) out.flipAllowed = true;
    }
    // Done after the overlay, so that the back falls back to the cover finally chosen.
    if (out.flipImagePath.empty()) out.flipImagePath = out.coverImagePath;
    out.coverLoaded = false;
    out.flipLoaded = false;
    return out;
}

MoreGameFeedParser::Result MoreGameFeedParser::parse(const std::string& bytes, const std::string& baseURL,
                                                     const std::string& language)
{
    FeedState state;
    state.baseURL = baseURL;
    state.language = language;

    xmlSAXHandler sax;
    // Events whose handler stays null are skipped. The magic number makes libxml2 call the
    // namespace-aware handlers set below.
    std::memset(&sax, 0, sizeof(sax));
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onCharacters;
    sax.cdataBlock = onCharacters;

    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&sax, &state, nullptr, 0, nullptr);
    if (parser == nullptr) {
        state.result.error = "the XML reader cannot start";
        return std::move(state.result);
    }
    // No network, no external entities.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The last argument ends the document with this chunk, so a feed cut off in the middle is
    // reported as an error here.
    const int status = xmlParseChunk(parser, bytes.data(), static_cast<int>(bytes.size()), 1);
    // Read before the context is freed, as the flag lives in it.
    const bool wellFormed = status == 0 && parser->wellFormed != 0;
    xmlFreeParserCtxt(parser);

    // A well-formed document whose root has another name passes the first test but never sets
    // complete, which the second one catches.
    if (!wellFormed) state.result.error = "The feed is not a well-formed XML document.";
    else if (!state.result.complete) state.result.error = "The feed ended before its last element.";
    if (!state.result.error.empty()) {
        // The callbacks may have added games before the error was met, so both are reset; the log
        // is kept.
        state.result.complete = false;
        state.result.games.clear();
    }
    // A member of a local is not moved implicitly on return; without the move the lists would be
    // copied.
    return std::move(state.result);
}
