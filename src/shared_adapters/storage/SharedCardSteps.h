#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <any>
#include <memory>
#include <utility>

class DocumentSharedWindow;
class ScriptStorageHost;

// A shared script's cards as board steps. Each local change of the cards goes to the board sync as a step
// of only the cards it changed, with an undo step in the document's history that replays the step card by
// card over whatever the board holds by then (backwards for undo, forwards for redo). A card's text edit
// keeps the card and the sync's heads from when it opened, so that a concurrent change of the same text is
// kept. Cards change only while the board sync is up and the writer may edit; the first refusal shows the
// board's notice.
//
// Held by the shared script's storage; main thread.
class SharedCardSteps : public std::enable_shared_from_this<SharedCardSteps> {
public:
    SharedCardSteps(ScriptStorageHost& host, DocumentSharedWindow& window)
        : m_host(host)
        , m_window(window)
    {}
    SharedCardSteps(const SharedCardSteps&) = delete;
    SharedCardSteps& operator=(const SharedCardSteps&) = delete;

    bool mayChange();
    // A change the document applied: `before` and `after` are the whole card lists.
    void takeLocalChange(const JSONArray& before, const JSONArray& after);
    void beginText(const QString& key);
    void finishText(const QString& key, const std::pair<QString, QString>& title,
                    const std::pair<QString, QString>& note);
    void acknowledgeRestored(const QString& key);

private:
    void send(const JSONArray& before, const JSONArray& after, const std::any& at);
    void replay(const JSONArray& from, const JSONArray& to);

    ScriptStorageHost& m_host;
    DocumentSharedWindow& m_window;
};
