/*
 * Holds the autocorrect settings in memory and mirrors them to one JSON record in the defaults.
 * Construction calls `load`, which takes either the whole decoded record merged with the built-in
 * pairs, or the built-in settings when there is no usable record. After that, each change goes the
 * same way: the member is set, `save` writes the full record, then the signal goes out. What
 * `save` writes must satisfy the strict checks in `decode`, or the next start falls back to the
 * built-in settings.
 */
#include "editor/AutocorrectPreferences.h"

#include "platform/Defaults.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/TextCase.h"

#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The record as stored; every key is required.
struct Stored {
    bool replaceTextAsYouType = true;
    QList<AutocorrectReplacement> replacements;
    bool formatAssistantBeforePrinting = true;
    bool alwaysAskBeforePrinting = true;
};

// A missing key and a value of another type both give nullopt, which keeps them apart from a
// stored false.
std::optional<bool> boolMember(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.cend() || !it->is<bool>())
        return std::nullopt;
    return *it->as<bool>();
}

std::optional<QString> stringMember(const JSONObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.cend() || !it->is<QString>())
        return std::nullopt;
    return *it->as<QString>();
}

// Only the 36-character form with hyphens, in either case.
std::optional<QUuid> uuid(const QString& text)
{
    // `QUuid::fromString` also takes text in braces, which is 38 characters long; the length check
    // rules that out.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // A failed parse also returns the null id, so the all-zero text is the one input for which
    // null is a real result.
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000"_s)
        return std::nullopt;
    return id;
}

// All or nothing: one missing key, wrong type or malformed pair rejects the whole record. `load`
// then starts from the built-in settings, and the next `save` writes over the rejected record.
std::optional<Stored> decode(const QByteArray& bytes)
{
    const std::expected<JSONValue, JsonError> json = JsonReader::read(bytes);
    if (!json || !json->is<JSONObject>())
        return std::nullopt;
    const JSONObject& object = *json->as<JSONObject>();
    const std::optional<bool> replaceTextAsYouType = boolMember(object, u"replaceTextAsYouType"_s);
    const std::optional<bool> formatAssistant = boolMember(object, u"formatAssistantBeforePrinting"_s);
    const std::optional<bool> alwaysAsk = boolMember(object, u"alwaysAskBeforePrinting"_s);
    const auto list = object.constFind(u"replacements"_s);
    if (!replaceTextAsYouType || !formatAssistant || !alwaysAsk || list == object.cend() || !list->is<JSONArray>())
        return std::nullopt;
    // The values follow the declaration order of `Stored`. The last two are both bool, so swapping
    // them would still compile.
    Stored stored{*replaceTextAsYouType, {}, *formatAssistant, *alwaysAsk};
    for (const JSONValue& item : *list->as<JSONArray>()) {
        const JSONObject* pair = item.as<JSONObject>();
        if (!pair)
            return std::nullopt;
        const std::optional<QString> idText = stringMember(*pair, u"id"_s);
        const std::optional<QUuid> id = idText ? uuid(*idText) : std::nullopt;
        const std::optional<QString> replace = stringMember(*pair, u"replace"_s);
        const std::optional<QString> with = stringMember(*pair, u"with"_s);
        if (!id || !replace || !with)
            return std::nullopt;
        stored.replacements.append({*id, *replace, *with});
    }
    return stored;
}

// Blank as the settings window sees it: nothing but spaces and tabs.
bool isBlank(const QString& text)
{
    // Empty text counts as blank, since `all_of` holds for an empty range. A no-break space is in
    // the same category as a space, but a line break is not blank.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

} // namespace

AutocorrectPreferences::AutocorrectPreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    load();
}

const QList<AutocorrectReplacement>& AutocorrectPreferences::defaultReplacements()
{
    // Built on the first call and shared afterwards, so the ids stay the same between calls. Once
    // `save` has written these pairs, later runs get the stored ids, because stored pairs come
    // first in the merge.
    static const QList<AutocorrectReplacement> pairs = [] {
        static const char* const words[][2] = {
            {"teh", "the"},
            {"relly", "really"},
            {"recieve", "receive"},
            {"definately", "definitely"},
            {"seperate", "separate"},
            {"occured", "occurred"},
            {"untill", "until"},
            {"wierd", "weird"},
            {"adress", "address"},
            {"becuase", "because"},
            {"tommorow", "tomorrow"},
            {"accomodate", "accommodate"},
            {"acommodate", "accommodate"},
            {"comming", "coming"},
            {"goverment", "government"},
            {"neccessary", "necessary"},
            {"priviledge", "privilege"},
            {"suprise", "surprise"},
            {"thier", "their"},
            {"writting", "writing"},
            {"abotu", "about"},
            {"abscence", "absence"},
            {"accesories", "accessories"},
            {"accidant", "accident"},
            {"accross", "across"},
            {"acheive", "achieve"},
            {"acheived", "achieved"},
            {"acheiving", "achieving"},
            {"suprised", "surprised"},
        };
        QList<AutocorrectReplacement> list;
        for (const auto& [replace, with] : words)
            list.append({QUuid::createUuid(), QString::fromLatin1(replace), QString::fromLatin1(with)});
        return list;
    }();
    return pairs;
}

QList<AutocorrectReplacement> AutocorrectPreferences::mergedWithDefaults(const QList<AutocorrectReplacement>& stored)
{
    QList<AutocorrectReplacement> merged;
    QSet<QString> seen;
    // The order decides who wins: a stored "Teh" keeps its own `with`, and the built-in "teh" is
    // then skipped. Built-in words that the stored list lacks are added at the end.
    for (const QList<AutocorrectReplacement>* list : {&stored, &defaultReplacements()}) {
        for (const AutocorrectReplacement& pair : *list) {
            // An empty `replace` is a key like any other, so of several such pairs only the first
            // is kept.
            const QString word = TextCase::lower(pair.replace);
            if (seen.contains(word))
                continue;
            seen.insert(word);
            merged.append(pair);
        }
    }
    return merged;
}

void AutocorrectPreferences::load()
{
    m_isLoading = true;
    const std::optional<QByteArray> bytes = m_defaults.dataValue(QString::fromLatin1(storageKey));
    // No record and an unreadable one are treated alike from here on.
    const std::optional<Stored> stored = bytes ? decode(*bytes) : std::nullopt;
    if (stored) {
        // Members are assigned directly rather than through the setters, so loading writes nothing
        // back and emits no signal.
        m_replaceTextAsYouType = stored->replaceTextAsYouType;
        m_replacements = mergedWithDefaults(stored->replacements);
        m_formatAssistantBeforePrinting = stored->formatAssistantBeforePrinting;
        m_alwaysAskBeforePrinting = stored->alwaysAskBeforePrinting;
    } else {
        m_replaceTextAsYouType = true;
        m_replacements = defaultReplacements();
        m_formatAssistantBeforePrinting = true;
        m_alwaysAskBeforePrinting = true;
    }
    m_isLoading = false;
}

void AutocorrectPreferences::save()
{
    if (m_isLoading)
        return;
    JsonWriter writer(JsonFormat{JsonFormat::Layout::Compact, false, false});
    writer.beginObject();
    writer.member(u"replaceTextAsYouType"_s, m_replaceTextAsYouType);
    writer.key(u"replacements"_s).beginArray();
    for (const AutocorrectReplacement& pair : std::as_const(m_replacements)) {
        // A pair still blank on both sides stays in the list but is not written.
        if (isBlank(pair.replace) && isBlank(pair.with))
            continue;
        writer.beginObject();
        // Without braces this is the 36-character form that `uuid` accepts. With braces, `decode`
        // would reject the whole record at the next start.
        writer.member(u"id"_s, pair.id.toString(QUuid::WithoutBraces).toUpper());
        writer.member(u"replace"_s, pair.replace);
        writer.member(u"with"_s, pair.with);
        writer.endObject();
    }
    writer.endArray();
    writer.member(u"formatAssistantBeforePrinting"_s, m_formatAssistantBeforePrinting);
    writer.member(u"alwaysAskBeforePrinting"_s, m_alwaysAskBeforePrinting);
    writer.endObject();
    const std::expected<QByteArray, JsonError> bytes = writer.finish();
    // When the writer reports an error, the record stored before stays as it was.
    if (bytes)
        m_defaults.setData(QString::fromLatin1(storageKey), *bytes);
}

void AutocorrectPreferences::setReplaceTextAsYouType(bool value)
{
    // The new value is set and saved before the signal, so a slot that reads the property already
    // sees it. There is no check for an equal value: setting the same one again also saves and
    // emits.
    m_replaceTextAsYouType = value;
    save();
    Q_EMIT replaceTextAsYouTypeChanged(value);
}

void AutocorrectPreferences::setReplacements(const QList<AutocorrectReplacement>& replacements)
{
    // The list is taken as given, duplicates included; repeated words are dropped only when the
    // record is next loaded.
    m_replacements = replacements;
    save();
    Q_EMIT replacementsChanged();
}

void AutocorrectPreferences::setFormatAssistantBeforePrinting(bool value)
{
    // Same order as the other setters: set, save, then notify.
    m_formatAssistantBeforePrinting = value;
    save();
    Q_EMIT formatAssistantBeforePrintingChanged(value);
}

void AutocorrectPreferences::setAlwaysAskBeforePrinting(bool value)
{
    m_alwaysAskBeforePrinting = value;
    save();
    Q_EMIT alwaysAskBeforePrintingChanged(value);
}

QUuid AutocorrectPreferences::addReplacement()
{
    const QUuid id = QUuid::createUuid();
    // The new pair is blank on both sides, so the `save` below leaves it out of the record. It
    // lives only in memory until a list with text in it is set, and the returned id lets the
    // caller find it.
    m_replacements.append({id, QString(), QString()});
    save();
    Q_EMIT replacementsChanged();
    return id;
}

void AutocorrectPreferences::removeReplacement(const QUuid& id)
{
    // An unknown id removes nothing, yet the record is still written and the signal still sent.
    m_replacements.removeIf([&](const AutocorrectReplacement& pair) { return pair.id == id; });
    save();
    Q_EMIT replacementsChanged();
}
