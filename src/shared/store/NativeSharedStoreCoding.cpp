/*
 * Turns the store's records into canonical JSON bytes and reads them back. A writer gives empty
 * bytes when the JSON cannot be made, and a reader gives nothing when the bytes are no JSON object
 * or a required field is missing or mistyped, so callers have to check both. Record steps are the
 * exception: they are kept as lines, and reading ends at the first bad one with those before it.
 * Further helpers cut an array into raw rows that can be read one by one, put known keys in a
 * fixed order without duplicates, and parse a generation from text. No state is kept between
 * calls.
 */
#include "shared/store/NativeSharedStoreCoding.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace NativeSharedStoreCoding {
namespace {

constexpr double MaxSafe = 9'007'199'254'740'991.0; // 2^53 - 1: beyond it a double no longer counts by ones

// Nothing for bytes that do not parse and also for valid JSON whose root is not an object, such as
// an array.
std::optional<JSONObject> objectOf(QByteArrayView bytes)
{
    auto read = JsonReader::read(bytes);
    if (!read)
        return std::nullopt;
    if (auto* object = read->as<JSONObject>())
        return std::move(*object);
    return std::nullopt;
}

// A whole number that fits 64 bits; the reader keeps numbers as doubles, so 2^63 itself does not fit.
std::optional<qint64> whole(const JSONValue& value)
{
    const auto* number = value.as<double>();
    // Infinities and NaN go first, then fractions: 3.0 gives 3, while 3.5 gives nothing.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return std::nullopt;
    // The range check has to come before the cast, since casting a double outside the range of
    // qint64 is undefined. The lower bound, -2^63, is itself a valid value, hence the uneven
    // comparisons.
    if (*number < -9'223'372'036'854'775'808.0 || *number >= 9'223'372'036'854'775'808.0)
        return std::nullopt;
    return qint64(*number);
}

// Stricter than whole(): 2^53 - 1 passes, 2^53 does not, and the same holds below zero. Past that
// limit neighbouring whole numbers share one double, so the value read might not be the one
// written.
std::optional<qint64> safeWhole(const JSONValue& value)
{
    const auto number = whole(value);
    if (!number || std::abs(double(*number)) > MaxSafe)
        return std::nullopt;
    return number;
}

// Gives null both for a missing key and for a value of another type. The pointer leads into the
// object, so it is good only while the object lives unchanged.
template<typename T> const T* field(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : found->as<T>();
}

std::optional<qint64> wholeField(const JSONObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? std::nullopt : whole(*found);
}

// A key that may be missing; when present it must hold its type. Nothing at all means the record fails.
template<typename T, typename Read>
bool optionalField(const JSONObject& object, const QString& key, bool nullIsAbsent, std::optional<T>& out, Read read)
{
    const auto found = object.constFind(key);
    // With nullIsAbsent off, an explicit null goes on to the read function, which finds no value
    // of its type in it and so fails the record. A missing key passes either way and leaves out as
    // it was.
    if (found == object.cend() || (nullIsAbsent && found->isNull()))
        return true;
    out = read(*found);
    return out.has_value();
}

std::optional<QString> text(const JSONValue& value)
{
    const auto* found = value.as<QString>();
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<bool> flag(const JSONValue& value)
{
    const auto* found = value.as<bool>();
    return found ? std::optional(*found) : std::nullopt;
}

QByteArray finished(JsonWriter& writer)
{
    // Even a JSON object without members takes two bytes, so empty bytes cannot be mistaken for a
    // record and can stand for failure.
    return writer.finish().value_or(QByteArray());
}

QString stateText(NativeKnownKey::State state)
{
    return state == NativeKnownKey::State::trusted ? u"trusted"_qs : u"candidate"_qs;
}

// The inverse of stateText(). Other text gives nothing instead of a default, which makes
// readKnownKey() refuse the row; a new state therefore has to be added to both functions.
std::optional<NativeKnownKey::State> stateOf(const JSONValue& value)
{
    const auto* found = value.as<QString>();
    if (found && *found == u"trusted")
        return NativeKnownKey::State::trusted;
    if (found && *found == u"candidate")
        return NativeKnownKey::State::candidate;
    return std::nullopt;
}

QString sourceText(NativeKnownKey::Source source)
{
    switch (source) {
    case NativeKnownKey::Source::list:
        return u"list"_qs;
    case NativeKnownKey::Source::invite:
        return u"invite"_qs;
    case NativeKnownKey::Source::writer:
        break;
    }
    // The writer case leaves the switch to end here, so the function returns a value on every
    // path.
    return u"writer"_qs;
}

std::optional<NativeKnownKey::Source> sourceOf(const JSONValue& value)
{
    const auto* found = value.as<QString>();
    if (!found)
        return std::nullopt;
    if (*found == u"list")
        return NativeKnownKey::Source::list;
    if (*found == u"invite")
        return NativeKnownKey::Source::invite;
    if (*found == u"writer")
        return NativeKnownKey::Source::writer;
    return std::nullopt;
}

// These four are all the whitespace JSON allows between tokens.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a copy, so the result does not depend on the bytes behind the view. Input that is all
// blanks moves from up to to and gives an empty array.
QByteArray trimmed(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isBlank(bytes[from]))
        ++from;
    while (to > from && isBlank(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from).toByteArray();
}

} // namespace

QByteArray write(const NativeSharedLocalRecord& record)
{
    // The members are added in ascending key order, here and in the other writers below. Put a new
    // one in its sorted place, or the bytes leave that order.
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    if (record.attribution)
        w.member(u"attribution"_qs, JSONValue(record.attribution->toJson()));
    w.member(u"documentId"_qs, record.documentId);
    w.member(u"generation"_qs, record.generation);
    w.member(u"lastSeq"_qs, record.lastSeq);
    w.key(u"refusedSeqs"_qs).beginArray();
    for (const qint64 seq : record.refusedSeqs)
        w.value(seq);
    w.endArray();
    w.member(u"revisionSeen"_qs, record.revisionSeen);
    w.member(u"savedAt"_qs, record.savedAt);
    // Left out when empty; readRecord() then leaves the field at its default.
    if (!record.shownCt.isEmpty())
        w.member(u"shownCt"_qs, record.shownCt);
    w.member(u"snapshotCt"_qs, record.snapshotCt);
    w.endObject();
    return finished(w);
}

std::optional<NativeSharedLocalRecord> readRecord(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* documentId = field<QString>(*object, u"documentId"_qs);
    const auto* snapshotCt = field<QString>(*object, u"snapshotCt"_qs);
    const auto generation = wholeField(*object, u"generation"_qs);
    const auto lastSeq = wholeField(*object, u"lastSeq"_qs);
    const auto savedAt = wholeField(*object, u"savedAt"_qs);
    // These five fields are required, and one of them missing or mistyped fails the whole record.
    // The fields read after this point are lenient and cannot fail it.
    if (!documentId || !snapshotCt || !generation || !lastSeq || !savedAt)
        return std::nullopt;

    NativeSharedLocalRecord record;
    record.documentId = *documentId;
    record.generation = *generation;
    record.lastSeq = *lastSeq;
    record.snapshotCt = *snapshotCt;
    record.savedAt = *savedAt;
    // A value that is missing, mistyped or beyond the exact range of a double becomes -1, so the
    // rest of the record can still be used.
    record.revisionSeen = safeWhole(object->value(u"revisionSeen"_qs)).value_or(-1);
    if (const auto* refused = field<JSONArray>(*object, u"refusedSeqs"_qs)) {
        // Bad items are skipped one by one: [4, "x", 5.5, 7] is read as 4 and 7.
        for (const JSONValue& seq : *refused)
            if (const auto number = safeWhole(seq))
                record.refusedSeqs.append(*number);
    }
    // An explicit null counts the same as a missing key, and the record keeps no attribution.
    if (const auto found = object->constFind(u"attribution"_qs); found != object->cend() && !found->isNull())
        record.attribution = NativeAttributionRecord::fromJson(*found);
    if (const auto* shown = field<QString>(*object, u"shownCt"_qs))
        record.shownCt = *shown;
    return record;
}

QByteArray write(const NativeSharedRecordStep& step)
{
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    if (step.attribution)
        w.member(u"attribution"_qs, JSONValue(step.attribution->toJson()));
    w.member(u"changesCt"_qs, step.changesCt);
    w.member(u"documentId"_qs, step.documentId);
    w.member(u"generation"_qs, step.generation);
    w.member(u"lastSeq"_qs, step.lastSeq);
    w.member(u"recordHash"_qs, step.recordHash);
    w.key(u"refusedSeqs"_qs).beginArray();
    for (const qint64 seq : step.refusedSeqs)
        w.value(seq);
    w.endArray();
    w.member(u"revisionSeen"_qs, step.revisionSeen);
    w.member(u"savedAt"_qs, step.savedAt);
    w.endObject();
    QByteArray line = finished(w);
    // A failed write stays empty and gets no newline. A lone newline would be a blank line, which
    // readSteps() cannot read and where it would stop, hiding every step appended after it.
    if (!line.isEmpty())
        line.append('\n');
    return line;
}

namespace {

// Reads one line without its newline. The record's hash and its changes are required here, beside
// the document, generation, sequence and time.
std::optional<NativeSharedRecordStep> readStep(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* documentId = field<QString>(*object, u"documentId"_qs);
    const auto* recordHash = field<QString>(*object, u"recordHash"_qs);
    const auto* changesCt = field<QString>(*object, u"changesCt"_qs);
    const auto generation = wholeField(*object, u"generation"_qs);
    const auto lastSeq = wholeField(*object, u"lastSeq"_qs);
    const auto savedAt = wholeField(*object, u"savedAt"_qs);
    if (!documentId || !recordHash || !changesCt || !generation || !lastSeq || !savedAt)
        return std::nullopt;
    NativeSharedRecordStep step;
    step.documentId = *documentId;
    step.recordHash = *recordHash;
    step.changesCt = *changesCt;
    step.generation = *generation;
    step.lastSeq = *lastSeq;
    step.savedAt = *savedAt;
    // As leniently as the record's own.
    step.revisionSeen = safeWhole(object->value(u"revisionSeen"_qs)).value_or(-1);
    if (const auto* refused = field<JSONArray>(*object, u"refusedSeqs"_qs)) {
        for (const JSONValue& seq : *refused)
            if (const auto number = safeWhole(seq))
                step.refusedSeqs.append(*number);
    }
    if (const auto found = object->constFind(u"attribution"_qs); found != object->cend() && !found->isNull())
        step.attribution = NativeAttributionRecord::fromJson(*found);
    return step;
}

} // namespace

// Gives the unbroken run of readable steps from the start. If the second of three lines is
// damaged, the result holds the first step alone: the third is not read, so a caller never gets
// steps with a gap between them.
QList<NativeSharedRecordStep> readSteps(QByteArrayView bytes)
{
    QList<NativeSharedRecordStep> steps;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        // A last line without its newline was cut short as it was written.
        if (end < 0)
            break;
        auto step = readStep(bytes.sliced(from, end - from));
        if (!step)
            break;
        steps.append(std::move(*step));
        // Moves past the newline. When that was the last byte, from equals the size and the loop
        // ends.
        from = end + 1;
    }
    return steps;
}

QByteArray write(const NativeSharedOutboxEntry& entry)
{
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    w.member(u"attempted"_qs, entry.attempted);
    w.member(u"batchId"_qs, entry.batchId);
    w.member(u"ct"_qs, entry.ct);
    w.member(u"documentId"_qs, entry.documentId);
    w.member(u"generation"_qs, entry.generation);
    w.member(u"queuedAt"_qs, entry.queuedAt);
    // Written only when true; readEntry() takes a missing key or a null as false.
    if (entry.unopenable)
        w.member(u"unopenable"_qs, true);
    w.endObject();
    return finished(w);
}

std::optional<NativeSharedOutboxEntry> readEntry(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* documentId = field<QString>(*object, u"documentId"_qs);
    const auto* batchId = field<QString>(*object, u"batchId"_qs);
    const auto* ct = field<QString>(*object, u"ct"_qs);
    const auto* attempted = field<bool>(*object, u"attempted"_qs);
    const auto generation = wholeField(*object, u"generation"_qs);
    const auto queuedAt = wholeField(*object, u"queuedAt"_qs);
    std::optional<bool> unopenable;
    // A flag that is present but not a boolean, such as "yes", fails the entry instead of counting
    // as false.
    if (!documentId || !batchId || !ct || !attempted || !generation || !queuedAt
        || !optionalField(*object, u"unopenable"_qs, true, unopenable, flag))
        return std::nullopt;
    // The values are matched to the struct's members by position. Several neighbours share a type,
    // so a changed member order would still compile and swap them silently.
    return NativeSharedOutboxEntry{
        *documentId, *batchId, *generation, *ct, *queuedAt, *attempted, unopenable.value_or(false)};
}

QByteArray write(const NativeSharedSealedKey& key)
{
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    w.member(u"documentId"_qs, key.documentId);
    w.member(u"generation"_qs, key.generation);
    w.key(u"wrappedBy"_qs);
    // Both wrapping fields are written even without a value, as null, so the key set stays the
    // same. The reader accepts null and a missing key alike.
    key.wrappedBy ? w.value(*key.wrappedBy) : w.value(nullptr);
    w.key(u"wrappedByKeyId"_qs);
    key.wrappedByKeyId ? w.value(*key.wrappedByKeyId) : w.value(nullptr);
    w.member(u"wrappedKey"_qs, key.wrappedKey);
    w.endObject();
    return finished(w);
}

std::optional<NativeSharedSealedKey> readKey(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* documentId = field<QString>(*object, u"documentId"_qs);
    const auto* wrappedKey = field<QString>(*object, u"wrappedKey"_qs);
    const auto generation = wholeField(*object, u"generation"_qs);
    NativeSharedSealedKey key;
    // optionalField() fills the key directly while the checks run; if a later check fails, the
    // half-filled key is discarded.
    if (!documentId || !wrappedKey || !generation || !optionalField(*object, u"wrappedBy"_qs, true, key.wrappedBy, text)
        || !optionalField(*object, u"wrappedByKeyId"_qs, true, key.wrappedByKeyId, text))
        return std::nullopt;
    key.documentId = *documentId;
    key.generation = *generation;
    key.wrappedKey = *wrappedKey;
    return key;
}

QByteArray write(const NativeSharedIdentityRecord& record)
{
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    w.member(u"keyId"_qs, record.keyId);
    w.member(u"publicKey"_qs, record.publicKey);
    w.member(u"sealedPrivateKey"_qs, record.sealedPrivateKey);
    w.member(u"userId"_qs, record.userId);
    w.member(u"version"_qs, record.version);
    w.endObject();
    return finished(w);
}

std::optional<NativeSharedIdentityRecord> readIdentity(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* userId = field<QString>(*object, u"userId"_qs);
    const auto* publicKey = field<QString>(*object, u"publicKey"_qs);
    const auto* keyId = field<QString>(*object, u"keyId"_qs);
    const auto* sealed = field<QString>(*object, u"sealedPrivateKey"_qs);
    const auto version = wholeField(*object, u"version"_qs);
    if (!userId || !publicKey || !keyId || !sealed || !version)
        return std::nullopt;
    // Filled by position as well, with four strings in a row. The struct's order is not the sorted
    // order of the JSON above, so neither can be copied from the other.
    return NativeSharedIdentityRecord{*userId, *publicKey, *keyId, *sealed, *version};
}

QByteArray write(const NativeKnownKey& key)
{
    JsonWriter w(JsonFormat::canonical());
    w.beginObject();
    w.member(u"confirmed"_qs, key.confirmed);
    w.member(u"firstSeenAt"_qs, key.firstSeenAt);
    w.member(u"keyId"_qs, key.keyId);
    w.member(u"noticeDismissed"_qs, key.noticeDismissed);
    w.member(u"publicKey"_qs, key.publicKey);
    w.member(u"rank"_qs, key.rank);
    w.member(u"replacedAt"_qs, key.replacedAt);
    w.member(u"seenIn"_qs, key.seenIn);
    if (key.source)
        w.member(u"source"_qs, sourceText(*key.source));
    w.member(u"state"_qs, stateText(key.state));
    w.member(u"userId"_qs, key.userId);
    w.member(u"version"_qs, key.version);
    w.endObject();
    return finished(w);
}

std::optional<NativeKnownKey> readKnownKey(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    const auto* userId = field<QString>(*object, u"userId"_qs);
    const auto* keyId = field<QString>(*object, u"keyId"_qs);
    const auto* publicKey = field<QString>(*object, u"publicKey"_qs);
    const auto* confirmed = field<bool>(*object, u"confirmed"_qs);
    const auto version = wholeField(*object, u"version"_qs);
    const auto firstSeenAt = wholeField(*object, u"firstSeenAt"_qs);
    const auto state = stateOf(object->value(u"state"_qs));
    // An unknown state text counts as a missing one and fails the row.
    if (!userId || !keyId || !publicKey || !confirmed || !version || !firstSeenAt || !state)
        return std::nullopt;
    NativeKnownKey key;
    key.userId = *userId;
    key.keyId = *keyId;
    key.publicKey = *publicKey;
    key.version = *version;
    key.firstSeenAt = *firstSeenAt;
    key.state = *state;
    key.confirmed = *confirmed;
    // These five may be missing, but a null or a value of the wrong type fails the whole key,
    // unlike the optional fields of a sealed key, where null is accepted.
    if (!optionalField(*object, u"rank"_qs, false, key.rank, whole)
        || !optionalField(*object, u"source"_qs, false, key.source, sourceOf)
        || !optionalField(*object, u"replacedAt"_qs, false, key.replacedAt, whole)
        || !optionalField(*object, u"seenIn"_qs, false, key.seenIn, text)
        || !optionalField(*object, u"noticeDismissed"_qs, false, key.noticeDismissed, flag))
        return std::nullopt;
    return key;
}

QByteArray write(const QMap<QString, QString>& seals)
{
    JSONObject object;
    for (auto it = seals.cbegin(); it != seals.cend(); ++it)
        object.insert(it.key(), it.value());
    return JsonWriter::write(object, JsonFormat::canonical()).value_or(QByteArray());
}

std::optional<QMap<QString, QString>> readSeals(QByteArrayView bytes)
{
    const auto object = objectOf(bytes);
    if (!object)
        return std::nullopt;
    QMap<QString, QString> seals;
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        const auto* user = it->as<QString>();
        // One value that is not text fails the whole map, so a caller never works with part of the
        // seals.
        if (!user)
            return std::nullopt;
        seals.insert(it.key(), *user);
    }
    return seals;
}

// Cuts the outermost array into the raw text of its items without parsing them, so one damaged
// item need not cost the others. In [{"a":1},{"b":[2,3]}] the comma at index 8 is at depth 1 and
// ends the first row; the one between 2 and 3 is at depth 3 and is passed over, which leaves two
// rows.
QList<QByteArray> rows(QByteArrayView bytes)
{
    QList<QByteArray> found;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = -1;
    // Closes the row that began at start. Blank rows are dropped, so [] gives none and [1,,2]
    // gives two.
    auto end = [&](qsizetype at) {
        if (start >= 0)
            if (QByteArray row = trimmed(bytes.sliced(start, at - start)); !row.isEmpty())
                found.append(std::move(row));
        start = -1;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth == 1)
                start = i + 1;
            break;
        case ',':
            if (depth == 1) {
                end(i);
                start = i + 1;
            }
            break;
        case ']':
        case '}':
            // Checked before the depth drops, so it is the outermost closing bracket that ends the
            // last row. Text cut off before that bracket loses its unfinished last row: [1,2 gives
            // just 1.
            if (depth == 1)
                end(i);
            --depth;
            break;
        default:
            break;
        }
    }
    return found;
}

QList<NativeKnownKey> tidied(const QList<NativeKnownKey>& keys)
{
    QHash<QString, qsizetype> slot;
    QList<NativeKnownKey> kept;
    for (const NativeKnownKey& key : keys) {
        // The separator keeps different pairs apart: without it, user "ab" with key "c" and user
        // "a" with key "bc" would share one index.
        const QString index = key.userId + QChar(u'\0') + key.keyId;
        if (const auto found = slot.constFind(index); found != slot.cend()) {
            // For a repeated pair the later entry wins, replacing the earlier one in its slot. The
            // slots are positions in kept, so sorting has to wait until the loop is done.
            kept[*found] = key;
        } else {
            slot.insert(index, kept.size());
            kept.append(key);
        }
    }
    // UTF-8 bytes order as Unicode scalar values do.
    std::sort(kept.begin(), kept.end(), [](const NativeKnownKey& a, const NativeKnownKey& b) {
        // Plain QString order compares UTF-16 units and differs here: it puts U+1F600, stored as
        // surrogates from D83D, before U+FF01, while the bytes put it after. No two entries share
        // both ids, so the order has no ties.
        if (a.userId != b.userId)
            return a.userId.toUtf8() < b.userId.toUtf8();
        return a.keyId.toUtf8() < b.keyId.toUtf8();
    });
    return kept;
}

// Reads an optional sign and ASCII digits, nothing else, not even blanks. Several spellings give
// one number: 7, +7 and 007 all yield 7, so the text cannot be rebuilt from the result.
std::optional<qint64> generationOf(QStringView stem)
{
    qsizetype at = 0;
    bool negative = false;
    if (!stem.isEmpty() && (stem[0] == u'+' || stem[0] == u'-')) {
        negative = stem[0] == u'-';
        at = 1;
    }
    // Covers the empty text and a sign with no digits after it.
    if (at == stem.size())
        return std::nullopt;
    // Gathered as a negative number, which reaches one further than a positive one.
    qint64 value = 0;
    for (; at < stem.size(); ++at) {
        const char16_t c = stem[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tests for overflow before the multiplication, as signed overflow is undefined. After the
        // digits 922337203685477580, a next digit of 8 still fits and reaches the minimum exactly;
        // a 9 makes the bound -922337203685477579, which the value is below, so it is refused.
        if (value < (std::numeric_limits<qint64>::min() + (c - u'0')) / 10)
            return std::nullopt;
        value = value * 10 - (c - u'0');
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 is refused, though the
        // same digits with a minus sign are accepted.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace NativeSharedStoreCoding
