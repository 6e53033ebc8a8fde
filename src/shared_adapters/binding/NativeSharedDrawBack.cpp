/*
 * Works out what to show after a refused send, as a three-way merge that lays the difference
 * between `sent` and `now` over `shown`. The text merge is the base: lines are matched by id and
 * use it for their text, and maps use it for the strings in them, at whatever depth. Where `sent`
 * and `now` are equal, the answer is the shown state. Nothing is kept between calls, so the caller
 * must pass three states that belong together.
 */
#include "shared_adapters/binding/NativeSharedDrawBack.h"

#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeElementEdits.h"
#include "shared/model/SharedText.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace NativeSharedDrawBack {

namespace {

// Each id once; none when an id repeats, since then lines cannot be told apart.
std::optional<QHash<qint64, qsizetype>> byId(const QList<ScreenplayElement>& lines)
{
    QHash<qint64, qsizetype> found;
    found.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (found.contains(lines[i].id()))
            return std::nullopt;
        found.insert(lines[i].id(), i);
    }
    return found;
}

bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b)
{
    // The storage test is a shortcut: copies that still share storage are equal, so the full
    // comparison is left for the others.
    return a.sharesStorageWith(b) || NativeElementEdits::sameLine(a, b);
}

// The engine's line with what the writer changed in it since the send.
ScreenplayElement mergedLine(const ScreenplayElement& sent, ScreenplayElement shown, const ScreenplayElement& now)
{
    // The engine's line is the starting point, so a field the writer left alone keeps the engine's
    // value. If sent and now both have scene number 4 and the engine has 5, the result has 5; if
    // now has 6, it has 6. Text is the one field where both changes can be joined.
    shown.setText(text(sent.text(), shown.text(), now.text()));
    if (!now.hasSameType(sent))
        shown.setTypeName(now.typeName());
    if (now.dualDialogue() != sent.dualDialogue())
        shown.setDualDialogue(now.dualDialogue());
    if (now.sceneNumber() != sent.sceneNumber())
        shown.setSceneNumber(now.sceneNumber());
    if (now.elementWidth() != sent.elementWidth())
        shown.setElementWidth(now.elementWidth());
    if (now.firstLineIndent() != sent.firstLineIndent())
        shown.setFirstLineIndent(now.firstLineIndent());
    if (now.indentLeft() != sent.indentLeft())
        shown.setIndentLeft(now.indentLeft());
    if (now.omitted() != sent.omitted())
        shown.setOmitted(now.omitted());
    if (now.pageBreakBefore() != sent.pageBreakBefore())
        shown.setPageBreakBefore(now.pageBreakBefore());
    if (now.revised() != sent.revised())
        shown.setRevised(now.revised());
    // These go over as one block: a single changed entry brings the writer's whole set in place of
    // the engine's.
    if (now.unknownFields() != sent.unknownFields())
        shown.setUnknownFields(now.unknownFields());
    return shown;
}

} // namespace

QString text(const QString& sent, const QString& shown, const QString& now)
{
    if (sameUnits(sent, now))
        return shown;
    // With sent `cat`, shown `a cat` and now `cats`, the added `s` belongs at 3 in the sent text
    // and at 5 in the shown one, which gives `a cats`.
    QString result = shown;
    // The splices come last first, each counted in the text as the ones before it left it.
    for (const NativeSplice& splice :
         NativeBeatBoardEdits::rebaseSplice(sent, shown, NativeTextDiff::splice(sent, now)))
        result.replace(qsizetype(splice.index), qsizetype(splice.remove), splice.insert);
    return result;
}

QList<ScreenplayElement> lines(const QList<ScreenplayElement>& sent, const QList<ScreenplayElement>& shown,
                               const QList<ScreenplayElement>& now)
{
    // Compared in order, so a mere move of lines gets past this test; the merge below still keeps
    // the engine's order for lines the engine has.
    if (sent.size() == now.size() && std::ranges::equal(sent, now, sameLine))
        return shown;
    const auto sentIds = byId(sent);
    const auto nowIds = byId(now);
    const auto shownIds = byId(shown);
    // Lines that cannot be told apart by id: the engine's, as before.
    if (!sentIds || !nowIds || !shownIds)
        return shown;

    // The engine's lines in its order, less those the writer deleted since.
    QList<ScreenplayElement> kept;
    QSet<qint64> keptIds;
    kept.reserve(shown.size());
    for (const ScreenplayElement& line : shown) {
        // An id that was not sent is a line the engine has from elsewhere and stays as it is,
        // unless `now` holds it too. Then the writer's line is taken whole, because there is no
        // sent version to measure a change from.
        const auto wasSent = sentIds->constFind(line.id());
        const auto isNow = nowIds->constFind(line.id());
        if (wasSent != sentIds->cend() && isNow == nowIds->cend())
            continue;
        // A sent line that is gone now has already left the loop above, so isNow can be read here.
        if (wasSent != sentIds->cend() && !sameLine(sent[*wasSent], now[*isNow]))
            kept.append(mergedLine(sent[*wasSent], line, now[*isNow]));
        else if (wasSent == sentIds->cend() && isNow != nowIds->cend())
            kept.append(now[*isNow]);
        else
            kept.append(line);
        // Lines the writer deleted are not noted, so they cannot become an anchor for added ones.
        keptIds.insert(line.id());
    }

    // Lines the engine does not have go in after the kept line they follow in the writer's lines now.
    QHash<qint64, QList<ScreenplayElement>> after;
    // Takes added lines that have no kept line before them. With kept 1, 2 and now 9, 1, 7, 8, 2,
    // where 7, 8 and 9 are new, 9 lands here and 7 and 8 gather behind anchor 1, so the result is
    // 9, 1, 7, 8, 2.
    QList<ScreenplayElement> first;
    std::optional<qint64> anchor;
    qsizetype added = 0;
    for (const ScreenplayElement& line : now) {
        if (keptIds.contains(line.id())) {
            anchor = line.id();
            continue;
        }
        ScreenplayElement adding = line;
        if (const auto wasSent = sentIds->constFind(line.id()); wasSent != sentIds->cend()) {
            // Only the refused edit had this line: it goes, unless the writer typed in it since; then
            // what they typed stays.
            if (sameLine(sent[*wasSent], line))
                continue;
            // Merged onto an empty text, since the engine has no such line. If the writer changed
            // another field but not the text, this comes out empty and the line goes.
            adding.setText(text(sent[*wasSent].text(), QString(), line.text()));
            if (adding.text().isEmpty())
                continue;
        }
        (anchor ? after[*anchor] : first).append(adding);
        ++added;
    }
    if (added == 0)
        return kept;
    QList<ScreenplayElement> result = first;
    result.reserve(kept.size() + added);
    for (const ScreenplayElement& line : std::as_const(kept)) {
        result.append(line);
        if (const auto followers = after.constFind(line.id()); followers != after.cend())
            result.append(*followers);
    }
    return result;
}

JSONValue value(const JSONValue& sent, const JSONValue& shown, const JSONValue& now)
{
    if (NativeElementEdits::sameValue(sent, now))
        return shown;
    const QString* sentText = sent.as<QString>();
    const QString* shownText = shown.as<QString>();
    const QString* nowText = now.as<QString>();
    // All three must be texts to be merged. If the engine's side is missing or of another kind,
    // the test for maps below fails and the writer's text is returned whole.
    if (sentText && shownText && nowText)
        return JSONValue(text(*sentText, *shownText, *nowText));
    const JSONObject* sentMap = sent.as<JSONObject>();
    const JSONObject* shownMap = shown.as<JSONObject>();
    const JSONObject* nowMap = now.as<JSONObject>();
    // Numbers, flags, lists and values that changed their kind are not merged; the writer's value
    // is taken whole.
    if (!sentMap || !nowMap)
        return now;
    // The engine may hold no map yet where the refused edit made the first one.
    JSONObject result = shownMap ? *shownMap : JSONObject();
    // Both sides are needed: a key missing from `now` was deleted since the send, and one missing
    // from `sent` was added. Keys that only the engine has are not visited and stay as copied.
    QSet<QString> keys;
    for (const JSONObject* map : {sentMap, nowMap}) {
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            keys.insert(it.key());
    }
    for (const QString& key : std::as_const(keys)) {
        const auto wasSent = sentMap->constFind(key);
        const auto isNow = nowMap->constFind(key);
        const std::optional<JSONValue> sentValue =
            wasSent == sentMap->cend() ? std::nullopt : std::optional<JSONValue>(*wasSent);
        const std::optional<JSONValue> nowValue =
            isNow == nowMap->cend() ? std::nullopt : std::optional<JSONValue>(*isNow);
        if (NativeElementEdits::sameValue(sentValue, nowValue))
            continue;
        if (!nowValue) {
            result.remove(key);
            continue;
        }
        const auto isShown = result.constFind(key);
        // A key the writer added since the send wins over whatever the engine holds under it.
        if (!sentValue) {
            result.insert(key, *nowValue);
        } else if (isShown != result.cend()) {
            // Going down into the value keeps a change deep in a map to its own key, so the
            // engine's neighbouring entries stay.
            result.insert(key, value(*sentValue, *isShown, *nowValue));
        } else if (sentValue->is<QString>() && nowValue->is<QString>()) {
            // A text only the refused edit brought in: what the writer typed in it since stays.
            const QString typed = text(*sentValue->as<QString>(), QString(), *nowValue->as<QString>());
            if (!typed.isEmpty())
                result.insert(key, JSONValue(typed));
        } else if (sentValue->is<JSONObject>() && nowValue->is<JSONObject>()) {
            // The empty map stands in for the engine's side, so just the entries changed since the
            // send get in. The key is written even if that leaves its map empty.
            result.insert(key, value(*sentValue, JSONValue(JSONObject()), *nowValue));
        } else {
            result.insert(key, *nowValue);
        }
    }
    return JSONValue(std::move(result));
}

NativeDocumentFields fields(const NativeDocumentFields& sent, const NativeDocumentFields& shown,
                            const NativeDocumentFields& now)
{
    NativeDocumentFields result = shown;
    result.title = text(sent.title, shown.title, now.title);
    result.titlePage = value(sent.titlePage, shown.titlePage, now.titlePage);
    // Settings and Script Assist are not merged key by key: one changed entry brings the writer's
    // whole value over the engine's.
    if (!NativeElementEdits::sameValue(sent.settings, now.settings))
        result.settings = now.settings;
    if (!NativeElementEdits::sameValue(sent.scriptAssist, now.scriptAssist))
        result.scriptAssist = now.scriptAssist;

    // The pointers lead into the notes of `sent` and `now`, which the caller holds for the whole
    // call. A lookup of an unknown id answers null, which the tests below read as absent.
    QHash<QString, const ScreenplayScriptNote*> sentNotes;
    QHash<QString, const ScreenplayScriptNote*> nowNotes;
    for (const ScreenplayScriptNote& note : sent.notes)
        sentNotes.insert(note.id(), &note);
    for (const ScreenplayScriptNote& note : now.notes)
        nowNotes.insert(note.id(), &note);
    QList<ScreenplayScriptNote> notes;
    QSet<QString> shownNotes;
    for (const ScreenplayScriptNote& note : shown.notes) {
        shownNotes.insert(note.id());
        const ScreenplayScriptNote* wasSent = sentNotes.value(note.id());
        const ScreenplayScriptNote* isNow = nowNotes.value(note.id());
        if (wasSent && !isNow)
            continue;
        // The writer's note replaces the engine's if it was changed or added since the send. There
        // is no merge within a note, so an engine change to the same note gives way.
        notes.append(isNow && (!wasSent || !(*wasSent == *isNow)) ? *isNow : note);
    }
    for (const ScreenplayScriptNote& note : now.notes) {
        // What passes here is missing from the engine's notes. Unlike a line, a note edited since
        // the send comes back whole, with the part that was refused, and goes to the end.
        if (shownNotes.contains(note.id()))
            continue;
        const ScreenplayScriptNote* wasSent = sentNotes.value(note.id());
        // A note only the refused edit had goes with it.
        if (wasSent && *wasSent == note)
            continue;
        notes.append(note);
    }
    result.notes = std::move(notes);
    return result;
}

} // namespace NativeSharedDrawBack
