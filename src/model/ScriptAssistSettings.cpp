/*
 * Holds the word lists and switches of the script assistant, reads and writes them as JSON, and
 * learns new words from a script. Lists are keyed by the raw text of their kind, so the tables of
 * raw values tie together the file, the built-in defaults and the lookups. A kind without a list
 * of its own falls back on the defaults when it is asked for, not when the file is read. Words set
 * or learned pass through `normalized()`; words read from a file are kept as they stand.
 */
#include "model/ScriptAssistSettings.h"

#include "model/ModelLogging.h"
#include "model/ScreenplayCharacterCueParser.h"
#include "model/ScreenplayElement.h"
#include "model/ScriptFileFields.h"
#include "platform/IcuRegex.h"
#include "platform/JsonWriter.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QSet>

#include <array>

namespace {

// One table serves both directions, so writing and reading cannot drift apart. The search is
// linear, and texts are compared exactly, case included.
template<typename Enum, size_t N> struct RawValues {
    std::array<std::pair<Enum, const char16_t*>, N> entries;

    QString raw(Enum value) const
    {
        for (const auto& [e, text] : entries) {
            if (e == value)
                return QString::fromUtf16(text);
        }
        // Reached for a value without an entry, so a new enum value needs its line in the table
        // and a larger `N`.
        return {};
    }
    std::optional<Enum> from(const QString& raw) const
    {
        for (const auto& [e, text] : entries) {
            if (raw == QStringView(text))
                return e;
        }
        return std::nullopt;
    }
};

// These texts are also the keys of `lists`, in the file and in `defaults()`. Changing one here
// would cut off the lists stored under it.
constexpr RawValues<ScriptAssistListKind, 6> listKinds{{{
    {ScriptAssistListKind::Characters, u"characters"},
    {ScriptAssistListKind::Extensions, u"extensions"},
    {ScriptAssistListKind::SceneIntros, u"sceneIntros"},
    {ScriptAssistListKind::Locations, u"locations"},
    {ScriptAssistListKind::Times, u"times"},
    {ScriptAssistListKind::Transitions, u"transitions"},
}}};
constexpr RawValues<ScriptAssistMatchingMode, 2> matchingModes{{{
    {ScriptAssistMatchingMode::Prefix, u"prefix"},
    {ScriptAssistMatchingMode::Contains, u"contains"},
}}};
constexpr RawValues<ScriptAssistListOrder, 3> listOrders{{{
    {ScriptAssistListOrder::Custom, u"custom"},
    {ScriptAssistListOrder::Alphabetical, u"alphabetical"},
    {ScriptAssistListOrder::DocumentFrequency, u"document-frequency"},
}}};

// Fails in two ways: with the error of `in.string()` when no text can be had, and with a
// wrong-type error when the text is not in the table, so "Prefix" is refused where "prefix" is
// known.
template<typename Enum, size_t N>
std::expected<Enum, ScriptFileError> requiredEnum(const ScriptFileFields& in, const QString& key,
                                                  const RawValues<Enum, N>& values)
{
    auto raw = in.string(key);
    if (!raw)
        return std::unexpected(raw.error());
    if (auto value = values.from(*raw))
        return *value;
    return std::unexpected(ScriptFileError::wrongType(in.pathOf(key), QStringLiteral("a known raw value")));
}

using TextBoundaries::trimmedWhitespace;

// A cue without its trailing run of parenthesised groups; a cue the expression cannot read in time
// teaches nothing rather than a name that still holds its extensions.
QString cueWithoutTrailingGroups(const QString& text)
{
    // The expression needs an opening parenthesis to match, so most plain names skip it.
    if (!text.contains(u'('))
        return text;
    // Compiled once. It is tied to the end of the text and takes several groups at a time: "ILKA
    // (V.O.) (O.S.)" becomes "ILKA", while a group followed by more words stays.
    static const IcuRegex trailingGroups = IcuRegex::builtIn(QStringLiteral("(?:\\s*\\([^)]*\\))+\\s*$"));
    const std::expected<QString, IcuRegexError> name = trailingGroups.replaceAll(text, QString());
    if (!name) {
        qCWarning(lcModel) << "cue not learned:" << name.error().message;
        // The empty name is dropped later by `normalized()`.
        return {};
    }
    return *name;
}

// Splits at "-" into at most two non-empty pieces; empty pieces are dropped and do not use up the split,
// so "--DAY-X" gives DAY and X.
QStringList splitOnceAtHyphen(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    // Ends at the first piece found, so later hyphens stay in the rest: "A-B-C" gives "A" and
    // "B-C". In "--DAY-X" the first two hyphens only move `start` to 2, the third closes "DAY",
    // and "X" remains.
    for (qsizetype i = 0; i < text.size() && pieces.isEmpty(); ++i) {
        if (text.at(i) != u'-')
            continue;
        if (i > start)
            pieces.append(text.mid(start, i - start));
        start = i + 1;
    }
    // Nothing is left after a closing hyphen, so "DAY-" gives one piece.
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

} // namespace

QString rawValue(ScriptAssistListKind kind)
{
    return listKinds.raw(kind);
}
QString rawValue(ScriptAssistMatchingMode mode)
{
    return matchingModes.raw(mode);
}
QString rawValue(ScriptAssistListOrder order)
{
    return listOrders.raw(order);
}
// Nothing for an unknown text; the caller decides what that means.
std::optional<ScriptAssistListKind> scriptAssistListKind(const QString& raw)
{
    return listKinds.from(raw);
}
std::optional<ScriptAssistMatchingMode> scriptAssistMatchingMode(const QString& raw)
{
    return matchingModes.from(raw);
}
std::optional<ScriptAssistListOrder> scriptAssistListOrder(const QString& raw)
{
    return listOrders.from(raw);
}

// Built at the first call and shared from then on. The keys must be spelled as in `listKinds`,
// since `items()` looks them up by raw value.
const ScriptAssistSettings& ScriptAssistSettings::defaults()
{
    static const ScriptAssistSettings settings = [] {
        ScriptAssistSettings s;
        s.lists = {
            {QStringLiteral("characters"), {QStringLiteral("ILKA"), QStringLiteral("BRENNO"), QStringLiteral("VESK")}},
            {QStringLiteral("extensions"),
             {QStringLiteral("(V.O.)"), QStringLiteral("(O.S.)"), QStringLiteral("(O.C.)"),
              QStringLiteral("(SUBTITLE)")}},
            {QStringLiteral("sceneIntros"), {QStringLiteral("INT"), QStringLiteral("EXT"), QStringLiteral("I/E")}},
            {QStringLiteral("locations"),
             {QStringLiteral("OLD HOUSE"), QStringLiteral("KITCHEN"), QStringLiteral("LIVING ROOM"),
              QStringLiteral("BEDROOM"), QStringLiteral("HALLWAY")}},
            {QStringLiteral("times"),
             {QStringLiteral("DAY"), QStringLiteral("NIGHT"), QStringLiteral("AFTERNOON"), QStringLiteral("MORNING"),
              QStringLiteral("EVENING"), QStringLiteral("LATER"), QStringLiteral("MOMENTS LATER"),
              QStringLiteral("CONTINUOUS"), QStringLiteral("THE NEXT DAY"), QStringLiteral("MAGIC HOUR"),
              QStringLiteral("DAWN"), QStringLiteral("DUSK"), QStringLiteral("SAME"), QStringLiteral("SAME TIME")}},
            {QStringLiteral("transitions"),
             {QStringLiteral("CUT TO:"), QStringLiteral("FADE IN:"), QStringLiteral("FADE OUT."),
              QStringLiteral("FADE TO:"), QStringLiteral("DISSOLVE TO:"), QStringLiteral("BACK TO:"),
              QStringLiteral("TIME CUT:"), QStringLiteral("MATCH CUT TO:"), QStringLiteral("JUMP CUT TO:"),
              QStringLiteral("FADE TO BLACK."), QStringLiteral("SMASH CUT TO:"), QStringLiteral("CUT TO BLACK.")}},
        };
        return s;
    }();
    return settings;
}

// Only a missing key brings in the defaults; a list that is present but empty stays empty, so a
// user can clear one.
QStringList ScriptAssistSettings::items(ScriptAssistListKind kind) const
{
    const QString key = rawValue(kind);
    QStringList result = lists.contains(key) ? lists.value(key) : defaults().lists.value(key);
    // Filtered here as well as in `setItems()`, because lists read from a file arrive unfiltered.
    if (kind == ScriptAssistListKind::Extensions)
        result.removeIf(ScreenplayCharacterCueParser::isAutomaticContinuation);
    return result;
}

// Replaces the whole list. Storing an empty one still creates the key, which keeps the defaults
// from coming back.
void ScriptAssistSettings::setItems(const QStringList& items, ScriptAssistListKind kind)
{
    QStringList result = normalized(items);
    if (kind == ScriptAssistListKind::Extensions)
        result.removeIf(ScreenplayCharacterCueParser::isAutomaticContinuation);
    lists.insert(rawValue(kind), result);
}

// Keeps the first of equal words and the order of the rest: " ilka", "VESK" and "Ilka " give
// "ILKA" and "VESK".
QStringList ScriptAssistSettings::normalized(const QStringList& items)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& item : items) {
        // Trimming and upper case come before the comparison, so that spellings differing only in
        // these count as one word.
        const QString upper = TextCase::upper(trimmedWhitespace(item));
        if (upper.isEmpty() || seen.contains(upper))
            continue;
        seen.insert(upper);
        result.append(upper);
    }
    return result;
}

// Collects raw pieces from the elements of the one type that can hold this kind, and leaves
// trimming, upper case and duplicates to `normalized()` at the end. The settings themselves are
// not changed.
QStringList ScriptAssistSettings::learnedItems(ScriptAssistListKind kind, const QList<ScreenplayElement>& elements)
{
    const ElementType wanted = [kind] {
        switch (kind) {
        case ScriptAssistListKind::Characters:
        case ScriptAssistListKind::Extensions:
            return ElementType::Character;
        case ScriptAssistListKind::SceneIntros:
        case ScriptAssistListKind::Locations:
        case ScriptAssistListKind::Times:
            return ElementType::Scene;
        case ScriptAssistListKind::Transitions:
            return ElementType::Transition;
        }
        return ElementType::Other;
    }();

    QStringList found;
    for (const ScreenplayElement& element : elements) {
        // An element that does not say whether it is omitted counts as present.
        if (element.omitted().value_or(false) || element.type() != wanted)
            continue;
        const QString& text = element.text();
        switch (kind) {
        case ScriptAssistListKind::Characters:
            found.append(cueWithoutTrailingGroups(text));
            break;
        case ScriptAssistListKind::Extensions:
            found.append(ScreenplayCharacterCueParser::parse(text).extensions);
            break;
        // The part before the first full stop: "INT. KITCHEN - DAY" teaches "INT". A heading
        // without a full stop teaches nothing.
        case ScriptAssistListKind::SceneIntros: {
            const QString trimmed = trimmedWhitespace(text);
            const qsizetype stop = trimmed.indexOf(u'.');
            if (stop >= 0)
                found.append(trimmed.left(stop));
            break;
        }
        // Takes what follows the first full stop, up to the first hyphen that has text before it:
        // "INT. KITCHEN - DAY" gives " KITCHEN ", trimmed later.
        case ScriptAssistListKind::Locations: {
            const QString upper = TextCase::upper(text);
            const qsizetype stop = upper.indexOf(u'.');
            if (stop < 0)
                break;
            const QStringList pieces = splitOnceAtHyphen(upper.mid(stop + 1));
            // `value(0)` gives an empty text when nothing follows the full stop, where `at(0)`
            // would be out of range; `normalized()` then drops it.
            found.append(pieces.value(0));
            break;
        }
        // Splits the whole heading, so the time is everything after the first hyphen: "INT.
        // KITCHEN - DAY" gives " DAY". Without two pieces there is no time to learn.
        case ScriptAssistListKind::Times: {
            const QStringList pieces = splitOnceAtHyphen(text);
            if (pieces.size() == 2)
                found.append(pieces.at(1));
            break;
        }
        case ScriptAssistListKind::Transitions:
            found.append(text);
            break;
        }
    }
    return normalized(found);
}

// The first field that cannot be read ends the reading with its error, and no partly filled
// settings are returned.
std::expected<ScriptAssistSettings, ScriptFileError> ScriptAssistSettings::read(const JSONValue& value,
                                                                                const QString& path)
{
    auto opened = ScriptFileFields::open(value, path);
    if (!opened)
        return std::unexpected(opened.error());
    const ScriptFileFields& in = *opened;
    ScriptAssistSettings s;
    QW_READ_OR_RETURN(s.autoGuessNextCharacterName, in.boolean(QStringLiteral("autoGuessNextCharacterName")));
    QW_READ_OR_RETURN(s.characterMatching, in.boolean(QStringLiteral("characterMatching")));
    QW_READ_OR_RETURN(s.listOrder, requiredEnum(in, QStringLiteral("listOrder"), listOrders));

    const JSONObject* lists = nullptr;
    QW_READ_OR_RETURN(lists, in.object(QStringLiteral("lists")));
    // Keys are not checked against the known kinds, so a list under another name is kept and
    // written back. One item that is not a text fails the whole reading, and the error names the
    // list, not the item.
    for (auto it = lists->cbegin(); it != lists->cend(); ++it) {
        const QString listPath = in.pathOf(QStringLiteral("lists")) + u'.' + it.key();
        const JSONArray* items = it->as<JSONArray>();
        if (!items)
            return std::unexpected(ScriptFileError::wrongType(listPath, QStringLiteral("an array of strings")));
        QStringList texts;
        texts.reserve(items->size());
        for (const JSONValue& item : *items) {
            const QString* text = item.as<QString>();
            if (!text)
                return std::unexpected(ScriptFileError::wrongType(listPath, QStringLiteral("an array of strings")));
            texts.append(*text);
        }
        s.lists.insert(it.key(), texts);
    }

    QW_READ_OR_RETURN(s.matchingMode, requiredEnum(in, QStringLiteral("matchingMode"), matchingModes));
    QW_READ_OR_RETURN(s.sceneHeadingMatching, in.boolean(QStringLiteral("sceneHeadingMatching")));
    QW_READ_OR_RETURN(s.sceneIntroSeparator, in.string(QStringLiteral("sceneIntroSeparator")));
    QW_READ_OR_RETURN(s.showWindow, in.boolean(QStringLiteral("showWindow")));
    QW_READ_OR_RETURN(s.sortCharactersByDialogueCount, in.boolean(QStringLiteral("sortCharactersByDialogueCount")));
    QW_READ_OR_RETURN(s.tabKeyTransitionsToCharacterExtension,
                      in.boolean(QStringLiteral("tabKeyTransitionsToCharacterExtension")));
    QW_READ_OR_RETURN(s.timeSeparator, in.string(QStringLiteral("timeSeparator")));
    QW_READ_OR_RETURN(s.transitionMatching, in.boolean(QStringLiteral("transitionMatching")));
    return s;
}

// Every key that `read()` asks for has to be written here, under the same name and in the same
// kind; a new field needs its line in both.
void ScriptAssistSettings::write(JsonWriter& w) const
{
    w.beginObject();
    w.member(QStringLiteral("autoGuessNextCharacterName"), autoGuessNextCharacterName);
    w.member(QStringLiteral("characterMatching"), characterMatching);
    w.member(QStringLiteral("listOrder"), rawValue(listOrder));
    w.key(QStringLiteral("lists")).beginObject();
    // Writes just the lists held here. A kind that relies on the defaults gets no key, so it still
    // follows them after the next reading.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        w.key(it.key()).beginArray();
        for (const QString& item : it.value())
            w.value(item);
        w.endArray();
    }
    w.endObject();
    w.member(QStringLiteral("matchingMode"), rawValue(matchingMode));
    w.member(QStringLiteral("sceneHeadingMatching"), sceneHeadingMatching);
    w.member(QStringLiteral("sceneIntroSeparator"), sceneIntroSeparator);
    w.member(QStringLiteral("showWindow"), showWindow);
    w.member(QStringLiteral("sortCharactersByDialogueCount"), sortCharactersByDialogueCount);
    w.member(QStringLiteral("tabKeyTransitionsToCharacterExtension"), tabKeyTransitionsToCharacterExtension);
    w.member(QStringLiteral("timeSeparator"), timeSeparator);
    w.member(QStringLiteral("transitionMatching"), transitionMatching);
    w.endObject();
}
