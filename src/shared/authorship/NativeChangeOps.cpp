/*
 * Reads Automerge change chunks from raw bytes without applying them. chunks() splits the input,
 * body() unwraps and inflates one chunk, header() consumes the leading fields, and decode()
 * expands the columns that follow into touched objects and deletions. The readers share a cursor
 * `at` that moves forward as they go, even on some failures, so a caller stops at the first none.
 * Lengths and counts from the input are compared with the bytes left before they are used.
 */
#include "shared/authorship/NativeChangeOps.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/model/SharedAutomergeChunks.h"

#include <algorithm>
#include <limits>

namespace NativeChangeOps {

namespace {

constexpr quint8 magic[4] = {0x85, 0x6F, 0x4A, 0x83};
// The cap on entries per column in decode, however large the change is.
constexpr qsizetype entryCeiling = 1'048'576;
// This bit in a column's kind says its data is compressed. decode clears it before storing, so
// 0x4A is kept under 0x42.
constexpr quint64 deflateFlag = 0x08;

} // namespace

// Sign-extended from bit 6 of its last byte.
std::optional<qint64> sleb(QByteArrayView bytes, qsizetype& at)
{
    quint64 value = 0;
    int shift = 0;
    // Ten bytes carry 70 bits, enough for any 64-bit value; a longer number is refused.
    for (int i = 0; i < 10; ++i) {
        if (at >= bytes.size())
            return std::nullopt;
        const quint8 byte = quint8(bytes[at++]);
        if (shift < 64)
            value |= quint64(byte & 0x7F) << shift;
        shift += 7;
        if (!(byte & 0x80)) {
            // The single byte 0x7F has bit 6 set, so the bits above are filled and it gives -1,
            // while 0x3F gives 63. After the tenth byte no upper bits are left to fill, and a
            // shift of 64 or more would be undefined.
            if (shift < 64 && (byte & 0x40))
                value |= ~quint64(0) << shift;
            return qint64(value);
        }
    }
    return std::nullopt;
}

namespace {

// A length-prefixed actor id at `at`, which moves past it.
std::optional<QString> actorAt(QByteArrayView bytes, qsizetype& at)
{
    const auto length = NativeAttribution::uleb(bytes, at);
    // The length is compared as unsigned before it is narrowed to qsizetype, so a huge one cannot
    // turn negative.
    if (!length || *length == 0 || *length > quint64(bytes.size() - at))
        return std::nullopt;
    const QString text = NativeAttribution::hex(bytes.sliced(at, qsizetype(*length)));
    at += qsizetype(*length);
    return text;
}

} // namespace

std::optional<QList<Chunk>> chunks(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QList<Chunk> found;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Nine fixed bytes and at least one length byte are needed. The size test comes first
        // because the magic comparison and the type at offset 8 read without further checks.
        if (bytes.size() - at < 10 || !std::equal(magic, magic + 4, reinterpret_cast<const quint8*>(bytes.data() + at)))
            return std::nullopt;
        const qsizetype start = at;
        Chunk chunk;
        chunk.type = quint8(bytes[at + 8]);
        at += 9;
        const auto length = NativeAttribution::uleb(bytes, at);
        if (!length || *length > quint64(bytes.size() - at))
            return std::nullopt;
        // With a one-byte length of 5, a chunk at 0 has its body at [10, 15) and its whole at [0,
        // 15). The type is not judged here; body() and touchedObjects do that.
        chunk.body = {at, at + qsizetype(*length)};
        chunk.whole = {start, chunk.body.end};
        at = chunk.body.end;
        found.append(chunk);
    }
    return found;
}

std::optional<QByteArray> body(QByteArrayView chunk)
{
    const auto list = chunks(chunk);
    if (!list || list->size() != 1)
        return std::nullopt;
    const Chunk& only = list->first();
    const QByteArrayView stored = chunk.sliced(only.body.begin, only.body.end - only.body.begin);
    if (only.type == 1)
        return stored.toByteArray();
    if (only.type == 2)
        return SharedAutomerge::inflate(stored);
    // A document chunk, type 0, ends here too: it holds no single change to decode.
    return std::nullopt;
}

namespace {

// Dependencies and actor; `at` ends after the actor.
std::optional<QString> depsAndActor(QByteArrayView bytes, qsizetype& at)
{
    const auto deps = NativeAttribution::uleb(bytes, at);
    if (!deps)
        return std::nullopt;
    const qsizetype left = bytes.size() - at;
    // Each dependency is a 32-byte hash. Dividing the bytes left, not multiplying the count,
    // avoids overflow: 70 bytes allow at most 2.
    if (left < 32 ? *deps != 0 : *deps > quint64(left / 32))
        return std::nullopt;
    at += qsizetype(*deps) * 32;
    return actorAt(bytes, at);
}

} // namespace

std::optional<QString> headerActor(QByteArrayView body)
{
    qsizetype at = 0;
    return depsAndActor(body, at);
}

// The fields have no offsets, so even the unused ones must be read in order to find the next. On
// failure the body is left uncut.
std::optional<Header> header(QByteArray& body)
{
    const QByteArrayView bytes(body);
    qsizetype at = 0;
    Header found;
    const auto actor = depsAndActor(bytes, at);
    if (!actor)
        return std::nullopt;
    found.actor = *actor;
    if (!NativeAttribution::uleb(bytes, at)) // sequence number
        return std::nullopt;
    const auto startOp = NativeAttribution::uleb(bytes, at);
    if (!startOp || !sleb(bytes, at)) // start operation, time
        return std::nullopt;
    found.startOp = *startOp;
    const auto message = NativeAttribution::uleb(bytes, at);
    if (!message || *message > quint64(bytes.size() - at))
        return std::nullopt;
    at += qsizetype(*message);
    const auto others = NativeAttribution::uleb(bytes, at);
    if (!others)
        return std::nullopt;
    const qsizetype left = bytes.size() - at;
    // An actor takes at least one byte, so an impossible count is refused before the loop starts.
    if (left == 0 ? *others != 0 : *others > quint64(left))
        return std::nullopt;
    for (quint64 i = 0; i < *others; ++i) {
        const auto other = actorAt(bytes, at);
        if (!other)
            return std::nullopt;
        found.others.append(*other);
    }
    // Cut last, since `bytes` is a view into this buffer and must not be read afterwards.
    body.remove(0, at);
    return found;
}

namespace {

// Runs of one repeated value, of nulls, or of literal values. `read` reads a value's bytes; `take`
// makes an entry of it, each time it stands in the column (a delta steps again at each repeat).
template<typename Read, typename Take>
std::optional<QList<std::optional<quint64>>> runs(QByteArrayView column, qsizetype limit, Read read, Take take)
{
    // The signed header picks the kind of run. In a run-length column 03 05 7E 01 02 reads as 3
    // times 5, then 7E is -2, so two literals follow: 5, 5, 5, 1, 2.
    QList<std::optional<quint64>> out;
    qsizetype at = 0;
    const auto append = [&](const auto& raw) {
        const std::optional<quint64> entry = take(raw);
        if (entry)
            out.append(*entry);
        return entry.has_value();
    };
    while (at < column.size()) {
        const auto run = sleb(column, at);
        if (!run)
            return std::nullopt;
        // Checked before a run is expanded, so a few bytes that claim a billion entries are
        // refused without allocating them.
        const qsizetype room = limit - out.size();
        if (*run > 0) {
            if (at >= column.size() || *run > room)
                return std::nullopt;
            const auto raw = read(column, at);
            if (!raw)
                return std::nullopt;
            // The value is read once but taken at each repeat, which lets deltas() add its step
            // every time.
            for (qint64 i = 0; i < *run; ++i) {
                if (!append(*raw))
                    return std::nullopt;
            }
        } else if (*run == 0) {
            if (at >= column.size())
                return std::nullopt;
            const auto count = NativeAttribution::uleb(column, at);
            if (!count || *count > quint64(room))
                return std::nullopt;
            // Nulls bypass `take`, so a delta column's sum carries on unchanged after them.
            out.insert(out.size(), qsizetype(*count), std::nullopt);
        } else {
            // The most negative header has no positive counterpart.
            if (*run == std::numeric_limits<qint64>::min())
                return std::nullopt;
            const qint64 literal = -*run;
            // Every literal needs at least one byte, which bounds the loop by the input.
            if (literal > column.size() - at || literal > room)
                return std::nullopt;
            for (qint64 i = 0; i < literal; ++i) {
                const auto raw = read(column, at);
                if (!raw || !append(*raw))
                    return std::nullopt;
            }
        }
    }
    // An empty column gives an empty list, not none; decode relies on this for columns a change
    // leaves out.
    return out;
}

} // namespace

std::optional<QList<std::optional<quint64>>> runLength(QByteArrayView column, qsizetype limit)
{
    return runs(
        column, limit, [](QByteArrayView bytes, qsizetype& at) { return NativeAttribution::uleb(bytes, at); },
        [](quint64 value) { return std::optional<quint64>(value); });
}

// The bytes 03 01 mean step 1 three times and give 1, 2, 3. The sum starts at zero for each
// column.
std::optional<QList<std::optional<quint64>>> deltas(QByteArrayView column, qsizetype limit)
{
    qint64 sum = 0;
    return runs(
        column, limit, [](QByteArrayView bytes, qsizetype& at) { return sleb(bytes, at); },
        [&sum](qint64 step) -> std::optional<quint64> {
            if (__builtin_add_overflow(sum, step, &sum) || sum < 0)
                return std::nullopt;
            return quint64(sum);
        });
}

std::optional<Change> decode(QByteArrayView chunk)
{
    auto bytes = body(chunk);
    if (!bytes)
        return std::nullopt;
    const auto head = header(*bytes);
    if (!head)
        return std::nullopt;
    const QByteArrayView rest(*bytes);
    qsizetype at = 0;
    const auto count = NativeAttribution::uleb(rest, at);
    if (!count)
        return std::nullopt;
    const qsizetype left = rest.size() - at;
    // Each column is described by two numbers of at least one byte each, hence the half.
    if (left < 2 ? *count != 0 : *count > quint64(left / 2))
        return std::nullopt;
    // All descriptions stand before the first column's data, so they are gathered here and the
    // data is then cut in the same order.
    QList<std::pair<quint64, quint64>> columnKinds;
    for (quint64 i = 0; i < *count; ++i) {
        const auto kind = NativeAttribution::uleb(rest, at);
        if (!kind)
            return std::nullopt;
        const auto length = NativeAttribution::uleb(rest, at);
        if (!length)
            return std::nullopt;
        columnKinds.append({*kind, *length});
    }
    QHash<quint64, QByteArray> columns;
    for (const auto& [kind, length] : columnKinds) {
        if (length > quint64(rest.size() - at))
            return std::nullopt;
        QByteArrayView data = rest.sliced(at, qsizetype(length));
        at += qsizetype(length);
        if (kind & deflateFlag) {
            auto inflated = SharedAutomerge::inflate(data);
            if (!inflated)
                return std::nullopt;
            columns.insert(kind & ~deflateFlag, *inflated);
        } else {
            columns.insert(kind, data.toByteArray());
        }
    }
    // With 100 bytes left after the header the limit is 100 * 64 + 4096 = 10496 entries; from
    // 16320 bytes on the ceiling applies.
    const qsizetype limit = std::min<qsizetype>(qsizetype(bytes->size()) * 64 + 4096, entryCeiling);
    const auto objActor = runLength(columns.value(1), limit);
    const auto objCounter = runLength(columns.value(2), limit);
    const auto action = runLength(columns.value(0x42), limit);
    const auto keyActor = runLength(columns.value(0x11), limit);
    const auto keyCounter = deltas(columns.value(0x13), limit);
    if (!objActor || !objCounter || !action || !keyActor || !keyCounter)
        return std::nullopt;

    // Actor 0 is the change's own, the others follow in the table's order.
    const auto actorOf = [&](quint64 index) -> const QString* {
        // An index equal to the table's size is still valid because 0 is taken by the change's own
        // actor: two others allow 0 to 2.
        if (index > quint64(head->others.size()))
            return nullptr;
        return index == 0 ? &head->actor : &head->others.at(qsizetype(index) - 1);
    };
    // A column may end before the others, and its missing tail reads as nulls.
    const auto entry = [](const QList<std::optional<quint64>>& column, qsizetype i) {
        return i < column.size() ? column.at(i) : std::nullopt;
    };
    Change change{head->actor, head->startOp, {}, 0, {}};
    // The longest of the five columns sets the number of operations.
    const qsizetype ops =
        std::max({objActor->size(), objCounter->size(), action->size(), keyActor->size(), keyCounter->size()});
    change.operations = quint64(ops);
    for (qsizetype i = 0; i < ops; ++i) {
        const auto actorIndex = entry(*objActor, i);
        const auto counter = entry(*objCounter, i);
        // An operation without both an object actor and a counter acts on the root.
        QString object = QStringLiteral("_root");
        if (actorIndex && counter) {
            const QString* maker = actorOf(*actorIndex);
            if (!maker)
                return std::nullopt;
            object = QString::number(*counter) + u'@' + *maker;
        }
        change.objects.insert(object);
        const auto made = entry(*action, i);
        // These actions make an object, which is named by the operation itself: with startOp 10
        // the third operation makes "12@" and the actor.
        if (made && (*made == 0 || *made == 2 || *made == 4 || *made == 6))
            change.objects.insert(QString::number(head->startOp + quint64(i)) + u'@' + head->actor);
        // A deletion names its element by actor and counter; a removed map key by its string instead.
        const auto elementActor = entry(*keyActor, i);
        const auto elementCounter = entry(*keyCounter, i);
        // Action 3 is a deletion. Without both key parts it removes a map key and is not listed.
        if (made && *made == 3 && elementActor && elementCounter) {
            const QString* maker = actorOf(*elementActor);
            if (!maker)
                return std::nullopt;
            change.deletions.append(Deletion{object, QString::number(*elementCounter) + u'@' + *maker});
        }
    }
    return change;
}

std::optional<QSet<QString>> touchedObjects(QByteArrayView changes)
{
    QSet<QString> touched;
    // Answered here because chunks() gives none for empty input, whereas no changes simply touch
    // nothing.
    if (changes.isEmpty())
        return touched;
    const auto list = chunks(changes);
    if (!list)
        return std::nullopt;
    for (const Chunk& chunk : *list) {
        if (chunk.type != 1 && chunk.type != 2)
            return std::nullopt;
        // decode splits off the chunk's framing itself, so it gets the whole range and not just
        // the body.
        const auto change = decode(changes.sliced(chunk.whole.begin, chunk.whole.end - chunk.whole.begin));
        if (!change)
            return std::nullopt;
        touched.unite(change->objects);
    }
    return touched;
}

} // namespace NativeChangeOps
