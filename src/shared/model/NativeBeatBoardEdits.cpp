/*
 * Writes beat-board changes into a shared Automerge document while keeping what others changed in
 * the meantime. Cards are maps under "beats", and deleting one stores a mark with the text its
 * writer saw instead of removing the map. apply compares two card lists: missing cards are marked,
 * kept ones go through writeChange to the text, position and field setters, and new ones go to
 * addCard or restoreCard. A failure returns at once and does not undo earlier writes.
 */
#include "shared/model/NativeBeatBoardEdits.h"

#include "model/NativeBeatBoardSteps.h"

#include "automerge/AutomergeDocument.h"
#include "model/NativeBeatIdentifier.h"
#include "platform/JsonFields.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedKeyOrder.h"

#include <algorithm>
#include <cmath>

namespace NativeBeatBoardEdits {

namespace {

using JsonFields::member;
using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;

// Returns the error from the enclosing function as a SharedModelError and drops a success value.
// The result lives inside the if, so TRY can be repeated in one scope.
#define TRY(expression)                                                                                                \
    if (auto _result = (expression); !_result)                                                                         \
        return std::unexpected(SharedModelError(_result.error()));

// Leaves name holding the result itself, so *name is the value and **name the content of an
// optional value. It expands to several statements and cannot be the unbraced body of an if.
#define TRY_INTO(name, expression)                                                                                     \
    auto name = (expression);                                                                                          \
    if (!name)                                                                                                         \
        return std::unexpected(SharedModelError(name.error()));

const QString beatsKey = QStringLiteral("beats");
const QString deletedAsKey = QStringLiteral("deletedAs");
const QString titleKey = QStringLiteral("title");
const QString noteKey = QStringLiteral("note");

// A missing field and one that is not a string both read as empty text.
QString stringOf(const std::optional<JSONValue>& value)
{
    const QString* text = value ? value->as<QString>() : nullptr;
    return text ? *text : QString();
}

bool isNumber(const std::optional<JSONValue>& value)
{
    return value && value->is<double>();
}

SharedResult<std::optional<AutomergeValue>> entry(const AutomergeDocument& doc, const AutomergeObjectId& map,
                                                  const QString& key)
{
    return lift(doc.get(map, key));
}

// The field as JSON, or nothing when the card map has no such key.
SharedResult<std::optional<JSONValue>> stored(const AutomergeDocument& doc, const AutomergeObjectId& card,
                                              const QString& field)
{
    TRY_INTO(value, entry(doc, card, field));
    if (!*value)
        return std::optional<JSONValue>();
    TRY_INTO(json, NativeSharedScriptModel::plain(doc, **value));
    return std::optional<JSONValue>(*json);
}

SharedResult<void> applySplice(AutomergeDocument& doc, const AutomergeObjectId& text, const NativeSplice& splice)
{
    return lift(doc.splice(text, splice.index, splice.remove, splice.insert));
}

// The numbers of "number:" keys that read as whole numbers within the signed 64-bit range.
QSet<qint64> takenNumbers(const QStringList& keys)
{
    QSet<qint64> taken;
    for (const QString& key : keys) {
        if (!key.startsWith(u"number:"))
            continue;
        bool ok = false;
        // The prefix is 7 units long, so number:1e3 gives 1000, while number:1.5 is passed over.
        // The upper bound is exclusive because 2^63 does not fit a qint64 and casting it would be
        // undefined.
        const double number = QStringView(key).mid(7).toDouble(&ok);
        if (ok && std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63)
            taken.insert(qint64(number));
    }
    return taken;
}

} // namespace

SharedResult<std::optional<AutomergeObjectId>> board(const AutomergeDocument& doc)
{
    TRY_INTO(value, entry(doc, AutomergeObjectId::root(), beatsKey));
    return objectOf(*value, AutomergeObjectType::Map);
}

SharedResult<std::optional<AutomergeObjectId>> cardObject(const AutomergeDocument& doc, const QString& key)
{
    TRY_INTO(beats, board(doc));
    if (!*beats)
        return std::optional<AutomergeObjectId>();
    TRY_INTO(value, entry(doc, **beats, key));
    return objectOf(*value, AutomergeObjectType::Map);
}

SharedResult<QString> text(const AutomergeDocument& doc, const AutomergeObjectId& map, const QString& field)
{
    TRY_INTO(value, entry(doc, map, field));
    // The field may be a Text object or a plain string; other kinds, and a missing field, read as
    // empty.
    if (const auto body = objectOf(*value, AutomergeObjectType::Text))
        return lift(doc.text(*body));
    if (*value)
        if (const QString* string = std::get_if<QString>(&**value))
            return *string;
    return QString();
}

QString deletedText(const JSONObject& card)
{
    // U+0000 keeps title ab with note c apart from title a with note bc. isHidden joins its text
    // the same way; if the two differed, deleted cards would reappear.
    return stringOf(member(card, titleKey)) + QChar(0) + stringOf(member(card, noteKey));
}

// A card is hidden only while its mark equals its present title and note. With a mark for title
// Act, a change to Act 2 makes the card visible again, while a move leaves it hidden.
SharedResult<bool> isHidden(const AutomergeDocument& doc, const AutomergeObjectId& card)
{
    TRY_INTO(mark, entry(doc, card, deletedAsKey));
    const QString* markText = *mark ? std::get_if<QString>(&**mark) : nullptr;
    if (!markText)
        return false;
    TRY_INTO(title, text(doc, card, titleKey));
    TRY_INTO(note, text(doc, card, noteKey));
    return sameUnits(*markText, QString(*title + QChar(0) + *note));
}

SharedResult<std::optional<JSONObject>> visibleCard(const AutomergeDocument& doc, const AutomergeObjectId& card)
{
    TRY_INTO(fields, lift(doc.entries(card)));
    JSONObject object;
    std::optional<QString> mark;
    for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
        if (it.key() == deletedAsKey) {
            if (const QString* text = std::get_if<QString>(&it.value()))
                mark = *text;
            continue;
        }
        TRY_INTO(value, NativeSharedScriptModel::plain(doc, it.value()));
        object.insert(it.key(), *value);
    }
    if (!mark)
        return std::optional<JSONObject>(std::move(object));
    if (sameUnits(*mark, deletedText(object)))
        return std::optional<JSONObject>();
    // The text is not the one the deletion saw, so the card is shown with this flag. It is worked
    // out on each read; addCard strips it and setCardField refuses it.
    object.insert(QStringLiteral("restored"), true);
    return std::optional<JSONObject>(std::move(object));
}

SharedResult<QList<JSONObject>> cards(const AutomergeDocument& doc)
{
    TRY_INTO(beats, board(doc));
    if (!*beats)
        return QList<JSONObject>();
    TRY_INTO(entries, lift(doc.entries(**beats)));
    QList<JSONObject> shown;
    for (const AutomergeValue& value : std::as_const(*entries)) {
        const auto card = objectOf(value, AutomergeObjectType::Map);
        if (!card)
            continue;
        TRY_INTO(visible, visibleCard(doc, *card));
        if (*visible)
            shown.append(std::move(**visible));
    }
    return sorted(std::move(shown));
}

QList<JSONObject> sorted(QList<JSONObject> cards)
{
    // A missing, non-numeric or non-finite order counts as 0. NaN in particular would break the
    // strict ordering std::stable_sort needs.
    auto order = [](const JSONObject& card) {
        const std::optional<JSONValue> value = member(card, QStringLiteral("order"));
        const double* number = value ? value->as<double>() : nullptr;
        return number && std::isfinite(*number) ? *number : 0.0;
    };
    std::stable_sort(cards.begin(), cards.end(), [&](const JSONObject& a, const JSONObject& b) {
        const double x = order(a), y = order(b);
        if (x != y)
            return x < y;
        // Equal orders are settled by id; cards whose ids also compare equal keep their incoming
        // order.
        return NativeSharedScriptModel::compareIds(member(a, QStringLiteral("id")), member(b, QStringLiteral("id")))
            < 0;
    });
    return cards;
}

bool same(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b)
{
    // JSONValue's own equality already compares strings by code units, numbers as doubles (NaN equal to
    // nothing) and never mixes kinds.
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

QSet<QString> changedKeys(const JSONArray& before, const JSONArray& after)
{
    return NativeBeatBoardSteps::changedKeys(before, after);
}

JSONArray applyingStep(const JSONArray& current, const JSONArray& from, const JSONArray& to)
{
    return NativeBeatBoardSteps::applyingStep(current, from, to);
}

// Checks the 8-4-4-4-12 layout of hex digits in either case; the version and variant digits are
// not looked at.
bool isUUID(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// The keys writeChange leaves out of its general loop: text and position have their own steps
// there, and the id and the marks are not its to write.
const QSet<QString>& notFields()
{
    static const QSet<QString> keys{
        QStringLiteral("id"),       titleKey,    noteKey, QStringLiteral("x"), QStringLiteral("y"),
        QStringLiteral("restored"), deletedAsKey};
    return keys;
}

// Carries an edit made on before over to current, which has changed meanwhile. The other change is
// reduced to one splice and the two ranges are compared. Resulting splices run from right to left,
// so applying one does not shift the next.
QList<NativeSplice> rebaseSplice(const QString& before, const QString& current, const NativeSplice& local)
{
    auto noOp = [](const NativeSplice& splice) { return splice.remove == 0 && splice.insert.isEmpty(); };
    QList<NativeSplice> result;
    if (sameUnits(before, current)) {
        result.append(local);
    } else {
        const NativeSplice concurrent = NativeTextDiff::splice(before, current);
        const qint64 li = local.index, lr = local.remove, lEnd = li + lr;
        const qint64 ci = concurrent.index, cr = concurrent.remove, cn = concurrent.insert.size(), cEnd = ci + cr;
        // The other change lies to the right. Two insertions at one index land here too, and the
        // local text goes first.
        if (ci >= lEnd) {
            result.append(local);
        } else if (cEnd <= li) {
            // The other change lies to the left, so the index shifts by its growth: after 2 units
            // inserted at 0, a local index 3 becomes 5.
            result.append({li - cr + cn, lr, local.insert});
        } else {
            // Overlapping: the concurrent change survives whole, the local one takes what is left around it.
            result.append({ci + cn, std::max<qint64>(0, lEnd - cEnd), li >= ci ? local.insert : QString()});
            // Say the local edit turns bcde of abcdefg into Z while the other turns d into XY,
            // giving abcXYefg. The splice above removes e at 5, this one replaces bc at 1 with Z,
            // and the text ends as aZXYfg.
            if (li < ci)
                result.append({li, ci - li, local.insert});
        }
    }
    // Nothing may be left, for example when the other change already removed all that the local
    // one deletes; editCardText then keeps the mark.
    result.removeIf(noOp);
    return result;
}

// Turns before into after while keeping what others wrote to the field. False means that there is
// no such card; true also covers an edit that wrote nothing.
SharedResult<bool> editCardText(AutomergeDocument& doc, const QString& key, const QString& field, const QString& before,
                                const QString& after)
{
    TRY_INTO(card, cardObject(doc, key));
    if (!*card)
        return false;
    TRY_INTO(mark, entry(doc, **card, deletedAsKey));
    // This is read before the text changes: once a hidden card is edited its mark no longer fits,
    // and a later check would take it for a restored card and clear the mark.
    TRY_INTO(hidden, isHidden(doc, **card));
    // An edit of a restored card acknowledges it; an edit of a hidden one brings it back as restored.
    const bool clear = mark->has_value() && !*hidden;
    auto clearMark = [&]() -> SharedResult<void> {
        if (clear)
            return lift(doc.remove(**card, deletedAsKey));
        return {};
    };

    TRY_INTO(value, entry(doc, **card, field));
    if (const auto body = objectOf(*value, AutomergeObjectType::Text)) {
        TRY_INTO(current, lift(doc.text(*body)));
        QList<NativeSplice> splices;
        // If the field is unchanged since before, the diff's splices fit as they are and run in
        // reverse, so earlier indexes stay valid. Otherwise the edit becomes one splice and is
        // rebased.
        if (sameUnits(*current, before)) {
            splices = NativeTextDiff::diff(before, after);
            std::reverse(splices.begin(), splices.end());
        } else {
            splices = rebaseSplice(before, *current, NativeTextDiff::splice(before, after));
        }
        for (const NativeSplice& splice : std::as_const(splices))
            TRY(applySplice(doc, *body, splice));
        if (!splices.isEmpty())
            TRY(clearMark());
        return true;
    }
    // The field is missing or not a Text object, so there is nothing to merge into: a new Text
    // object holding after takes its place, and before is not consulted.
    TRY_INTO(current, text(doc, **card, field));
    if (sameUnits(*current, after))
        return true;
    TRY_INTO(body, lift(doc.putObject(**card, field, AutomergeObjectType::Text)));
    if (!after.isEmpty())
        TRY(lift(doc.splice(*body, 0, 0, after)));
    TRY(clearMark());
    return true;
}

SharedResult<bool> moveCard(AutomergeDocument& doc, const QString& key, double x, double y)
{
    TRY_INTO(card, cardObject(doc, key));
    if (!*card)
        return false;
    TRY_INTO(oldX, stored(doc, **card, QStringLiteral("x")));
    TRY_INTO(oldY, stored(doc, **card, QStringLiteral("y")));
    if (same(*oldX, JSONValue(x)) && same(*oldY, JSONValue(y)))
        return true;
    TRY(lift(doc.put(**card, QStringLiteral("x"), NativeSharedScriptModel::scalar(x, false))));
    TRY(lift(doc.put(**card, QStringLiteral("y"), NativeSharedScriptModel::scalar(y, false))));
    return true;
}

// Sets a field, or removes it when value is empty. False stands for a refused field as well as a
// missing card.
SharedResult<bool> setCardField(AutomergeDocument& doc, const QString& key, const QString& field,
                                const std::optional<JSONValue>& value)
{
    // The board's marks and a card's id are written only by the operations that own them.
    if (field == u"id" || field == deletedAsKey || field == u"restored")
        return false;
    TRY_INTO(card, cardObject(doc, key));
    if (!*card)
        return false;
    if (field == titleKey || field == noteKey) {
        TRY_INTO(current, text(doc, **card, field));
        return editCardText(doc, key, field, *current, stringOf(value));
    }
    TRY_INTO(current, stored(doc, **card, field));
    if (!value) {
        if (*current)
            TRY(lift(doc.remove(**card, field)));
        return true;
    }
    // putObject replaces a nested list or map whole, so writing an equal one would drop changes
    // others are making inside it.
    if (same(*current, value))
        return true;
    if (const JSONArray* array = value->as<JSONArray>()) {
        TRY_INTO(list, lift(doc.putObject(**card, field, AutomergeObjectType::List)));
        TRY(NativeSharedScriptModel::fill(doc, *list, *array));
    } else if (const JSONObject* object = value->as<JSONObject>()) {
        TRY_INTO(map, lift(doc.putObject(**card, field, AutomergeObjectType::Map)));
        TRY(NativeSharedScriptModel::fill(doc, *map, *object, {}));
    } else {
        TRY(lift(doc.put(**card, field, NativeSharedScriptModel::scalar(*value, false))));
    }
    return true;
}

// Compares old with next, not with the document, so a field the writer did not touch keeps the
// value someone else gave it. old must therefore be the card the edit started from.
SharedResult<void> writeChange(AutomergeDocument& doc, const QString& key, const JSONObject& old,
                               const JSONObject& next)
{
    for (const QString& field : {titleKey, noteKey}) {
        const QString was = stringOf(member(old, field));
        const QString now = stringOf(member(next, field));
        if (!sameUnits(was, now))
            TRY(editCardText(doc, key, field, was, now));
    }

    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    const std::optional<JSONValue> nextX = member(next, x), nextY = member(next, y);
    // Numeric positions are written as a pair; if either is missing or not a number, each is set
    // or removed on its own.
    if (isNumber(nextX) && isNumber(nextY)) {
        if (!(member(old, x) == nextX) || !(member(old, y) == nextY))
            TRY(moveCard(doc, key, *nextX->as<double>(), *nextY->as<double>()));
    } else {
        for (const QString& field : {x, y})
            if (!same(member(old, field), member(next, field)))
                TRY(setCardField(doc, key, field, member(next, field)));
    }

    // The union covers removed fields too: one found only in old has no value in next, and
    // setCardField then deletes it.
    for (const QString& field : SharedKeyOrder::sortedUnion(old, next)) {
        if (notFields().contains(field))
            continue;
        if (!same(member(old, field), member(next, field)))
            TRY(setCardField(doc, key, field, member(next, field)));
    }
    return {};
}

// Brings back a hidden card and lays the given fields over the stored ones; a stored field absent
// from card stays. False, with nothing written, when the card is missing or not hidden.
SharedResult<bool> restoreCard(AutomergeDocument& doc, const QString& key, const JSONObject& card)
{
    TRY_INTO(map, cardObject(doc, key));
    if (!*map)
        return false;
    TRY_INTO(hidden, isHidden(doc, **map));
    if (!*hidden)
        return false;
    TRY_INTO(fields, lift(doc.entries(**map)));
    JSONObject old;
    for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
        if (it.key() == deletedAsKey)
            continue;
        TRY_INTO(value, NativeSharedScriptModel::plain(doc, it.value()));
        old.insert(it.key(), *value);
    }
    // The mark goes first. Were it still there, editCardText would find the card hidden and keep
    // the mark, and a changed text would leave the card flagged as restored.
    TRY(lift(doc.remove(**map, deletedAsKey)));
    JSONObject next = old;
    for (auto it = card.cbegin(); it != card.cend(); ++it)
        next.insert(it.key(), it.value());
    next.remove(QStringLiteral("id"));
    if (const std::optional<JSONValue> id = member(old, QStringLiteral("id")))
        next.insert(QStringLiteral("id"), *id);
    TRY(writeChange(doc, key, old, next));
    return true;
}

SharedResult<bool> acknowledgeRestored(AutomergeDocument& doc, const QString& key)
{
    TRY_INTO(card, cardObject(doc, key));
    if (!*card)
        return false;
    TRY_INTO(mark, entry(doc, **card, deletedAsKey));
    if (!*mark)
        return false;
    TRY_INTO(hidden, isHidden(doc, **card));
    if (*hidden)
        return false;
    // Only a stale mark gets this far; taking the mark from a hidden card would undo its deletion.
    TRY(lift(doc.remove(**card, deletedAsKey)));
    return true;
}

SharedResult<std::pair<JSONValue, QString>> addCard(AutomergeDocument& doc, const JSONObject& card,
                                                    const NativeRandomSource& random)
{
    TRY_INTO(existing, board(doc));
    AutomergeObjectId beats;
    if (*existing) {
        beats = **existing;
    } else {
        TRY_INTO(made, lift(doc.putObject(AutomergeObjectId::root(), beatsKey, AutomergeObjectType::Map)));
        beats = *made;
    }
    // Hidden cards stay in the map, so their keys count as taken.
    TRY_INTO(keys, lift(doc.keys(beats)));

    JSONValue id;
    const QString ownId = stringOf(member(card, QStringLiteral("id")));
    // A UUID that is still free is kept; any other id, numeric ones included, gives way to a new
    // number.
    if (member(card, QStringLiteral("id")).value_or(JSONValue()).is<QString>() && isUUID(ownId)
        && !keys->contains(QStringLiteral("string:") + ownId))
        id = ownId;
    else
        id = JSONValue(NativeElementEdits::newSharedId(takenNumbers(*keys), random));

    JSONObject written = card;
    written.remove(QStringLiteral("restored"));
    written.remove(deletedAsKey);
    written.insert(QStringLiteral("id"), id);
    const std::optional<QString> key = NativeBeatIdentifier::key(written);
    if (!key)
        return std::unexpected(
            SharedModelError(NativeSharedScriptModelError{NativeSharedScriptModelError::Kind::BeatWithoutId, {}}));
    TRY_INTO(map, lift(doc.putObject(beats, *key, AutomergeObjectType::Map)));
    TRY(NativeSharedScriptModel::fill(doc, *map, written, {titleKey, noteKey}));
    return std::pair<JSONValue, QString>(id, *key);
}

// Writes the difference between two card lists: deletions, then edits, then additions. The
// returned map leads from a card's key in after to the id it was given, for added cards whose id
// changed.
SharedResult<QMap<QString, JSONValue>> apply(AutomergeDocument& doc, const JSONArray& before, const JSONArray& after,
                                             bool restoreHidden, const NativeRandomSource& random)
{
    QMap<QString, JSONObject> index;
    for (const JSONValue& value : before) {
        const JSONObject* card = value.as<JSONObject>();
        if (!card)
            continue;
        // The first card with a given key wins, and cards without a key are ignored.
        if (const std::optional<QString> key = NativeBeatIdentifier::key(*card); key && !index.contains(*key))
            index.insert(*key, *card);
    }

    QSet<QString> met;
    QList<std::pair<QString, JSONObject>> kept;
    QList<std::pair<QString, JSONObject>> added;
    for (const JSONValue& value : after) {
        const JSONObject* card = value.as<JSONObject>();
        const std::optional<QString> key = card ? NativeBeatIdentifier::key(*card) : std::nullopt;
        if (!key)
            continue;
        // A second card with a key already met is queued as an addition: with A twice in after,
        // the first is an edit of A and the second is new.
        if (met.contains(*key) || !index.contains(*key)) {
            added.append({*key, *card});
        } else {
            met.insert(*key);
            kept.append({*key, *card});
        }
    }

    // A deletion hides only the text its writer saw: an edit that arrived since leaves the card restored.
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        if (met.contains(it.key()))
            continue;
        TRY_INTO(card, cardObject(doc, it.key()));
        if (!*card)
            continue;
        TRY_INTO(hidden, isHidden(doc, **card));
        // A mark that fits is left alone. A stale one on a restored card is overwritten below,
        // which hides the card again if its text is still the one in before.
        if (*hidden)
            continue;
        TRY(lift(doc.put(**card, deletedAsKey, deletedText(it.value()))));
    }

    for (const auto& [key, card] : std::as_const(kept)) {
        const JSONObject& old = index[key];
        if (old == card)
            continue;
        // A kept card that is no longer in the document is not created again by an edit.
        TRY_INTO(map, cardObject(doc, key));
        if (*map)
            TRY(writeChange(doc, key, old, card));
    }

    QMap<QString, JSONValue> ids;
    for (const auto& [key, card] : std::as_const(added)) {
        // With restoreHidden, a key already in the document does not lead to a second card:
        // restoreCard revives a hidden one and leaves a visible one as it is.
        if (restoreHidden) {
            TRY_INTO(map, cardObject(doc, key));
            if (*map) {
                TRY(restoreCard(doc, key, card));
                continue;
            }
        }
        TRY_INTO(made, addCard(doc, card, random));
        if (!same(member(card, QStringLiteral("id")), made->first))
            ids.insert(key, made->first);
    }
    return ids;
}

} // namespace NativeBeatBoardEdits
