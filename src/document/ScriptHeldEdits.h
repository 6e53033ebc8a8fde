#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <utility>

class QObject;

// Text a view edits in place and writes into the script only when its edit ends (a beat-board card being
// edited). The view offers its document a writer for it, kept while `owner` lives. Before the document
// copies its model (a save, an autosave, a recovery copy, a cloud seal, a freeze for a move or a share, the
// close check, the close and the end of its use) it runs every writer, so the copy holds the text as it
// stands; the edits stay open. A change of the held text is told to its document (`textChanged`), which
// tells its recovery recorder and its storage.
//
// Part of its document (ScreenplayDocument::heldEdits()); main thread.
class ScriptHeldEdits {
public:
    explicit ScriptHeldEdits(std::function<void()> textChanged)
        : m_textChanged(std::move(textChanged))
    {}
    ScriptHeldEdits(const ScriptHeldEdits&) = delete;
    ScriptHeldEdits& operator=(const ScriptHeldEdits&) = delete;

    // Offers `owner`'s writer, in place of one it offered before; none withdraws it.
    void setWriter(QObject* owner, std::function<void()> write);
    void removeWriter(QObject* owner);
    // Runs the writer of every owner still alive.
    void writeAll();
    // The text of an edit held in place changed: a recovery copy and a cloud seal follow as after a change.
    void textChanged() { m_textChanged(); }

private:
    std::function<void()> m_textChanged;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_writers;
};
