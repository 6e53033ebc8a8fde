#pragma once

#include "model/ScreenplayElementList.h"
#include "model/ScreenplayScriptNote.h"
#include "model/ScriptAssistSettings.h"
#include "platform/JSONValue.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <optional>

struct QuirewellDocumentModel;

// One edit of an element list as the stretch it replaced: the elements before and after the edit between
// the unchanged head and tail, which the lists on either side of the edit share.
struct ElementSplice {
    qsizetype prefix = 0;         // elements kept before the stretch
    qsizetype suffix = 0;         // elements kept after it
    ScreenplayElementList before; // the stretch as it was
    ScreenplayElementList after;  // the elements put in its place

    // The splice from `before` to `after`. Most of a long script's lines share their storage on both
    // sides, so this costs the stretch that changed, not the script.
    static ElementSplice between(const ScreenplayElementList& before, const ScreenplayElementList& after);
    // The one splice from the list before `first` to `now`, the list after `second`, which follows it: made
    // from the two splices' stretches, not from both whole lists, so that joining a keystroke to a run of
    // typing costs the keystroke. None when the two do not fit one another.
    static std::optional<ElementSplice> joined(const ElementSplice& first, const ElementSplice& second,
                                               const ScreenplayElementList& now);

    // The list before the splice, from the list after it, and the other way round; a list of another
    // length is left as it is.
    ScreenplayElementList undone(const ScreenplayElementList& current) const;
    ScreenplayElementList redone(const ScreenplayElementList& current) const;

    // The new elements stand at [first(), first() + count()) of the list after the splice.
    qsizetype first() const { return prefix; }
    qsizetype count() const { return after.size(); }
};

// One change of a script's content: what it replaced, part by part, and where it came from. A document's
// content changes only by applying one, and its contentChanged() carries it, so that a view redoes only
// the stretch of elements that moved, and only for the parts that changed.
struct ScriptChange {
    enum class Origin {
        Editing,     // the writer's edit in this window
        Undo,        // an undo or a redo
        Restore,     // an earlier version or unsaved work put back
        OtherWriter, // a shared script's document: another writer, or the document's own fix-ups
        Cloud,       // the cloud's copy of a cloud script
        FileOnDisk,  // the script's file, changed by another program
        Opened,      // the script as it was read, or given to a new document
    };

    enum class Part {
        Elements = 0x01,
        Notes = 0x02,
        TitlePage = 0x04, // the title page, with the script's title
        Cards = 0x08,     // the beat board's cards
        Settings = 0x10,  // document settings, scene colours among them
        ScriptAssist = 0x20,
        Other = 0x40, // the rest of the model (id, lineage, counts, other programs' fields): a whole model
    };
    Q_DECLARE_FLAGS(Parts, Part)

    Origin origin = Origin::Editing;
    Parts parts;

    // The stretch of elements replaced, with Elements. `elementsAfter`, when set, is the whole list after
    // the splice as its maker holds it, taken as it is so that its storage stays shared with the maker's.
    ElementSplice elements;
    std::optional<ScreenplayElementList> elementsAfter;
    // The new value of each other part the change replaces.
    QList<ScreenplayScriptNote> notes;
    JSONValue titlePage;
    QString title;
    JSONArray cards;
    std::optional<JSONValue> settings;
    std::optional<ScriptAssistSettings> scriptAssist;

    bool changes(Part part) const { return parts.testFlag(part); }

    // Writes the parts the change replaces into `model`; Other is carried by a whole model, never here.
    void applyTo(QuirewellDocumentModel& model) const;

    // The change from one whole model to another: every part that differs, and the splice of the elements.
    static ScriptChange between(const QuirewellDocumentModel& before, const QuirewellDocumentModel& after,
                                Origin origin);
    // Each change of one part: the new value, and where it came from.
    static ScriptChange ofElements(const ScreenplayElementList& before, const ScreenplayElementList& after,
                                   Origin origin);
    static ScriptChange ofNotes(QList<ScreenplayScriptNote> notes, Origin origin);
    static ScriptChange ofTitlePage(JSONValue titlePage, QString title, Origin origin);
    static ScriptChange ofCards(JSONArray cards, Origin origin);
    static ScriptChange ofSettings(std::optional<JSONValue> settings, Origin origin);
    static ScriptChange ofScriptAssist(std::optional<ScriptAssistSettings> settings, Origin origin);

private:
    static ScriptChange ofPart(Part part, Origin origin);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ScriptChange::Parts)
