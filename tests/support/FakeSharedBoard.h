/*
 * Stands in for the board side with plain public fields that a test sets before a call and reads
 * after it. Calls from the document append to lists or set the notice, and changed() then tells
 * the one watcher.
 */
#pragma once

// A shared window's board side for tests: records the steps and acknowledgements the document hands it,
// shows the notice once, and lets a test set the sync, the renamed cards and the restored marks.
#include "document/DocumentSharedBoard.h"

#include <QList>

#include <any>
#include <functional>
#include <optional>

struct FakeSharedBoard : DocumentSharedBoard {
    struct Step {
        JSONArray before;
        JSONArray after;
        std::any at;
        bool inUndo = false;
    };

    bool hasSync() const override { return sync; }
    // Without sync this is an empty any, not a zero, so a caller can tell "no heads" from heads of
    // 0.
    std::any heads() const override { return sync ? std::any(currentHeads) : std::any(); }
    void send(const JSONArray& before, const JSONArray& after, const std::any& at, bool inUndo) override
    {
        steps.append({before, after, at, inUndo});
    }
    void acknowledgeRestored(const QString& key) override { acknowledged.append(key); }
    bool boardSaid() const override { return said; }
    void sayCannotEdit() override
    {
        said = true;
        // The notice and flag are set before changed(), so the watcher already reads the new
        // state.
        notice = QString::fromLatin1(cannotEditNotice);
        ++noticesSet;
        changed();
    }
    std::optional<QString> boardNotice() const override { return notice; }
    QMap<QString, TextEdit>& textEdits() override { return edits; }
    QMap<QString, QString> renamedCards() const override { return renamed; }
    QSet<QString> restoredCards() const override { return restored; }
    std::function<void()> watch(std::function<void()> onChange) override
    {
        // Only one watcher is held: a second watch replaces the first, and either returned
        // function clears whichever is current.
        watcher = std::move(onChange);
        return [this] { watcher = {}; };
    }
    void changed()
    {
        if (watcher)
            watcher();
    }

    bool sync = true;
    int currentHeads = 7;
    QList<Step> steps;
    QStringList acknowledged;
    bool said = false;
    int noticesSet = 0;
    std::optional<QString> notice;
    QMap<QString, TextEdit> edits;
    QMap<QString, QString> renamed;
    QSet<QString> restored;
    std::function<void()> watcher;
};
