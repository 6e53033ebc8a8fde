#pragma once

#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergePatch.h"
#include "shared/engine/ListChange.h"
#include "shared/engine/NativeObjectIdentityLookup.h"
#include "shared/engine/NewLineContent.h"
#include "shared/model/NativeObjectIdentity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// What the patches of one change touched, in one pass with at most one identity lookup a patch: the
// lines and list changes the shown lines follow, the lines whose collision records or text changed,
// and whether document fields, the membership or beat-board cards changed.
struct PatchTouch {
    QHash<NativeObjectIdentity, AutomergeObjectId> lines;  // line maps touched anywhere inside
    QList<ListChange> listChanges;                         // of the element list itself, in patch order
    bool replaced = false;                                 // the list cannot be followed: rebuild
    QHash<NativeObjectIdentity, AutomergeObjectId> settle; // "versions" or "chosen" changed
    QHash<NativeObjectIdentity, AutomergeObjectId> text;   // "text" changed
    QHash<NativeObjectIdentity, AutomergeObjectId> ids;    // "id" changed
    bool settleAll = false;
    QList<AutomergeObjectId> unidentifiedText;
    bool fields = false;
    bool membership = false;
    QSet<QString> cards;
    bool boardReplaced = false;
    // Line maps these patches brought into the list whose whole content they give, by the map's object;
    // a line whose patches do more than write plain values and texts into it once is left out.
    QHash<AutomergeObjectId, NewLineContent> newLines;
    QHash<AutomergeObjectId, std::pair<AutomergeObjectId, QString>> newTexts; // a new line's text: its map and key

    PatchTouch() = default;
    PatchTouch(const QList<AutomergePatch>& patches, const NativeObjectIdentityLookup& identity);

    // Folds one patch in.
    void take(const AutomergePatch& patch, const NativeObjectIdentityLookup& identity);
    // Merges another touch in; its object ids win for identities both hold.
    void add(const PatchTouch& other);

    // The map key the patch's action names: of a put, increment or conflict at a key, or of a key removed.
    static std::optional<QString> key(const AutomergePatch& patch);
    // The object the action applies to.
    static AutomergeObjectId object(const AutomergePatch& patch) { return patch.object; }

    // The same touch; the new lines' content is left out, being what reading those lines would give.
    friend bool operator==(const PatchTouch& a, const PatchTouch& b)
    {
        return a.lines == b.lines && a.listChanges == b.listChanges && a.replaced == b.replaced && a.settle == b.settle
            && a.text == b.text && a.ids == b.ids && a.settleAll == b.settleAll
            && a.unidentifiedText == b.unidentifiedText && a.fields == b.fields && a.membership == b.membership
            && a.cards == b.cards && a.boardReplaced == b.boardReplaced;
    }

private:
    // Follows what a patch writes into a new line; a line it cannot follow is no longer known whole.
    void followNewLine(const AutomergePatch& patch, const AutomergeObjectId& line);
};
