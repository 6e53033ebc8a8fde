#include "shared/authorship/NativeDocumentOps.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeChangeOps.h"
#include "shared/model/SharedAutomergeChunks.h"

#include <QSet>

#include <cstring>

#include <algorithm>
#include <limits>

namespace NativeDocumentOps {

namespace {

constexpr quint64 deflateFlag = 0x08;
constexpr qsizetype rowCeiling = qsizetype(1) << 24;

// The document chunk's operation columns (column id << 4 | type) this reader needs.
enum Column : quint64 {
    ObjActor = 0x01,
    ObjCounter = 0x02,
    KeyActor = 0x11,
    KeyCounter = 0x13,
    KeyString = 0x15,
    IdActor = 0x21,
    IdCounter = 0x23,
    Insert = 0x34,
    Action = 0x42,
    ValueMeta = 0x56,
    ValueRaw = 0x57,
    SuccessorCount = 0x80,
};

enum Action : quint64 {
    MakeMap = 0,
    Set = 1,
    MakeList = 2,
    MakeText = 4,
    Increment = 5,
    MakeTable = 6,
    Mark = 7
};
enum ValueType : quint64 {
    UnsignedValue = 3,
    SignedValue = 4,
    FloatValue = 5,
    StringValue = 6,
    CounterValue = 8
};

// A run-length column: repeated runs, literal runs and null runs, values as unsigned or signed LEB128.
// Past its end every row is null, as in the library's columns.
class RunLengthReader {
public:
    RunLengthReader(QByteArrayView data, bool isSigned)
        : m_data(data)
        , m_signed(isSigned)
    {}

    bool atEnd() const { return m_left == 0 && m_at >= m_data.size(); }

    // The next row's value; false on malformed bytes.
    bool next(std::optional<qint64>& value)
    {
        if (m_left == 0 && !start())
            return false;
        if (m_left == 0) {
            value.reset();
            return true;
        }
        --m_left;
        if (m_literal) {
            const auto read = number();
            if (!read)
                return false;
            value = *read;
        } else {
            value = m_value;
        }
        return true;
    }

private:
    std::optional<qint64> number()
    {
        // Most values are one byte: read those here, the rest by the shared readers' rules.
        if (m_at < m_data.size()) {
            const quint8 byte = quint8(m_data[m_at]);
            if (!(byte & 0x80)) {
                ++m_at;
                return m_signed && (byte & 0x40) ? qint64(byte) - 0x80 : qint64(byte);
            }
        }
        if (m_signed)
            return NativeChangeOps::sleb(m_data, m_at);
        const auto read = NativeAttribution::uleb(m_data, m_at);
        return read ? std::optional<qint64>(qint64(*read)) : std::nullopt;
    }

    // Reads the next run header; at the end of the column nothing is left to start.
    bool start()
    {
        if (m_at >= m_data.size())
            return true;
        const auto run = NativeChangeOps::sleb(m_data, m_at);
        if (!run)
            return false;
        if (*run > 0) {
            const auto read = number();
            if (!read)
                return false;
            m_left = *run;
            m_value = *read;
            m_literal = false;
        } else if (*run == 0) {
            const auto count = NativeAttribution::uleb(m_data, m_at);
            if (!count || *count == 0)
                return false;
            m_left = qint64(*count);
            m_value.reset();
            m_literal = false;
        } else {
            if (*run == std::numeric_limits<qint64>::min())
                return false;
            m_left = -*run;
            m_literal = true;
        }
        return true;
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
    bool m_signed = false;
    qint64 m_left = 0;
    bool m_literal = false;
    std::optional<qint64> m_value;
};

// A delta column: the run-length signed differences from the row before (nulls leave it as it is); a sum
// outside 64 bits spoils the column.
class DeltaReader {
public:
    explicit DeltaReader(QByteArrayView data)
        : m_runs(data, true)
    {}

    bool next(std::optional<qint64>& value)
    {
        std::optional<qint64> delta;
        if (!m_runs.next(delta))
            return false;
        if (!delta) {
            value.reset();
            return true;
        }
        // Hostile bytes can sum past either end: refused rather than wrapped round onto a real counter.
        if (__builtin_add_overflow(m_sum, *delta, &m_sum))
            return false;
        value = m_sum;
        return true;
    }

private:
    RunLengthReader m_runs;
    qint64 m_sum = 0;
};

// A boolean column: alternating run counts, starting with false; false past its end.
class BooleanReader {
public:
    explicit BooleanReader(QByteArrayView data)
        : m_data(data)
    {}

    bool next(bool& value)
    {
        while (m_left == 0) {
            if (m_at >= m_data.size()) {
                value = false;
                return true;
            }
            if (m_started)
                m_value = !m_value;
            m_started = true;
            const auto count = NativeAttribution::uleb(m_data, m_at);
            if (!count)
                return false;
            m_left = qint64(*count);
        }
        --m_left;
        value = m_value;
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_at = 0;
    qint64 m_left = 0;
    bool m_value = false;
    bool m_started = false;
};

// A run-length column of strings (each a ULEB128 length and UTF-8 bytes); null past its end.
class StringRunReader {
public:
    explicit StringRunReader(QByteArrayView data)
        : m_data(data)
    {}

    bool next(std::optional<QByteArrayView>& value)
    {
        if (m_left == 0) {
            if (m_at >= m_data.size()) {
                value.reset();
                return true;
            }
            const auto run = NativeChangeOps::sleb(m_data, m_at);
            if (!run || *run == std::numeric_limits<qint64>::min())
                return false;
            if (*run > 0) {
                const auto read = string();
                if (!read)
                    return false;
                m_value = *read;
                m_left = *run;
                m_literal = false;
            } else if (*run == 0) {
                const auto count = NativeAttribution::uleb(m_data, m_at);
                if (!count || *count == 0)
                    return false;
                m_value.reset();
                m_left = qint64(*count);
                m_literal = false;
            } else {
                m_left = -*run;
                m_literal = true;
            }
        }
        --m_left;
        if (!m_literal) {
            value = m_value;
            return true;
        }
        const auto read = string();
        if (!read)
            return false;
        value = *read;
        return true;
    }

private:
    std::optional<QByteArrayView> string()
    {
        const auto length = NativeAttribution::uleb(m_data, m_at);
        if (!length || *length > quint64(m_data.size() - m_at))
            return std::nullopt;
        const QByteArrayView text = m_data.sliced(m_at, qsizetype(*length));
        m_at += qsizetype(*length);
        return text;
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
    qint64 m_left = 0;
    bool m_literal = false;
    std::optional<QByteArrayView> m_value;
};

// UTF-16 code units of UTF-8 bytes: one per character, two for those of four bytes.
quint32 utf16Units(QByteArrayView utf8)
{
    quint32 units = 0;
    for (char c : utf8) {
        const quint8 byte = quint8(c);
        if ((byte & 0xC0) != 0x80)
            ++units;
        if (byte >= 0xF0)
            ++units;
    }
    return units;
}

struct OpId {
    quint32 actor = 0;
    quint64 counter = 0;
    friend bool operator==(const OpId&, const OpId&) = default;
};

size_t qHash(const OpId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.actor, id.counter);
}

// Of concurrent operations the later one shows: the higher counter, then the greater actor id.
bool later(const QStringList& actors, OpId a, OpId b)
{
    if (a.counter != b.counter)
        return a.counter > b.counter;
    return actors.at(a.actor) > actors.at(b.actor);
}

// A row that holds a value: its operation, action and value.
struct Candidate {
    OpId id;
    quint64 action = 0;
    quint64 type = 0;
    QByteArrayView value;
};

// Reads the document chunk's actor table and, past the heads and the change columns, its op columns.
struct Layout {
    QStringList actors;
    QHash<quint64, QByteArrayView> columns;
    QList<QByteArray> inflated; // keeps inflated columns alive for the views above
};

std::optional<Layout> layout(QByteArrayView body)
{
    Layout found;
    qsizetype at = 0;
    const auto actorCount = NativeAttribution::uleb(body, at);
    if (!actorCount || *actorCount > quint64(body.size() - at))
        return std::nullopt;
    for (quint64 i = 0; i < *actorCount; ++i) {
        const auto length = NativeAttribution::uleb(body, at);
        if (!length || *length == 0 || *length > quint64(body.size() - at))
            return std::nullopt;
        found.actors.append(NativeAttribution::hex(body.sliced(at, qsizetype(*length))));
        at += qsizetype(*length);
    }
    const auto headCount = NativeAttribution::uleb(body, at);
    if (!headCount || *headCount > quint64((body.size() - at) / 32))
        return std::nullopt;
    at += qsizetype(*headCount) * 32;
    QList<std::pair<quint64, quint64>> described[2];
    for (auto& list : described) {
        const auto count = NativeAttribution::uleb(body, at);
        if (!count || *count > quint64((body.size() - at) / 2))
            return std::nullopt;
        for (quint64 i = 0; i < *count; ++i) {
            const auto kind = NativeAttribution::uleb(body, at);
            const auto length = kind ? NativeAttribution::uleb(body, at) : std::nullopt;
            if (!length)
                return std::nullopt;
            list.append({*kind, *length});
        }
    }
    // The change columns come first; only the op columns are read.
    for (const auto& [kind, length] : described[0]) {
        if (length > quint64(body.size() - at))
            return std::nullopt;
        at += qsizetype(length);
    }
    for (const auto& [kind, length] : described[1]) {
        if (length > quint64(body.size() - at))
            return std::nullopt;
        QByteArrayView data = body.sliced(at, qsizetype(length));
        at += qsizetype(length);
        if (kind & deflateFlag) {
            auto inflated = SharedAutomerge::inflate(data);
            if (!inflated)
                return std::nullopt;
            found.inflated.append(std::move(*inflated));
            data = found.inflated.last();
        }
        found.columns.insert(kind & ~deflateFlag, data);
    }
    return found;
}

// The elements of one sequence object as its rows go by.
class SequenceBuilder {
public:
    SequenceBuilder(const QStringList& actors, bool keepMaps)
        : m_actors(actors)
        , m_keepMaps(keepMaps)
    {}

    void insert(OpId id)
    {
        finishElement();
        m_element = id;
        m_inElement = true;
    }

    // A row without successors acting on the current element (its insertion included).
    void value(OpId id, quint64 action, std::optional<quint32> units)
    {
        if (!m_inElement) {
            m_unknown = true;
            return;
        }
        if (action == Mark)
            return; // a mark boundary takes no place in the text
        if (!units) {
            m_unknown = true;
            return;
        }
        if (!m_best || later(m_actors, id, *m_best)) {
            m_best = id;
            m_bestAction = action;
            m_units = *units;
        }
    }

    void refer(OpId key)
    {
        if (!m_inElement || !(key == m_element))
            m_unknown = true;
    }

    void unknown() { m_unknown = true; }
    bool isUnknown() const { return m_unknown; }

    QList<Element> takeElements()
    {
        finishElement();
        return std::move(m_elements);
    }
    // Per visible element, the map it holds (kept only when asked for).
    const QList<std::optional<OpId>>& maps() const { return m_maps; }

private:
    void finishElement()
    {
        if (m_inElement && m_best && m_units > 0) {
            m_elements.append({m_element.actor, m_element.counter, m_units});
            if (m_keepMaps)
                m_maps.append(m_bestAction == MakeMap ? std::optional<OpId>(*m_best) : std::nullopt);
        }
        m_inElement = false;
        m_best.reset();
        m_units = 0;
    }

    const QStringList& m_actors;
    bool m_keepMaps = false;
    QList<Element> m_elements;
    QList<std::optional<OpId>> m_maps;
    OpId m_element;
    bool m_inElement = false;
    std::optional<OpId> m_best;
    quint64 m_bestAction = 0;
    quint32 m_units = 0;
    bool m_unknown = false;
};

// A map field's value as the library gives it: numbers by their type, objects as objects.
std::optional<AutomergeValue> fieldValue(const Candidate& winner, const QString& id)
{
    const auto object = [&](AutomergeObjectType type) {
        const auto made = AutomergeObjectId::fromText(id);
        return made ? AutomergeValue(AutomergeObject{type, *made}) : AutomergeValue(nullptr);
    };
    switch (winner.action) {
    case MakeMap:
        return object(AutomergeObjectType::Map);
    case MakeList:
        return object(AutomergeObjectType::List);
    case MakeText:
        return object(AutomergeObjectType::Text);
    case MakeTable:
        return object(AutomergeObjectType::Table);
    default:
        break;
    }
    qsizetype at = 0;
    switch (winner.type) {
    case UnsignedValue:
        if (const auto read = NativeAttribution::uleb(winner.value, at); read && at == winner.value.size())
            return AutomergeValue(quint64(*read));
        return std::nullopt;
    case SignedValue:
        if (const auto read = NativeChangeOps::sleb(winner.value, at); read && at == winner.value.size())
            return AutomergeValue(*read);
        return std::nullopt;
    case FloatValue:
        if (winner.value.size() == 8) {
            double number = 0;
            std::memcpy(&number, winner.value.data(), 8); // little-endian, as the format stores it
            return AutomergeValue(number);
        }
        return std::nullopt;
    case StringValue:
        return AutomergeValue(QString::fromUtf8(winner.value));
    default:
        // Other scalars (null, booleans, bytes, timestamps) are no line's id, nor a line's text.
        return AutomergeValue(nullptr);
    }
}

} // namespace

std::optional<Document> read(QByteArrayView saved, QByteArrayView listKey, QByteArrayView fieldKey)
{
    const auto list = NativeChangeOps::chunks(saved);
    if (!list || list->size() != 1 || list->first().type != 0)
        return std::nullopt;
    const auto& range = list->first().body;
    const auto found = layout(saved.sliced(range.begin, range.end - range.begin));
    if (!found)
        return std::nullopt;
    const QStringList& actors = found->actors;
    const auto column = [&](quint64 kind) { return found->columns.value(kind); };

    RunLengthReader objActor(column(ObjActor), false);
    RunLengthReader objCounter(column(ObjCounter), false);
    RunLengthReader keyActor(column(KeyActor), false);
    DeltaReader keyCounter(column(KeyCounter));
    StringRunReader keyString(column(KeyString));
    RunLengthReader idActor(column(IdActor), false);
    DeltaReader idCounter(column(IdCounter));
    BooleanReader insert(column(Insert));
    RunLengthReader action(column(Action), false);
    RunLengthReader valueMeta(column(ValueMeta), false);
    RunLengthReader successors(column(SuccessorCount), false);
    const QByteArrayView raw = column(ValueRaw);
    qsizetype rawAt = 0;

    const qsizetype rowLimit = std::min<qsizetype>(saved.size() * 64 + 4096, rowCeiling);
    const auto actorIndex = [&](const std::optional<qint64>& index) -> std::optional<quint32> {
        if (!index || *index < 0 || *index >= actors.size())
            return std::nullopt;
        return quint32(*index);
    };
    const auto objectText = [&](OpId id) -> QString {
        return QString::number(id.counter) + u'@' + actors.at(id.actor);
    };

    QSet<OpId> textIds;
    QHash<OpId, QList<Element>> sequences;
    QSet<OpId> unknown;                // objects whose rows this reader does not follow
    QHash<OpId, Candidate> fields;     // each map's winning value at the field key
    std::optional<Candidate> rootList; // the root map's winning value at the list key
    std::optional<OpId> listId;
    std::optional<QList<std::optional<OpId>>> listMaps;
    bool itemsKnown = true;

    std::optional<OpId> object; // absent: the root map
    std::optional<SequenceBuilder> sequence;
    std::optional<Candidate> field;
    bool rootSeen = false;
    const auto closeObject = [&]() {
        if (!object) {
            rootSeen = true;
            if (rootList && rootList->action == MakeList)
                listId = rootList->id;
        } else if (sequence) {
            if (sequence->isUnknown())
                unknown.insert(*object);
            else
                sequences.insert(*object, sequence->takeElements());
            if (listId && *object == *listId)
                listMaps = sequence->maps();
            if (field)
                fields.insert(*object, *field);
        }
        field.reset();
    };
    QSet<OpId> opened;
    bool scattered = false; // an object's rows not all together
    const auto openObject = [&](const std::optional<OpId>& next) {
        object = next;
        if (object ? opened.contains(*object) : rootSeen)
            scattered = true;
        if (object)
            opened.insert(*object);
        // The root's rows come first, so the list is known before its own rows.
        if (object && !rootSeen)
            itemsKnown = false;
        sequence.emplace(actors, object && listId && *object == *listId);
    };

    qsizetype rows = 0;
    bool first = true;
    while (!action.atEnd()) {
        if (++rows > rowLimit)
            return std::nullopt;
        std::optional<qint64> oa, oc, ka, kc, ia, ic, act, meta, succ;
        std::optional<QByteArrayView> key;
        bool inserted = false;
        if (!objActor.next(oa) || !objCounter.next(oc) || !keyActor.next(ka) || !keyCounter.next(kc)
            || !keyString.next(key) || !idActor.next(ia) || !idCounter.next(ic) || !insert.next(inserted)
            || !action.next(act) || !valueMeta.next(meta) || !successors.next(succ))
            return std::nullopt;
        if (oa.has_value() != oc.has_value() || !act || !meta || *meta < 0 || !ic || *ic < 0 || (oc && *oc < 0))
            return std::nullopt;
        const auto idActorIndex = actorIndex(ia);
        if (!idActorIndex)
            return std::nullopt;
        const OpId id{*idActorIndex, quint64(*ic)};

        std::optional<OpId> rowObject;
        if (oa) {
            const auto index = actorIndex(oa);
            if (!index)
                return std::nullopt;
            rowObject = OpId{*index, quint64(*oc)};
        }
        if (first || rowObject != object) {
            if (!first)
                closeObject();
            openObject(rowObject);
            first = false;
        }

        // The value: its type in the low four bits of the metadata, its length in bytes above them.
        const quint64 length = quint64(*meta) >> 4;
        const quint64 type = quint64(*meta) & 0x0F;
        if (length > quint64(raw.size() - rawAt))
            return std::nullopt;
        const QByteArrayView value = raw.sliced(rawAt, qsizetype(length));
        rawAt += qsizetype(length);

        // A counter's increments are successors that leave it showing: not followed here.
        if (*act == Increment || type == CounterValue)
            itemsKnown = false;
        if (*act == MakeText)
            textIds.insert(id);
        const bool visible = !succ || *succ == 0;
        if (key) {
            // A map's row: only the keys asked about matter.
            const QByteArrayView wanted = object ? fieldKey : listKey;
            if (visible && *key == wanted && (!field || later(actors, id, field->id))) {
                field = Candidate{id, quint64(*act), type, value};
                if (!object)
                    rootList = field;
            }
            continue;
        }
        if (!object)
            continue;
        std::optional<quint32> units;
        if (*act == Set && type == StringValue)
            units = utf16Units(value);
        else if (*act == MakeMap || *act == MakeList || *act == MakeText || *act == MakeTable)
            units = 1;
        if (inserted) {
            sequence->insert(id);
        } else if (kc) {
            const auto keyIndex = actorIndex(ka);
            if (!keyIndex)
                sequence->unknown();
            else
                sequence->refer(OpId{*keyIndex, quint64(*kc)});
        } else {
            sequence->unknown();
            continue;
        }
        if (visible)
            sequence->value(id, quint64(*act), units);
    }
    if (!first)
        closeObject();
    if (scattered)
        return std::nullopt;

    Document document{actors, {}, std::nullopt};
    for (const OpId& id : std::as_const(textIds)) {
        if (!unknown.contains(id))
            document.texts.insert(objectText(id), sequences.value(id));
    }
    if (itemsKnown && (!listId || !unknown.contains(*listId))) {
        QList<ListItem> items;
        if (listId && listMaps) {
            items.reserve(listMaps->size());
            for (const auto& map : std::as_const(*listMaps)) {
                ListItem item;
                if (map) {
                    item.map = objectText(*map);
                    if (const auto winner = fields.constFind(*map); winner != fields.cend())
                        item.field = fieldValue(*winner, objectText(winner->id));
                }
                items.append(std::move(item));
            }
        }
        document.items = std::move(items);
    }
    return document;
}

} // namespace NativeDocumentOps
