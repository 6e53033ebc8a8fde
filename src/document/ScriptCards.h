#pragma once

#include "model/BeatBoardCards.h"
#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DocumentSharedBoard;
class QObject;
class ScriptPartHost;

// The beat board's cards of one open script, the operations the board changes them by. Every card
// operation passes the cards through the id repair first (BeatBoardCards) and ends in one replacement of
// the card list, which the document applies and publishes like any change of its content: an undoable
// edit in the document's history where the document keeps the cards' undo; elsewhere (a shared script) a
// change of the model at once, handed to the storage (ScriptStorage::takeLocalCards), which keeps its undo.
// The storage decides whether the cards may change now (ScriptStorage::mayChangeCards).
//
// Part of its document (ScreenplayDocument::cards()); main thread.
class ScriptCards {
public:
    explicit ScriptCards(ScriptPartHost& host)
        : m_host(host)
    {}
    ScriptCards(const ScriptCards&) = delete;
    ScriptCards& operator=(const ScriptCards&) = delete;

    // Appends a new card; its typed key, or the empty text when refused.
    QString addBeat(const QString& title, const QString& type, std::optional<double> x, std::optional<double> y);
    // Sets the given fields on every card of the key.
    void updateBeat(const QString& key, const JSONObject& values);
    void deleteBeat(const QString& key);
    // Adds a scene card for every scene heading no card names yet; never removes or renames one.
    void syncSceneBeats(const QList<NativeBeatScene>& scenes);
    // Shared scripts only: opens and closes a card's text edit (from and to for title and note), so that a
    // concurrent change of the same text is kept.
    void beginBeatText(const QString& key);
    void finishBeatText(const QString& key, const std::pair<QString, QString>& title,
                        const std::pair<QString, QString>& note);
    // Shared scripts only: the board acknowledged a card's restored mark.
    void acknowledgeRestoredCard(const QString& key);

    // The shared window's board side, when the script is shared and the window offers one.
    DocumentSharedBoard* sharedBoard() const;
    // The shared window's session (a presence session), none for a file script.
    QObject* sharedSession() const;

    // Commits a card edit still open on the beat board; set by the board, called before a shared flush.
    const std::function<void()>& commitBoardDraft() const { return m_commitBoardDraft; }
    void setCommitBoardDraft(std::function<void()> commit) { m_commitBoardDraft = std::move(commit); }

private:
    void replaceBeats(const JSONArray& beats);

    ScriptPartHost& m_host;
    std::function<void()> m_commitBoardDraft;
};
