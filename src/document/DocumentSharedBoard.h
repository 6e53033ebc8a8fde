#pragma once

#include "platform/JSONValue.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <any>
#include <functional>
#include <optional>

// The beat-board side of a shared script's window as its document sees it: whether the board sync is
// up, the sync's current document heads (opaque here), the steps the document hands it, the notice shown
// once when cards cannot change, the open card text edits, the cards the shared document renamed or
// reports as restored. The shared-window area implements it over its board sync. Main thread.
class DocumentSharedBoard {
public:
    // A card text edit in progress: the card when editing began and the sync's heads then (empty when
    // there was no sync).
    struct TextEdit {
        JSONValue card;
        std::any heads;
    };

    static constexpr auto cannotEditNotice = "Cards can be changed once you can edit this script.";

    virtual ~DocumentSharedBoard() = default;

    // The board sync is set up.
    virtual bool hasSync() const = 0;
    // The sync's current heads; empty without a sync.
    virtual std::any heads() const = 0;
    // A board step: only the changed cards, before and after; `at` the heads it was based on (empty: the
    // sync's own), `inUndo` for undo and redo.
    virtual void send(const JSONArray& before, const JSONArray& after, const std::any& at, bool inUndo) = 0;
    // Clears a card's restored mark in the shared document.
    virtual void acknowledgeRestored(const QString& key) = 0;

    virtual bool boardSaid() const = 0;
    // Sets the notice and the flag; a window shows the notice at most once.
    virtual void sayCannotEdit() = 0;
    virtual std::optional<QString> boardNotice() const = 0;

    virtual QMap<QString, TextEdit>& textEdits() = 0;
    // Old card key to the key the shared document gave the card.
    virtual QMap<QString, QString> renamedCards() const = 0;
    virtual QSet<QString> restoredCards() const = 0;
    // Calls `changed` on the main thread when the restored cards or the notice changed; the answer stops it.
    virtual std::function<void()> watch(std::function<void()> changed) = 0;
};
