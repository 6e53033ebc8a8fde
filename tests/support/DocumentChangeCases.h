#pragma once

#include "document/ScreenplayDocument.h"
#include "support/ScriptEditCases.h"

#include <QList>
#include <QString>
#include <QUndoStack>

#include <functional>

// A table of the ways a document's elements change, each made through the document as the application
// makes it (an edit, its undo and redo, another writer's lines, a restore of an earlier version), for the
// views that follow a document's changes by the stretch each one replaced: applied one after another to
// one document, each version must show as a view made afresh from the whole list shows it.
namespace DocumentChangeCases {

using Elements = QList<ScreenplayElement>;

struct Change {
    const char* what;
    std::function<void(ScreenplayDocument&)> make;
};

// The script the changes are made to: long enough for several pages and a few dozen scenes.
inline Elements script()
{
    return ScriptEditCases::script(40);
}

inline void edit(ScreenplayDocument& document, const std::function<void(Elements&)>& change)
{
    Elements elements = document.model().elements;
    change(elements);
    document.replaceElements(elements);
}

// Elements with ids no element of `elements` has.
inline Elements fresh(Elements pasted, const Elements& elements)
{
    qint64 id = ScriptEditCases::freshID(elements);
    for (ScreenplayElement& element : pasted)
        element.setId(id++);
    return pasted;
}

inline QList<Change> changes()
{
    using namespace Qt::StringLiterals;
    using ScriptEditCases::firstOfType;
    const auto undo = [](ScreenplayDocument& d) { d.undoStack()->undo(); };
    const auto redo = [](ScreenplayDocument& d) { d.undoStack()->redo(); };
    return {
        {"a letter typed in a scene",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) {
                 ScreenplayElement& action = e[firstOfType(e, u"action"_s, e.size() / 2)];
                 action.setText(action.text() + u"x"_s);
             });
         }},
        {"the letter undone", undo},
        {"a new heading splitting a scene",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) {
                 const qsizetype at = firstOfType(e, u"dialogue"_s, e.size() / 3);
                 e.insert(at + 1, fresh({ScreenplayElement(0, u"scene"_s, u"EXT. PIER - DUSK"_s)}, e).first());
             });
         }},
        {"the split undone", undo},
        {"the split redone", redo},
        {"a heading removed, two scenes merged",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) { e.removeAt(firstOfType(e, u"scene"_s, e.size() * 2 / 3)); });
         }},
        {"the merge undone", undo},
        {"a paste over several scenes",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) {
                 const qsizetype from = firstOfType(e, u"scene"_s, e.size() / 4) - 2;
                 const Elements pasted = fresh(ScriptEditCases::script(3), e);
                 e.remove(from, 30);
                 for (qsizetype i = 0; i < pasted.size(); ++i)
                     e.insert(from + i, pasted[i]);
             });
         }},
        {"the paste undone", undo},
        {"the paste redone", redo},
        {"a letter typed in the first line",
         [](ScreenplayDocument& d) { edit(d, [](Elements& e) { e[0].setText(e[0].text() + u"!"_s); }); }},
        {"a page break put before a heading",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) { e[firstOfType(e, u"scene"_s, e.size() / 5)].setPageBreakBefore(true); });
         }},
        {"a long dialogue pasted, the pages after it moved",
         [](ScreenplayDocument& d) {
             edit(d, [](Elements& e) {
                 e[firstOfType(e, u"dialogue"_s, e.size() / 6)].setText(
                     QString(u"Eleven went out and nine came back. "_s).repeated(40));
             });
         }},
        {"another writer's lines: a letter, a heading and a line gone",
         [](ScreenplayDocument& d) {
             QuirewellDocumentModel theirs = d.model();
             Elements e = theirs.elements;
             ScreenplayElement& action = e[firstOfType(e, u"action"_s, e.size() / 4)];
             action.setText(action.text() + u" Thunder."_s);
             e.insert(e.size() - 6, fresh({ScreenplayElement(0, u"scene"_s, u"INT. CELLAR - NIGHT"_s)}, e).first());
             e.removeAt(firstOfType(e, u"dialogue"_s, e.size() / 2));
             theirs.elements = e;
             d.storageHost().showSharedModel(theirs);
         }},
        {"the script as it was opened restored",
         [](ScreenplayDocument& d) {
             QuirewellDocumentModel earlier = d.model();
             earlier.elements = script();
             d.restoreContent(earlier, u"Restore Version"_s);
         }},
        {"the restore undone", undo},
        {"the last line deleted", [](ScreenplayDocument& d) { edit(d, [](Elements& e) { e.removeLast(); }); }},
        {"everything deleted", [](ScreenplayDocument& d) { edit(d, [](Elements& e) { e.clear(); }); }},
        {"that undone", undo},
    };
}

// The writer's edits of ScriptEditCases (typing, splitting, joining, pasting, changing types, across
// scene boundaries), each made as one edit through the document.
inline QList<Change> edits()
{
    QList<Change> changes;
    for (const ScriptEditCases::Edit& each : ScriptEditCases::edits()) {
        const auto apply = each.apply;
        changes.append({each.what, [apply](ScreenplayDocument& d) { edit(d, apply); }});
    }
    return changes;
}

} // namespace DocumentChangeCases
