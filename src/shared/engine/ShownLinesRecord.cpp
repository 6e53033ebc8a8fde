/*
 * Packs a script's shown lines into one byte array and unpacks them again, so they can be shown
 * without reading the document. write() puts the sorted heads first, then the item list, then each
 * shown line with its versions; it compresses the whole and sets an uncompressed marker in front.
 * read() takes the same steps in the same order and gives up at the first thing that does not fit,
 * so the two sides must change together. The heads tell keptAt() whether the lines still belong to
 * the document at hand.
 */
#include "shared/engine/ShownLinesRecord.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace {

// Raised whenever what a line reads as changes, so that lines kept by an older reading are read again.
constexpr char Magic[] = "QWSHOWN1";
// Leaves out the terminating zero: sizeof gives 9 for the eight characters, so 8 bytes are written
// and compared.
constexpr qsizetype MagicSize = sizeof Magic - 1;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

// The same set of heads gives the same list in whatever order it arrives, which lets keptAt()
// compare two lists with a plain equality.
QStringList sortedHeads(const AutomergeHeads& heads)
{
    QStringList hashes;
    hashes.reserve(heads.size());
    for (const AutomergeChangeHash& hash : heads)
        hashes.append(hash.hex());
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

// A flag goes first and the value follows only when there is one, so an absent value stays
// distinct from an empty text, a zero or a false.
template<typename T> void writeOptional(QDataStream& out, const std::optional<T>& value)
{
    out << value.has_value();
    if (value)
        out << *value;
}

template<typename T> std::optional<T> readOptional(QDataStream& in)
{
    bool present = false;
    in >> present;
    if (!present)
        return std::nullopt;
    // The flag alone does not prove that the value was read whole; callers check the stream's
    // status afterwards.
    T value{};
    in >> value;
    return value;
}

// The fields have no names in the stream, so their order and types here must match readElement()
// exactly. False means the unknown fields could not be written as JSON, and write() then keeps
// nothing at all.
bool writeElement(QDataStream& out, const ScreenplayElement& element)
{
    out << element.id() << element.typeName() << element.text();
    writeOptional(out, Vocabulary::optionalText(element.dualDialogue()));
    writeOptional(out, element.sceneNumber());
    writeOptional(out, element.elementWidth());
    writeOptional(out, element.firstLineIndent());
    writeOptional(out, element.indentLeft());
    writeOptional(out, element.omitted());
    writeOptional(out, element.pageBreakBefore());
    writeOptional(out, element.revised());
    // Stays empty when the element has no unknown fields; readElement() takes empty bytes as none
    // and skips the JSON reader.
    QByteArray unknown;
    if (!element.unknownFields().isEmpty()) {
        auto written = JsonWriter::write(JSONValue(element.unknownFields()), JsonFormat::canonical());
        if (!written)
            return false;
        unknown = std::move(*written);
    }
    out << unknown;
    return true;
}

std::optional<ScreenplayElement> readElement(QDataStream& in)
{
    qint64 id = 0;
    QString type;
    QString text;
    in >> id >> type >> text;
    ScreenplayElement element(id, std::move(type), std::move(text));
    element.setDualDialogue(Vocabulary::optionalWord<DualDialogueSide>(readOptional<QString>(in)));
    element.setSceneNumber(readOptional<QString>(in));
    // The chain stops at the first measure its setter refuses, leaving later ones unread and the
    // stream out of step. What follows is then read from the wrong place, so the element must be
    // dropped below before any of it is used.
    const bool measures = element.setElementWidth(readOptional<double>(in))
        && element.setFirstLineIndent(readOptional<double>(in)) && element.setIndentLeft(readOptional<double>(in));
    element.setOmitted(readOptional<bool>(in));
    element.setPageBreakBefore(readOptional<bool>(in));
    element.setRevised(readOptional<bool>(in));
    QByteArray unknown;
    in >> unknown;
    if (!measures || in.status() != QDataStream::Ok)
        return std::nullopt;
    if (!unknown.isEmpty()) {
        auto fields = JsonReader::read(unknown);
        if (!fields || !fields->is<JSONObject>())
            return std::nullopt;
        element.setUnknownFields(*fields->as<JSONObject>());
    }
    return element;
}

} // namespace

namespace ShownLinesRecord {

std::optional<QByteArray> write(const ShownLines& lines, const AutomergeHeads& heads)
{
    if (lines.uncached || heads.isEmpty())
        return std::nullopt;
    QByteArray plain;
    QDataStream out(&plain, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << sortedHeads(heads);
    // Counts are written as 64-bit numbers, so the layout does not depend on the platform's own
    // size type.
    out << qint64(lines.items.size());
    for (const auto& item : lines.items) {
        // An item without an identity is a lone false; it keeps its place, so the order and number
        // of items survive.
        out << item.has_value();
        if (item)
            out << item->bytes;
    }
    out << qint64(lines.shown.size());
    for (auto it = lines.shown.cbegin(); it != lines.shown.cend(); ++it) {
        out << it.key().bytes;
        if (!writeElement(out, it->element))
            return std::nullopt;
        out << it->restored << qint64(it->versions.size());
        for (const NativeVersion& version : it->versions)
            out << version.key << version.text;
    }
    if (out.status() != QDataStream::Ok)
        return std::nullopt;
    // The marker stays outside the compressed part, so read() can refuse another format before
    // inflating anything. Level 1 favours speed over size.
    return QByteArray(Magic, MagicSize) + qCompress(plain, 1);
}

std::optional<Kept> read(QByteArrayView bytes)
{
    if (bytes.size() <= MagicSize || bytes.first(MagicSize) != QByteArrayView(Magic, MagicSize))
        return std::nullopt;
    // Damaged compressed data comes back empty, which the next check refuses.
    const QByteArray plain =
        qUncompress(reinterpret_cast<const uchar*>(bytes.data() + MagicSize), bytes.size() - MagicSize);
    if (plain.isEmpty())
        return std::nullopt;
    QDataStream in(plain);
    in.setVersion(StreamVersion);
    QStringList keptHeads;
    in >> keptHeads;
    if (in.status() != QDataStream::Ok || keptHeads.isEmpty())
        return std::nullopt;

    ShownLines lines;
    qint64 itemCount = 0;
    in >> itemCount;
    // Each entry takes at least a byte: a count beyond what is left is no count of this format.
    if (itemCount < 0 || itemCount > plain.size())
        return std::nullopt;
    lines.items.reserve(itemCount);
    lines.listed.reserve(itemCount);
    for (qint64 i = 0; i < itemCount; ++i) {
        bool present = false;
        in >> present;
        if (!present) {
            lines.items.append(std::nullopt);
            continue;
        }
        NativeObjectIdentity identity;
        in >> identity.bytes;
        // An identity may stand in the list once only; a second one refuses the whole record
        // instead of being merged.
        if (lines.listed.contains(identity))
            return std::nullopt;
        lines.listed.insert(identity);
        lines.items.append(std::move(identity));
    }
    qint64 shownCount = 0;
    in >> shownCount;
    // Each shown line must belong to a different listed identity, so three listed identities with
    // four shown lines cannot be a valid record.
    if (in.status() != QDataStream::Ok || shownCount < 0 || shownCount > qint64(lines.listed.size()))
        return std::nullopt;
    lines.shown.reserve(shownCount);
    for (qint64 i = 0; i < shownCount; ++i) {
        NativeObjectIdentity identity;
        in >> identity.bytes;
        auto element = readElement(in);
        if (!element || !lines.listed.contains(identity) || lines.shown.contains(identity))
            return std::nullopt;
        NativeVisibleElement line{std::move(*element), false, {}};
        qint64 versionCount = 0;
        in >> line.restored >> versionCount;
        // The status is checked before the count is used, since a failed read leaves no meaningful
        // number. The size of the inflated bytes bounds the reservation that follows.
        if (in.status() != QDataStream::Ok || versionCount < 0 || versionCount > plain.size())
            return std::nullopt;
        line.versions.reserve(versionCount);
        for (qint64 k = 0; k < versionCount; ++k) {
            NativeVersion version;
            in >> version.key >> version.text;
            line.versions.append(std::move(version));
        }
        lines.shown.insert(std::move(identity), std::move(line));
    }
    // Bytes left over mean the layout was not the one read here, so they refuse the record just as
    // missing bytes do.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    // Runs last because items, listed and shown must be complete first; whatever it works out is
    // not part of the stored bytes.
    lines.recompute();
    return Kept{std::move(lines), std::move(keptHeads)};
}

bool keptAt(const Kept& kept, const AutomergeHeads& heads)
{
    return !heads.isEmpty() && kept.heads == sortedHeads(heads);
}

std::optional<ShownLines> read(QByteArrayView bytes, const AutomergeHeads& heads)
{
    if (heads.isEmpty())
        return std::nullopt;
    auto kept = read(bytes);
    if (!kept || !keptAt(*kept, heads))
        return std::nullopt;
    return std::move(kept->lines);
}

} // namespace ShownLinesRecord
