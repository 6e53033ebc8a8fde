// The lines of a shared script as the attribution reads them, at any point of its history.

#include "shared/authorship/NativeAttribution.h"

#include "model/ScreenplayElementType.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <cmath>

namespace NativeAttribution {

namespace {

using SharedAutomergeValues::objectOf;

// Ids stay within 2^53 - 1 either way, the range in which a double holds each whole number
// exactly, so an id reads the same whether it was stored as an integer or as a double.
constexpr qint64 largestId = (qint64(1) << 53) - 1;

// A failed read and an absent key both come out as none, so callers have a single case to check.
std::optional<AutomergeValue> valueAt(const AutomergeDocument& doc, const AutomergeObjectId& object,
                                      const AutomergeProp& prop, const std::optional<AutomergeHeads>& heads)
{
    auto value = doc.get(object, prop, heads);
    return value ? *value : std::nullopt;
}

} // namespace

// One id may be stored as unsigned, signed or floating point, and all three are brought to one
// qint64: 7 and 7.0 both give 7, while 7.5 or a string gives none.
std::optional<qint64> lineId(const std::optional<AutomergeValue>& value)
{
    if (!value)
        return std::nullopt;
    // The bound is tested before the cast, because a larger unsigned value could turn negative in
    // qint64.
    if (const auto* u = std::get_if<quint64>(&*value))
        return *u <= quint64(largestId) ? std::optional<qint64>(qint64(*u)) : std::nullopt;
    if (const auto* i = std::get_if<qint64>(&*value))
        return (*i >= -largestId && *i <= largestId) ? std::optional<qint64>(*i) : std::nullopt;
    if (const auto* d = std::get_if<double>(&*value)) {
        // Infinity equals its own truncation, so only the finite and range tests stop it, and they
        // also keep the cast below defined.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) <= double(largestId))
            return qint64(*d);
    }
    return std::nullopt;
}

std::optional<AutomergeObjectId> elementList(const AutomergeDocument& doc, const std::optional<AutomergeHeads>& heads)
{
    return objectOf(valueAt(doc, AutomergeObjectId::root(), QStringLiteral("elements"), heads),
                    AutomergeObjectType::List);
}

// A missing list and a failed read give the same empty result. A line whose text or id does not
// read is still listed, with that part as none.
QList<StoredLine> storedLines(const AutomergeDocument& doc, const std::optional<AutomergeHeads>& heads)
{
    QList<StoredLine> lines;
    const auto list = elementList(doc, heads);
    if (!list)
        return lines;
    // Every line's id and text in one crossing into the engine.
    const auto items = doc.itemFields(*list, {QStringLiteral("text"), QStringLiteral("id")}, heads);
    if (!items)
        return lines;
    lines.reserve(items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        const auto& item = items->at(i);
        const auto map = objectOf(item.item, AutomergeObjectType::Map);
        // Fields are taken by position, text first and id second as asked for above, so any other
        // count is skipped before at() is called.
        if (!map || !item.fields || item.fields->size() != 2)
            continue;
        // The index is the place in the stored list, not in the result: if item 1 is no map, the
        // lines carry 0 and 2.
        lines.append({*map, objectOf(item.fields->at(0), AutomergeObjectType::Text), lineId(item.fields->at(1)), i});
    }
    return lines;
}

// Here a line's text is none because it was not asked for, which says nothing about whether the
// line has one.
QList<StoredLine> storedLineIds(const AutomergeDocument& doc)
{
    QList<StoredLine> lines;
    const auto list = elementList(doc, std::nullopt);
    if (!list)
        return lines;
    // Every line's id in one crossing into the engine; no text object is read.
    const auto items = doc.itemFields(*list, {QStringLiteral("id")});
    if (!items)
        return lines;
    lines.reserve(items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        const auto& item = items->at(i);
        const auto map = objectOf(item.item, AutomergeObjectType::Map);
        if (!map || !item.fields || item.fields->size() != 1)
            continue;
        lines.append({*map, std::nullopt, lineId(item.fields->at(0)), i});
    }
    return lines;
}

// The text object is looked up again from the map at these heads instead of taken from the line,
// so lines from storedLineIds work here too.
std::optional<LineState> lineState(const AutomergeDocument& doc, const StoredLine& line,
                                   const std::optional<AutomergeHeads>& heads)
{
    const auto entries = doc.entries(line.map, heads);
    if (!entries)
        return std::nullopt;
    const auto textValue = entries->constFind(QStringLiteral("text"));
    const auto text = textValue == entries->cend() ? std::nullopt : objectOf(*textValue, AutomergeObjectType::Text);
    if (!text)
        return std::nullopt;
    const auto body = doc.text(*text, heads);
    if (!body)
        return std::nullopt;
    // A line counts as deleted only while its text still equals the mark: "Hi" marked "Hi" gives
    // none, but once someone types "Hi!" the line is back.
    if (const auto mark = entries->constFind(QStringLiteral("deletedAs")); mark != entries->cend()) {
        if (const auto* deletedAs = std::get_if<QString>(&*mark); deletedAs && sameUnits(*deletedAs, *body))
            return std::nullopt;
    }
    // A line with a missing type, or one that is no string, reads as Action.
    LineState state{*body, elementTypeName(ElementType::Action)};
    if (const auto type = entries->constFind(QStringLiteral("type")); type != entries->cend()) {
        if (const auto* name = std::get_if<QString>(&*type))
            state.type = *name;
    }
    return state;
}

// Among entries sharing an id the first visible one wins, and if none is visible the first one
// stays. For hidden, visible, visible the second is kept. An id that occurs once is never tested,
// which spares reading its text.
QHash<qint64, StoredLine> linesById(const AutomergeDocument& doc, const QList<StoredLine>& lines)
{
    QHash<qint64, StoredLine> byId;
    QSet<qint64> visible; // ids whose entry is known to be visible
    for (const StoredLine& line : lines) {
        if (!line.id)
            continue;
        const auto taken = byId.find(*line.id);
        if (taken == byId.end()) {
            byId.insert(*line.id, line);
            continue;
        }
        if (visible.contains(*line.id))
            continue;
        // The kept entry is tested only when a duplicate turns up, and a visible result is
        // remembered so that later duplicates cost nothing.
        if (lineState(doc, *taken)) {
            visible.insert(*line.id);
            continue;
        }
        if (lineState(doc, line)) {
            *taken = line;
            visible.insert(*line.id);
        }
    }
    return byId;
}

std::optional<CursorOp> cursorOp(QStringView text)
{
    // A leading minus is not part of the operation's name, so "-12@" and "12@" before the same
    // actor give the same result.
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    const qsizetype at = text.indexOf(u'@');
    // Covers a missing @ (-1) and an empty counter (0). Sixteen digits are enough for 2^53 - 1 and
    // cannot overflow the sum below.
    if (at <= 0 || at > 16)
        return std::nullopt;
    qint64 counter = 0;
    for (QChar digit : text.first(at)) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        counter = counter * 10 + (digit.unicode() - u'0');
    }
    // No leading zeros, and below 2^53 like every counter the change reader accepts.
    if ((at > 1 && text[0] == u'0') || counter > largestId)
        return std::nullopt;
    const QString actor = text.sliced(at + 1).toString();
    if (!isActorId(actor))
        return std::nullopt;
    return CursorOp{actor, counter};
}

std::optional<QString> opString(const AutomergeObjectId& id)
{
    if (id.isNull())
        return std::nullopt;
    // The root is spelled as in the object sets that NativeChangeOps::decode fills.
    return id.isRoot() ? QStringLiteral("_root") : id.text();
}

} // namespace NativeAttribution
