/*
 * Tests set the public fields of these fakes, emit the matching change signal and then read back
 * what the document, the board or the session received. A BoardDocument starts with its cards
 * alone; share() then wires its own fake board and session into a window and moves the document
 * into it. The tests call share() before they build a view on the document.
 */
#pragma once

// Helpers of the board tests: a document holding cards, a shared window whose board side and presence
// session the test drives, and a presence session that records what the board sends.
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "platform/JSONValue.h"
#include "service/NativeSharedMember.h"
#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/FakeBoardWindow.h"
#include "support/FakeSharedBoard.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

// GoogleTest finds this overload by the argument's type, so a failed comparison prints readable
// text. It is inline because several test sources include this header.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

inline JSONObject object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    JSONObject result;
    for (const auto& [key, value] : members)
        result.insert(key, value);
    return result;
}

// The lists are handed out as copies, so a test changes them freely and then emits stateChanged to
// have them read again.
struct FakePresenceSession final : NativePresenceSession {
    QString userId() const override { return self; }
    QList<NativeSharedMember> members() const override { return memberList; }
    QList<NativeRosterPeer> peers() const override { return peerList; }
    void updatePresence(const NativePresence& presence) override { sent.append(presence); }

    QString self = u"me"_s;
    QList<NativeSharedMember> memberList;
    QList<NativeRosterPeer> peerList;
    QList<NativePresence> sent;
};

// A document holding `beats`, as a file script unless made shared.
class BoardDocument {
public:
    explicit BoardDocument(const JSONArray& beats = {})
    {
        QuirewellDocumentModel model;
        model.beats = beats;
        document.setInitialModel(model);
    }
    // The window points at members of this object, so it depends on the object staying in place.
    void share(bool editable = true)
    {
        window = std::make_shared<FakeBoardWindow>();
        window->reading.update(editable ? NativeSharedAccess::Edit : NativeSharedAccess::Read, editable, false);
        window->board = &board;
        window->session = &session;
        SharedScriptStorage::moveIn(document, window);
    }
    // The id is the bare one, without the "string:" in front that the controller's keys have. The
    // result points into the document's cards, so use it before the next change.
    const JSONObject* card(const QString& id) const
    {
        for (const JSONValue& value : document.model().beats) {
            const JSONObject* card = value.as<JSONObject>();
            if (card && card->value(u"id"_s) == JSONValue(id))
                return card;
        }
        return nullptr;
    }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    FakeSharedBoard board;
    FakePresenceSession session;
    std::shared_ptr<FakeBoardWindow> window;
};
