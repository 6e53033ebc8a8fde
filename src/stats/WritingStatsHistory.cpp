/*
 * Turns writing histories into JSON bytes and back, and maps the metric and range enums to their
 * stored names. Encoding writes each history separately on pool threads and joins the pieces;
 * decoding cuts the top-level object into byte ranges with members(), parses those in parallel,
 * and falls back to one whole read when the cut or a key fails. The readers below decode() report
 * failure as an empty optional that passes upwards, so one bad member costs its whole history but
 * not the other histories. No state is shared between the threads: each works on its own item.
 */
#include "stats/WritingStatsHistory.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

QString rawValue(WritingStatsMetric metric)
{
    switch (metric) {
    case WritingStatsMetric::words:
        return u"words"_s;
    case WritingStatsMetric::pages:
        return u"pages"_s;
    case WritingStatsMetric::time:
        return u"time"_s;
    }
    return {};
}

QString rawValue(WritingStatsRange range)
{
    switch (range) {
    case WritingStatsRange::day:
        return u"day"_s;
    case WritingStatsRange::week:
        return u"week"_s;
    case WritingStatsRange::month:
        return u"month"_s;
    case WritingStatsRange::year:
        return u"year"_s;
    }
    return {};
}

// The inverse of rawValue(), found by comparing with its results, so the spelling lives in one
// place. A new metric has to be added to this list as well, or its name won't read back. The match
// is exact, case included.
std::optional<WritingStatsMetric> writingStatsMetric(const QString& raw)
{
    for (auto m : {WritingStatsMetric::words, WritingStatsMetric::pages, WritingStatsMetric::time})
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

std::optional<WritingStatsRange> writingStatsRange(const QString& raw)
{
    for (auto r : {WritingStatsRange::day, WritingStatsRange::week, WritingStatsRange::month, WritingStatsRange::year})
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

namespace WritingStatsHistoriesFormat {

namespace {

void writeGoals(JsonWriter& w, const WritingGoals& goals)
{
    w.beginObject();
    w.member(u"pagesPerDay"_s, goals.pagesPerDay);
    w.member(u"wordsPerDay"_s, goals.wordsPerDay);
    w.member(u"minutesPerDay"_s, goals.minutesPerDay);
    w.endObject();
}

// JSON numbers are doubles here; an integer member must be whole and within range.
std::optional<qint64> integer(const JSONValue& value)
{
    const double* number = value.as<double>();
    // 12.0 passes and 12.5 does not. The bound sits just below 2^63 (about 9.223e18), so the cast
    // that follows can't overflow.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::abs(*number) > 9.2e18)
        return std::nullopt;
    return qint64(*number);
}

std::optional<double> number(const JSONValue& value)
{
    const double* n = value.as<double>();
    return n ? std::optional<double>(*n) : std::nullopt;
}

// Outer nothing: unreadable. Inner nothing: absent or null.
std::optional<std::optional<qint64>> optionalInteger(const JSONObject& object, const QString& key)
{
    auto found = object.constFind(key);
    using Result = std::optional<std::optional<qint64>>;
    // std::in_place fills the outer optional with an empty inner one. A plain std::nullopt would
    // make the outer one empty, which callers take as unreadable.
    if (found == object.constEnd() || found->isNull())
        return Result(std::in_place, std::nullopt);
    const auto value = integer(*found);
    if (!value)
        return std::nullopt;
    return Result(std::in_place, *value);
}

// A goal that is left out is simply unset, but one of the wrong kind, such as 3.5 or a string,
// makes the goals unreadable and with them the history.
std::optional<WritingGoals> readGoals(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto pages = optionalInteger(*object, u"pagesPerDay"_s);
    const auto words = optionalInteger(*object, u"wordsPerDay"_s);
    const auto minutes = optionalInteger(*object, u"minutesPerDay"_s);
    if (!pages || !words || !minutes)
        return std::nullopt;
    return WritingGoals{*pages, *words, *minutes};
}

std::optional<WritingActivitySample> readSample(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto date = number(object->value(u"date"_s));
    const auto words = integer(object->value(u"words"_s));
    const auto pages = integer(object->value(u"pages"_s));
    const auto active = number(object->value(u"activeSeconds"_s));
    if (!date || !words || !pages || !active)
        return std::nullopt;
    return WritingActivitySample{*date, *words, *pages, *active};
}

std::optional<WritingDocumentHistory> readHistory(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    WritingDocumentHistory history;
    const auto goals = readGoals(object->value(u"goals"_s));
    const auto words = integer(object->value(u"lastWords"_s));
    const auto pages = integer(object->value(u"lastPages"_s));
    const auto samplesMember = object->constFind(u"samples"_s);
    // Points into the parsed value, so nothing is copied. A missing member and one that is not an
    // array both end as null and fail the check below.
    const JSONArray* samples = samplesMember == object->constEnd() ? nullptr : samplesMember->as<JSONArray>();
    if (!goals || !words || !pages || !samples)
        return std::nullopt;
    history.goals = *goals;
    history.lastWords = *words;
    history.lastPages = *pages;
    auto recorded = object->constFind(u"lastRecordedAt"_s);
    // Absent and null both mean never recorded; any other value has to be a number.
    if (recorded != object->constEnd() && !recorded->isNull()) {
        const auto at = number(*recorded);
        if (!at)
            return std::nullopt;
        history.lastRecordedAt = *at;
    }
    history.samples.reserve(samples->size());
    for (const JSONValue& item : *samples) {
        const auto sample = readSample(item);
        // One bad sample rejects the whole history, so a caller never gets a list with silent
        // gaps.
        if (!sample)
            return std::nullopt;
        history.samples.append(*sample);
    }
    return history;
}

} // namespace

namespace {

// The member names have to match those readHistory() looks up. An empty array stands for a failed
// write, which can't be confused with a result, since even an empty history has its braces.
QByteArray encodeHistory(const WritingDocumentHistory& history)
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Compact, false, false});
    w.beginObject();
    w.key(u"goals"_s);
    writeGoals(w, history.goals);
    w.member(u"lastWords"_s, history.lastWords);
    w.member(u"lastPages"_s, history.lastPages);
    w.member(u"lastRecordedAt"_s, history.lastRecordedAt);
    w.key(u"samples"_s);
    w.beginArray();
    for (const WritingActivitySample& sample : history.samples) {
        w.beginObject();
        w.member(u"date"_s, sample.date);
        w.member(u"words"_s, sample.words);
        w.member(u"pages"_s, sample.pages);
        w.member(u"activeSeconds"_s, sample.activeSeconds);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    auto bytes = w.finish();
    return bytes ? *bytes : QByteArray();
}

// One member of the top-level object, as bytes: its key (a JSON string) and its value.
struct Member {
    // Both views point into the text given to members(), which has to outlive them. The key still
    // has its quotes and escapes.
    QByteArrayView key;
    QByteArrayView value;
};

// The members of a top-level object, found by tracking strings and nesting only; each piece is then read
// strictly on its own. Nothing when the text is not one object whose members can be told apart: the caller
// then reads it whole, so the verdict on malformed text is the reader's.
std::optional<QList<Member>> members(QByteArrayView text)
{
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    // Expects the opening quote at i and leaves i just past the closing one. A backslash skips the
    // character after it, so the inner quote in "a\"b" doesn't end the string. False means no
    // string starts here or it never closes.
    const auto skipString = [&]() -> bool {
        if (i >= text.size() || text[i] != '"')
            return false;
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                return ++i, true;
        }
        return false;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '{')
        return std::nullopt;
    ++i;
    QList<Member> found;
    skipSpace();
    if (i < text.size() && text[i] == '}') {
        ++i;
        skipSpace();
        // An empty object is a valid split with no members, provided only white space follows it.
        return i == text.size() ? std::optional<QList<Member>>(found) : std::nullopt;
    }
    while (true) {
        skipSpace();
        const qsizetype keyStart = i;
        if (!skipString())
            return std::nullopt;
        const QByteArrayView key = text.sliced(keyStart, i - keyStart);
        skipSpace();
        if (i >= text.size() || text[i] != ':')
            return std::nullopt;
        ++i;
        skipSpace();
        const qsizetype valueStart = i;
        // Only a comma or closing bracket at depth 0 ends the value: in {"a":[1,2],"b":3} the
        // comma after 1 is at depth 1, so the value of "a" is [1,2]. Strings are skipped whole, so
        // brackets and commas inside them don't count.
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString())
                    return std::nullopt;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0)
                break;
            ++i;
        }
        // The text ended before the object was closed.
        if (i >= text.size())
            return std::nullopt;
        found.append({key, text.sliced(valueStart, i - valueStart)});
        if (text[i] == '}') {
            ++i;
            skipSpace();
            // Anything but white space after the closing brace refuses the split.
            return i == text.size() ? std::optional<QList<Member>>(found) : std::nullopt;
        }
        ++i; // ','
    }
}

} // namespace

QByteArray encode(const WritingHistories& histories)
{
    // Each history is written on its own, on the pool's threads, then joined in one object.
    QList<std::pair<QString, const WritingDocumentHistory*>> items;
    items.reserve(histories.size());
    // The items point at the histories instead of copying them. That holds because
    // blockingMapped() returns only when all the work is done, while the caller's hash is still
    // there.
    for (auto it = histories.cbegin(); it != histories.cend(); ++it)
        items.append({it.key(), &it.value()});
    // The results come back in the order of the items, so values[i] belongs to items[i] whichever
    // thread finished first.
    const QList<QByteArray> values =
        QtConcurrent::blockingMapped(items, [](const std::pair<QString, const WritingDocumentHistory*>& item) {
            return encodeHistory(*item.second);
        });
    QByteArray out = "{";
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Keys go through the JSON writer too, so quotes and control characters in an id are
        // escaped.
        const auto key =
            JsonWriter::write(JSONValue(items[i].first), JsonFormat{JsonFormat::Layout::Compact, false, false});
        // A single failure gives up the whole result: an empty array tells the caller so, where
        // leaving the history out would look like a complete store. No histories at all still give
        // "{}".
        if (!key || values[i].isEmpty())
            return {};
        if (i > 0)
            out += ',';
        out += *key;
        out += ':';
        out += values[i];
    }
    out += '}';
    return out;
}

Decoded decode(QByteArrayView bytes)
{
    Decoded decoded;
    // Large values are read history by history on the pool's threads; anything the split can't take apart
    // is read whole.
    if (const std::optional<QList<Member>> split = members(bytes)) {
        struct Read {
            std::optional<QString> key;
            std::optional<WritingDocumentHistory> history;
        };
        // The members view the caller's bytes, which stay valid because this call blocks until
        // every piece is read.
        const QList<Read> read = QtConcurrent::blockingMapped(*split, [](const Member& member) {
            Read one;
            const auto key = JsonReader::read(member.key);
            if (key && key->is<QString>())
                one.key = *key->as<QString>();
            const auto value = JsonReader::read(member.value);
            if (value)
                one.history = readHistory(*value);
            return one;
        });
        // One key that doesn't read as a string discards all the pieces, and the whole text is
        // read again below.
        if (std::all_of(read.cbegin(), read.cend(), [](const Read& r) { return r.key.has_value(); })) {
            for (const Read& one : read) {
                if (one.history)
                    decoded.histories.insert(*one.key, *one.history); // a repeated key: the last one wins
                else {
                    // The last one wins even when it is unreadable: a good "a" followed by a bad
                    // "a" leaves no "a", rather than the outdated first one.
                    decoded.histories.remove(*one.key);
                    decoded.hadUnreadable = true;
                }
            }
            return decoded;
        }
    }
    const auto value = JsonReader::read(bytes);
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    if (!object) {
        decoded.hadUnreadable = true;
        return decoded;
    }
    decoded.histories.reserve(object->size());
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        // A history that can't be read is left out and flagged, and the rest are kept.
        if (auto history = readHistory(it.value()))
            decoded.histories.insert(it.key(), std::move(*history));
        else
            decoded.hadUnreadable = true;
    }
    return decoded;
}

} // namespace WritingStatsHistoriesFormat
