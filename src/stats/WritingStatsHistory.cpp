#include "stats/WritingStatsHistory.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cmath>

using namespace Qt::StringLiterals;

QString rawValue(WritingStatsMetric metric)
{
    switch (metric) {
    case WritingStatsMetric::words: return u"words"_s;
    case WritingStatsMetric::pages: return u"pages"_s;
    case WritingStatsMetric::time: return u"time"_s;
    }
    return {};
}

QString rawValue(WritingStatsRange range)
{
    switch (range) {
    case WritingStatsRange::day: return u"day"_s;
    case WritingStatsRange::week: return u"week"_s;
    case WritingStatsRange::month: return u"month"_s;
    case WritingStatsRange::year: return u"year"_s;
    }
    return {};
}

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
    if (found == object.constEnd() || found->isNull())
        return Result(std::in_place, std::nullopt);
    const auto value = integer(*found);
    if (!value)
        return std::nullopt;
    return Result(std::in_place, *value);
}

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
    const JSONArray* samples = samplesMember == object->constEnd() ? nullptr : samplesMember->as<JSONArray>();
    if (!goals || !words || !pages || !samples)
        return std::nullopt;
    history.goals = *goals;
    history.lastWords = *words;
    history.lastPages = *pages;
    auto recorded = object->constFind(u"lastRecordedAt"_s);
    if (recorded != object->constEnd() && !recorded->isNull()) {
        const auto at = number(*recorded);
        if (!at)
            return std::nullopt;
        history.lastRecordedAt = *at;
    }
    history.samples.reserve(samples->size());
    for (const JSONValue& item : *samples) {
        const auto sample = readSample(item);
        if (!sample)
            return std::nullopt;
        history.samples.append(*sample);
    }
    return history;
}

} // namespace

QByteArray encode(const WritingHistories& histories)
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Compact, false, false});
    w.beginObject();
    for (auto it = histories.cbegin(); it != histories.cend(); ++it) {
        const WritingDocumentHistory& history = it.value();
        w.key(it.key());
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
    }
    w.endObject();
    auto bytes = w.finish();
    return bytes ? *bytes : QByteArray();
}

Decoded decode(QByteArrayView bytes)
{
    Decoded decoded;
    const auto value = JsonReader::read(bytes);
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    if (!object) {
        decoded.hadUnreadable = true;
        return decoded;
    }
    decoded.histories.reserve(object->size());
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        if (auto history = readHistory(it.value()))
            decoded.histories.insert(it.key(), std::move(*history));
        else
            decoded.hadUnreadable = true;
    }
    return decoded;
}

} // namespace WritingStatsHistoriesFormat
