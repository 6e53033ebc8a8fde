/*
 * Writes and reads the plaintexts of shared titles and rotation notes, and opens the envelopes of
 * all five shared kinds. Every opener goes through openShared(), which rejects what it can from
 * the size and header before any decryption. openMeta() and openRotationNote() then pass the
 * plaintext to their readers, while changes, snapshots and presence come back as raw bytes.
 * Rotation notes pass through checkedNote() both when written and when read, so the two directions
 * keep the same rules.
 */
#include "crypto/shared/SharedEnvelopes.h"

#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/shared/SharedJSON.h"

#include <QStringBuilder>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace SharedEnvelopes {

namespace {

using Reason = E2EEError::Reason;

// Shared by the writing and reading functions, so the same failure has the same words in both
// directions.
const QString MetaShape = u"A shared title is a title, a page count and a word count."_s;
const QString MetaTooLong = u"A shared title is longer than any title can be."_s;
const QString NoteShape = u"A rotation note is a generation and the user ids it is for."_s;
const QString NoteTooLong = u"A rotation note is longer than any note can be."_s;

// Returns the bare unexpected, which converts to std::expected of whatever value type the caller
// returns.
std::unexpected<E2EEError> refuse(Reason reason, const QString& message)
{
    return std::unexpected(E2EEError{reason, message});
}

// A whole number in 0 … 2^53 − 1 (negative zero is 0), or nothing.
std::optional<qint64> count(const SharedJSON::Value* value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    const double number = value->number();
    // The finite test is needed because infinity equals its own truncation. 3.0 is taken as 3 and
    // 3.5 is refused; above the limit a double can no longer tell every whole number from its
    // neighbour.
    if (!std::isfinite(number) || std::trunc(number) != number || number < 0 || number > double(MaxWhole))
        return std::nullopt;
    return qint64(number);
}

// The pointer leads into object and lasts only as long as it does. A missing key gives null, which
// count() accepts.
const SharedJSON::Value* member(const SharedJSON::Object& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : &*found;
}

// Brings a note to its one agreed form: members b, a, b become a, b. One empty or ill-formed id
// refuses the whole note, but an empty list passes. Generation 1 is refused here, although
// openShared() accepts it for an envelope.
std::expected<RotationNote, E2EEError> checkedNote(qint64 generation, const QStringList& members)
{
    if (generation < 2 || generation > MaxWhole)
        return refuse(Reason::malformed, NoteShape);
    QStringList kept;
    for (const QString& id : members) {
        if (id.isEmpty() || !SharedJSON::isWellFormed(id))
            return refuse(Reason::malformed, NoteShape);
        if (!kept.contains(id))
            kept.append(id);
    }
    // QString compares by UTF-16 code units, a proper prefix first.
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        // A locale-aware comparison would make the order, and with it the note's bytes, depend on
        // the machine.
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    return RotationNote{generation, kept};
}

// Steps shared by both openers: generation, size, header, kind, flags, open, plaintext size.
std::expected<QByteArray, E2EEError> openShared(QByteArrayView envelope, const E2EEKey& key, E2EEEnvelopeKind kind,
                                                const QString& authorId, const QString& documentId, qint64 generation,
                                                const std::optional<QString>& tooLong)
{
    if (generation < 1 || generation > MaxWhole)
        return refuse(Reason::context, u"A shared script's key generation is a whole number, one or more."_s);
    // Checked before anything is parsed, so an oversized envelope costs no more than this
    // comparison.
    if (envelope.size() > EnvelopeLimit)
        return refuse(Reason::malformed, u"The envelope is larger than any shared script's envelope can be."_s);
    auto header = E2EEEnvelope::header(envelope);
    if (!header)
        return std::unexpected(header.error());
    // Compared ahead of opening so that a mix-up of kinds is reported with both names, not as a
    // failed decryption.
    if (header->kind != kind)
        return refuse(Reason::kind,
                      u"Expected a "_s % E2EEEnvelopeKinds::label(kind) % u" envelope, but this one holds "_s
                          % E2EEEnvelopeKinds::label(header->kind) % u"."_s);
    // The flags must match exactly: an extra flag is refused just as a missing one is.
    if (header->flags != EnvelopeFlags)
        return refuse(Reason::flags, u"A shared script's envelope is padded and not compressed."_s);
    // The author stands where private documents have their user, and the generation fills the
    // revision slot, so an envelope sealed for generation 3 does not open as generation 4.
    const E2EEContext context{kind, authorId, documentId, generation, std::nullopt, std::nullopt};
    auto plain = E2EEEnvelope::open(envelope, key, context);
    if (!plain)
        return std::unexpected(plain.error());
    // tooLong is both the message and the switch: without it the plaintext has no limit of its
    // own.
    if (tooLong && plain->size() > PlaintextLimit)
        return refuse(Reason::malformed, *tooLong);
    return std::move(*plain);
}

} // namespace

const QList<E2EEEnvelopeKind>& kinds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<E2EEEnvelopeKind> all{E2EEEnvelopeKind::sharedChange, E2EEEnvelopeKind::sharedSnapshot,
                                             E2EEEnvelopeKind::sharedMeta, E2EEEnvelopeKind::presence,
                                             E2EEEnvelopeKind::sharedRotation};
    return all;
}

bool isSharedKind(E2EEEnvelopeKind kind)
{
    return kinds().contains(kind);
}

std::expected<QByteArray, E2EEError> metaPlaintext(const SharedMeta& meta)
{
    // The same range count() enforces on reading, so no title is written with numbers that
    // readMeta() would refuse. Zero is allowed.
    if (meta.pages < 0 || meta.pages > MaxWhole || meta.words < 0 || meta.words > MaxWhole)
        return refuse(Reason::malformed, MetaShape);
    // Key order and the lack of spaces are fixed here: title A with 3 pages and 120 words gives
    // {"title":"A","pages":3,"words":120}.
    const QString json = u"{\"title\":"_s % SharedJSON::quoted(meta.title) % u",\"pages\":"_s
        % QString::number(meta.pages) % u",\"words\":"_s % QString::number(meta.words) % u"}"_s;
    QByteArray bytes = json.toUtf8();
    // The limit counts UTF-8 bytes of the whole JSON text, not characters of the title: é takes
    // two, and the keys and braces count as well.
    if (bytes.size() > PlaintextLimit)
        return refuse(Reason::malformed, MetaTooLong);
    return bytes;
}

std::expected<QByteArray, E2EEError> rotationNotePlaintext(const RotationNote& note)
{
    // Everything below uses the checked copy, not note itself. Generation 2 with members b, a, b
    // is written as {"generation":2,"members":["a","b"]}.
    auto checked = checkedNote(note.generation, note.members);
    if (!checked)
        return std::unexpected(checked.error());
    QStringList quotedMembers;
    for (const QString& id : checked->members)
        quotedMembers.append(SharedJSON::quoted(id));
    const QString json = u"{\"generation\":"_s % QString::number(checked->generation) % u",\"members\":["_s
        % quotedMembers.join(u',') % u"]}"_s;
    QByteArray bytes = json.toUtf8();
    if (bytes.size() > PlaintextLimit)
        return refuse(Reason::malformed, NoteTooLong);
    return bytes;
}

std::expected<SharedMeta, E2EEError> readMeta(QByteArrayView plaintext)
{
    // openMeta() has already applied this limit; repeating it covers callers who bring a plaintext
    // of their own, before the parser sees it.
    if (plaintext.size() > PlaintextLimit)
        return refuse(Reason::malformed, MetaTooLong);
    const auto value = SharedJSON::parse(plaintext);
    if (!value)
        return refuse(Reason::malformed, u"A shared title is not readable."_s);
    if (!value->isObject())
        return refuse(Reason::malformed, MetaShape);
    const auto& object = value->object();
    const auto* title = member(object, u"title"_s);
    const auto pages = count(member(object, u"pages"_s));
    const auto words = count(member(object, u"words"_s));
    // A missing key and a value of the wrong type end alike, since member() and count() both
    // report absence. Zero pages or words still pass, because the optionals are tested and not
    // their numbers.
    if (!title || !title->isString() || !pages || !words)
        return refuse(Reason::malformed, MetaShape);
    // Ill-formed text, such as a lone surrogate, gets reason context here, whereas checkedNote()
    // answers the same flaw in a user id with malformed.
    if (!SharedJSON::isWellFormed(title->string()))
        return refuse(Reason::context, u"A shared title must be well-formed text."_s);
    return SharedMeta{title->string(), *pages, *words};
}

std::expected<RotationNote, E2EEError> readRotationNote(QByteArrayView plaintext)
{
    if (plaintext.size() > PlaintextLimit)
        return refuse(Reason::malformed, NoteTooLong);
    const auto value = SharedJSON::parse(plaintext);
    if (!value)
        return refuse(Reason::malformed, u"A rotation note is not readable."_s);
    if (!value->isObject())
        return refuse(Reason::malformed, NoteShape);
    const auto& object = value->object();
    const auto* generation = member(object, u"generation"_s);
    const auto* members = member(object, u"members"_s);
    if (!generation || !generation->isNumber() || !members || !members->isArray())
        return refuse(Reason::malformed, NoteShape);
    const double number = generation->number();
    // The range is tested on the double because converting one that qint64 cannot hold is
    // undefined behaviour; the test inside checkedNote() would come after the conversion.
    if (!std::isfinite(number) || std::trunc(number) != number || number < 2 || number > double(MaxWhole))
        return refuse(Reason::malformed, NoteShape);
    QStringList ids;
    for (const auto& item : members->array()) {
        if (!item.isString())
            return refuse(Reason::malformed, NoteShape);
        ids.append(item.string());
    }
    // A note whose members arrive unsorted or repeated is not refused; the caller gets them sorted
    // and without repeats.
    return checkedNote(qint64(number), ids);
}

std::expected<SharedMeta, E2EEError> openMeta(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                              const QString& documentId, qint64 generation)
{
    // Handing over MetaTooLong is what turns on the plaintext limit.
    auto plain = openShared(envelope, key, E2EEEnvelopeKind::sharedMeta, authorId, documentId, generation, MetaTooLong);
    if (!plain)
        return std::unexpected(plain.error());
    return readMeta(*plain);
}

std::expected<QByteArray, E2EEError> openChange(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                const QString& documentId, qint64 generation)
{
    // A batch is bounded by its envelope alone.
    return openShared(envelope, key, E2EEEnvelopeKind::sharedChange, authorId, documentId, generation, std::nullopt);
}

std::expected<QByteArray, E2EEError> openSnapshot(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                  const QString& documentId, qint64 generation)
{
    // As with a change, no plaintext limit applies, only the one on the envelope.
    return openShared(envelope, key, E2EEEnvelopeKind::sharedSnapshot, authorId, documentId, generation, std::nullopt);
}

std::expected<QByteArray, E2EEError> openPresence(QByteArrayView envelope, const E2EEKey& key, const QString& authorId,
                                                  const QString& documentId, qint64 generation)
{
    return openShared(envelope, key, E2EEEnvelopeKind::presence, authorId, documentId, generation, std::nullopt);
}

std::expected<RotationNote, E2EEError> openRotationNote(QByteArrayView envelope, const E2EEKey& key,
                                                        const QString& authorId, const QString& documentId,
                                                        qint64 generation)
{
    // generation is the one the envelope was sealed for. The generation in the returned note is a
    // separate value, read from the plaintext.
    auto plain =
        openShared(envelope, key, E2EEEnvelopeKind::sharedRotation, authorId, documentId, generation, NoteTooLong);
    if (!plain)
        return std::unexpected(plain.error());
    return readRotationNote(*plain);
}

} // namespace SharedEnvelopes
