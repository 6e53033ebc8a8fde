/*
 * Builds the two plaintexts of a script, its full content and a short meta summary, and passes
 * both to the envelope code to be sealed. Sealing makes the content bytes first, then the meta
 * bytes, and stops at the first failure, so nothing is encrypted unless both could be written. The
 * meta is read leniently: a missing or mistyped member turns into a default instead of an error.
 * No state is kept between calls.
 */
#include "service/encryption/NativeDocumentSealing.h"

#include "platform/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Whole numbers beyond the 64-bit range can't come from the application's own statistics; they are held
// at the ends of the range rather than overflow.
double clampedWhole(double value)
{
    // The lower end is a power of two, so the conversion to double is exact.
    constexpr double lowest = double(std::numeric_limits<qint64>::min());
    // The largest qint64 would round up to 2^63 as a double, which no longer fits the type; this
    // value is 1024 below it.
    constexpr double highest = 9'223'372'036'854'774'784.0; // the largest double below 2^63
    return std::clamp(value, lowest, highest);
}

// Rounded half away from zero; `fallback` for a missing, non-numeric or non-finite count.
double count(const JSONObject* stats, const QString& key, double fallback)
{
    if (!stats)
        return fallback;
    const auto found = stats->constFind(key);
    const double* number = found == stats->cend() ? nullptr : found->as<double>();
    // Non-finite numbers have to be gone before the clamp, which would let a NaN through.
    if (!number || !std::isfinite(*number))
        return fallback;
    return clampedWhole(std::round(*number));
}

const JSONObject* member(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : found->as<JSONObject>();
}

JSONArray lineage(const JSONObject& document)
{
    const auto found = document.constFind(u"lineage"_s);
    const JSONArray* entries = found == document.cend() ? nullptr : found->as<JSONArray>();
    if (!entries)
        return {};
    JSONArray kept;
    for (const JSONValue& element : *entries) {
        const JSONObject* entry = element.as<JSONObject>();
        // One element of another kind makes the whole lineage unreadable.
        if (!entry)
            return {};
        const auto tag = entry->constFind(u"tag"_s);
        const auto revision = entry->constFind(u"revision"_s);
        // An object with a missing or mistyped member is skipped alone, while its neighbours are
        // kept.
        if (tag == entry->cend() || !tag->is<QString>() || revision == entry->cend() || !revision->is<double>())
            continue;
        // A fractional revision is cut, not rounded: 3.9 becomes 3, where count() would give 4.
        // Other members of the entry are left out.
        kept.append(JSONObject{{u"revision"_s, clampedWhole(std::trunc(*revision->as<double>()))},
                               {u"tag"_s, *tag->as<QString>()}});
    }
    return kept;
}

} // namespace

namespace NativeDocumentSealing {

JSONObject meta(const JSONObject& document)
{
    const JSONObject* metaObject = member(document, u"meta"_s);
    QString title;
    if (metaObject) {
        const auto found = metaObject->constFind(u"title"_s);
        if (found != metaObject->cend() && found->is<QString>())
            title = *found->as<QString>();
    }
    const JSONObject* stats = member(document, u"stats"_s);
    // Zero pages, as a count of nothing, reads as one page.
    double pages = count(stats, u"pages"_s, 1);
    double words = count(stats, u"words"_s, 0);

    // The lower bounds also catch negative counts: pages of -2 give 1, and 0.4 rounds to 0 and
    // then gives 1.
    JSONObject result{{u"title"_s, title}, {u"pages"_s, std::max(pages, 1.0)}, {u"words"_s, std::max(words, 0.0)}};
    JSONArray entries = lineage(document);
    if (!entries.isEmpty())
        result.insert(u"lineage"_s, std::move(entries));
    return result;
}

std::expected<QByteArray, JsonError> contentJSON(const JSONObject& document, const QString& documentId)
{
    JSONObject content = document;
    // Replaces an id the script already carries, in the copy, so the caller's object keeps its
    // own.
    content.insert(u"id"_s, documentId);
    return JsonWriter::write(content, JsonFormat::canonical());
}

std::expected<QByteArray, JsonError> metaJSON(const JSONObject& document)
{
    return JsonWriter::write(meta(document), JsonFormat::canonical());
}

std::expected<NativeSealedDocument, NativeAnyError> seal(const JSONObject& document, const QString& documentId,
                                                         qint64 revision, const E2EEAccountKey& account,
                                                         const QString& userId)
{
    auto content = contentJSON(document, documentId);
    if (!content)
        return std::unexpected(NativeAnyError(content.error()));
    auto metaBytes = metaJSON(document);
    if (!metaBytes)
        return std::unexpected(NativeAnyError(metaBytes.error()));
    auto sealed = NativeSealedDocument::seal(*content, *metaBytes, documentId, revision, account, userId);
    if (!sealed)
        return std::unexpected(NativeAnyError(sealed.error()));
    return *sealed;
}

} // namespace NativeDocumentSealing
