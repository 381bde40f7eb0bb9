#pragma once

#include <string>

#include <webkit2/webkit2.h>

// What the player typed in the page's fields, kept as the top document goes
// and put back when the window brings that same page back: an empty document
// an ad led the page to takes nothing the player typed away, though the page
// comes again from its server (the engine's page cache keeps a page it holds
// as it was). Kept in the helper alone, for the last document hidden, never
// written anywhere; the script is the file PageFields.fields.js beside this
// one, run in a world of its own, which no page or frame script reaches.
class PageFields {
public:
    // Before the view loads anything.
    explicit PageFields(WebKitWebView* web);
    ~PageFields();

    PageFields(const PageFields&) = delete;
    PageFields& operator=(const PageFields&) = delete;

    // Before the window brings the page at the link back: what was kept of
    // it goes back in as its document is there (a script the engine runs as
    // the document starts, ahead of the page's own).
    void bringingBack(const std::string& uri);
    // The page brought back has been shown: the next load of its link is the player's own.
    void returned() { mReturned = true; }
    // The main frame's load ended (finished or failed).
    void loadEnded();

private:
    // {address, fields}: the top document as it is hidden.
    static void _onKept(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);
    void _dropRestoring();

    WebKitUserContentManager* mContent = nullptr;
    // The document's address and its fields, as the engine writes them in JSON.
    std::string mAddress;
    std::string mFields;
    // The script that puts them back, while the page is brought back.
    WebKitUserScript* mRestoring = nullptr;
    bool mReturned = false;
};
