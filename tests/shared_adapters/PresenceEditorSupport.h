/*
 * Shared fixtures for the presence tests: an editor over a real document, a session that stands in
 * for the network, and short builders for members and overlay entries. The editor runs its
 * background work at once and drops its session's scheduled work, so what remains is posted
 * events, which settle() delivers. Tests put others' presence in through set() and read the
 * writer's own back from the session's record.
 */
#pragma once

#include "shared_adapters/presence/NativePresenceEntry.h"
#include "shared_adapters/presence/NativePresenceSession.h"

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "model/QuirewellDocumentModel.h"

#include <QCoreApplication>

#include <memory>

namespace PresenceTest {

// A real document in an offscreen editor.
struct Editor {
    explicit Editor(const QList<ScreenplayElement>& elements)
        : document(std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{}))
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Presence"));
        model.elements = elements;
        document->setInitialModel(model);
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(*document);
        // Scheduled work is discarded, so nothing from the editor session runs later in the middle
        // of a test.
        session.setScheduler([](int, std::function<void()>) {});
        // Work and its completion run on the caller's stack, one after the other, with no thread
        // to wait for.
        auto now = [](std::function<void()> work, std::function<void()> done) {
            work();
            done();
        };
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true, nullptr, now);
        editor->resize(900, 700);
        editor->show();
        // Shown and settled before the constructor returns, so tests can measure text positions
        // straight away.
        settle();
    }
    ~Editor()
    {
        // Taken down from the outside in: the editor uses the adapter, and the adapter uses the
        // document.
        editor.reset();
        adapter.reset();
    }

    ScreenplayTextView& view() const { return *editor->textView(); }
    void settle() const
    {
        QCoreApplication::processEvents();
        // The second pass gives work that was queued by the first its turn.
        QCoreApplication::processEvents();
    }
    // The text position of an offset into an element.
    qsizetype at(qint64 id, qsizetype offset) const { return view().rangeForElement(id)->location + offset; }

    std::unique_ptr<ScreenplayDocument> document;
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;
};

// A session that keeps what it is told and records the writer's presences.
class Session final : public NativePresenceSession {
public:
    // Tests list a member with this same id to stand for the writer, whose own presence is not
    // shown.
    QString userId() const override { return QStringLiteral("me"); }
    QList<NativeSharedMember> members() const override { return m_members; }
    QList<NativeRosterPeer> peers() const override { return m_peers; }
    void updatePresence(const NativePresence& presence) override { sent.append(presence); }

    void set(QList<NativeSharedMember> members, QList<NativeRosterPeer> peers)
    {
        m_members = std::move(members);
        m_peers = std::move(peers);
        // Both lists are replaced before the signal, so a listener never pairs new members with
        // old peers.
        Q_EMIT stateChanged();
    }

    // In the order of the calls and never cleared, so tests can compare whole sequences.
    QList<NativePresence> sent;

private:
    QList<NativeSharedMember> m_members;
    QList<NativeRosterPeer> m_peers;
};

inline NativeSharedMember joined(const QString& userId, const QString& name)
{
    NativeJoinedMember member;
    member.userId = userId;
    member.name = name;
    return NativeSharedMember{member};
}

// Leaves the time and the view at their defaults. Without an anchor the entry is a bare caret with
// no selection.
inline NativePresenceEntry entry(const QString& userId, const QString& name, QColor color,
                                 std::optional<NativePresencePoint> caret,
                                 std::optional<NativePresencePoint> anchor = std::nullopt, bool typing = false)
{
    NativePresenceEntry made;
    made.userId = userId;
    made.name = name;
    made.initials = name.left(1).toUpper();
    made.color = color;
    made.caret = caret;
    made.anchor = anchor;
    made.typing = typing;
    return made;
}

} // namespace PresenceTest
