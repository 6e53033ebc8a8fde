// Reading a Fountain or plain-text file into a script: decoding, the script-notes block, the title page
// and the model around the elements.
#include "formats/fountain/NativeFountainParser.h"

#include "formats/FormatsLogging.h"
#include "formats/fountain/FountainElementRules.h"
#include "formats/fountain/FountainText.h"
#include "formats/fountain/FountainTitlePage.h"
#include "layout/ScreenplayMeasure.h"
#include "model/NativeTitlePage.h"
#include "platform/Base64.h"
#include "platform/IcuRegex.h"
#include "platform/JsonReader.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/localpointer.h>

#include <vector>

using namespace FountainText;

namespace NativeFountainParser {

namespace {

// The last resort for a title, when neither the title page nor the file name gives one.
const QString untitled = QStringLiteral("Untitled Screenplay");

// Nothing is returned on a decoding error, which lets decode() go on to the next encoding.
std::optional<QString> decodeUtf(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    // decode() returns a lazy proxy. Turning it into a QString is what runs the decoder, so
    // hasError() has an answer only after this line.
    QString text = decoder.decode(bytes);
    // The UTF-16 decoder lets unpaired surrogates through.
    if (decoder.hasError() || !text.isValidUtf16())
        return std::nullopt;
    return text;
}

std::optional<QString> decodeWindows1252(const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUConverterPointer converter(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // With the stop callback, a byte the converter cannot map is an error instead of a replacement
    // character. A failure to set it stays in `status`, and ucnv_toUChars does nothing on a failed
    // status, so the one check after the conversion covers both calls.
    ucnv_setToUCallBack(converter.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // ICU counts in int32_t, and the buffer is one unit longer than the input; this bound keeps
    // both sizes in range.
    if (bytes.size() >= INT32_MAX)
        return std::nullopt;
    // One byte gives one UTF-16 unit in this encoding.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.getAlias(), reinterpret_cast<UChar*>(text.data()),
                                         int32_t(text.size()), bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The extra unit took the terminating NUL, which `length` does not count, so the resize drops
    // it.
    text.resize(length);
    return text;
}

// UTF-8 (a byte-order mark skipped), then Windows code page 1252, then ISO Latin-1, which decodes any
// bytes. Text saved as UTF-16 with a byte-order mark is read as such rather than as Latin-1 noise.
std::optional<QString> decode(const QByteArray& bytes)
{
    // Marked text that fails as UTF-16 falls through. The bytes FF and FE never occur in UTF-8, so
    // it ends up with one of the single-byte encodings.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (auto text =
                decodeUtf(bytes, bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE))
            return text;
    }
    // UTF-8 has to come before the single-byte encodings, which would accept its bytes as other
    // letters: "é", stored as C3 A9, would read as "Ã©".
    if (auto text = decodeUtf(bytes, QStringConverter::Utf8))
        return text;
    if (auto text = decodeWindows1252(bytes))
        return text;
    return QString::fromLatin1(bytes);
}

QString normalizedLineEnds(QString text)
{
    text.replace(QChar(0x00A0), u' ');
    // Most files end their lines with \n alone: one quick look spares the search for \r\n.
    if (!text.contains(u'\r'))
        return text;
    // The pairs go first. Were a lone "\r" replaced before them, each "\r\n" would become two line
    // feeds, and the blank line between would part every line from the next.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// `start` and `end` are a half-open range in the very text that was searched, comment marks
// included. They no longer fit once that text is changed.
struct NotesBlock {
    QList<ScreenplayScriptNote> notes;
    qsizetype start = 0;
    qsizetype end = 0;
};

// All or nothing: one unreadable note rejects the whole payload. An empty array is well formed and
// gives an empty list, which is not the same as no result.
std::optional<QList<ScreenplayScriptNote>> decodeNotes(QStringView payload, const QDateTime& now)
{
    const auto bytes = Base64::decode(trimWhite(payload));
    if (!bytes)
        return std::nullopt;
    const auto json = JsonReader::read(*bytes);
    if (!json)
        return std::nullopt;
    const JSONArray* array = json->as<JSONArray>();
    if (!array)
        return std::nullopt;
    QList<ScreenplayScriptNote> notes;
    notes.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        auto note = ScreenplayScriptNote::read(array->at(i), QStringLiteral("notes[%1]").arg(i), now);
        if (!note)
            return std::nullopt;
        notes.append(std::move(*note));
    }
    return notes;
}

// The first script-notes block whose payload reads as notes. A damaged block is left in the text, so
// that no body text after it is mistaken for its payload and removed.
std::optional<NotesBlock> findNotesBlock(const QString& text, const QDateTime& now)
{
    // After a damaged block the search resumes one character past its opening, so a good block
    // further on is still found, even one that opens before the damaged one's end.
    for (qsizetype open = text.indexOf(scriptNotesPrefix); open >= 0;
         open = text.indexOf(scriptNotesPrefix, open + 1)) {
        const qsizetype payloadStart = open + scriptNotesPrefix.size();
        const qsizetype close = text.indexOf(u" */", payloadStart);
        if (close < 0)
            return std::nullopt;
        if (auto notes = decodeNotes(QStringView(text).sliced(payloadStart, close - payloadStart), now))
            return NotesBlock{std::move(*notes), open, close + 3};
        qCInfo(lcFormats) << "a damaged script-notes block was left in the text";
    }
    return std::nullopt;
}

// Only the last extension counts, in any case: "draft.v2.TXT" is plain text. An empty path is read
// as a Fountain file.
Source sourceOf(const QString& sourcePath)
{
    return QFileInfo(sourcePath).suffix().compare(u"txt", Qt::CaseInsensitive) == 0 ? Source::PlainTextFile
                                                                                    : Source::FountainFile;
}

bool isLegacyPlaceholder(const QString& value)
{
    QString unified = value;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return NativeTitlePage::legacyPlaceholders().contains(trimWhite(unified).toString());
}

} // namespace

QList<ScreenplayElement> parseElements(const QString& text, qint64 startingID, Source source)
{
    // Pasted text has no title page to cut off, so split() hands back all its lines, and a cue may
    // take its speech from the paragraph after it. The other sources lose their title page here
    // and keep each speech on the lines under its cue.
    const auto speech = source == Source::Paste ? FountainElementRules::Speech::OverParagraphs
                                                : FountainElementRules::Speech::OnItsLines;
    return FountainElementRules::parseBody(FountainTitlePage::split(text.split(u'\n'), source).body, startingID,
                                           nullptr, speech);
}

std::expected<QuirewellDocumentModel, FormatError> parse(const QByteArray& bytes, const QString& sourcePath,
                                                         const QDateTime& now)
{
    const std::optional<QString> text = decode(bytes);
    if (!text)
        return std::unexpected(FormatError::inapplicableEncoding());
    return parse(*text, sourcePath, now);
}

QuirewellDocumentModel parse(const QString& original, const QString& sourcePath, const QDateTime& now)
{
    // Line ends are unified first because the block's offsets, and the split at "\n" below, refer
    // to this form of the text. The block is then removed before the split, so that its payload
    // never reaches the title page or the elements.
    QString text = normalizedLineEnds(original);
    const std::optional<NotesBlock> notesBlock = findNotesBlock(text, now);
    if (notesBlock)
        text.remove(notesBlock->start, notesBlock->end - notesBlock->start);

    const FountainTitlePage titlePage = FountainTitlePage::split(text.split(u'\n'), sourceOf(sourcePath));
    // Only the last extension is dropped: "draft.v2.fountain" offers "draft.v2" as the title.
    const QString fileTitle = sourcePath.isEmpty() ? QString() : QFileInfo(sourcePath).completeBaseName();
    QString title = trimWhite(titlePage.fields.value(QStringLiteral("title"))).toString();
    if (title.isEmpty())
        title = trimWhite(fileTitle).toString();
    if (title.isEmpty())
        title = untitled;

    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title, now);
    QList<ScreenplayElement> elements = FountainElementRules::parseBody(titlePage.body, 1);
    // A body without elements leaves the ones that blank() put in the model.
    if (!elements.isEmpty())
        model.elements = std::move(elements);

    const QString author = trimWhite(titlePage.fields.value(QStringLiteral("authors"))).toString();
    if (!author.isEmpty() && !isLegacyPlaceholder(author))
        model.meta.author = author;
    // Written even when the title came from the file name or the fallback, so the title page and
    // the model agree.
    model.updateTitlePageField(QStringLiteral("title"), title);
    for (const QString& key : {QStringLiteral("authors"), QStringLiteral("contact"), QStringLiteral("credit"),
                               QStringLiteral("source"), QStringLiteral("draftDate")}) {
        // A missing or blank field is passed over, which leaves what blank() set for it.
        const QString value = titlePage.fields.value(key);
        if (!trimWhite(value).isEmpty())
            model.updateTitlePageField(key, value);
    }
    // The page's other keys (copyright, notes, revision, ...) are kept beside them, so that they are
    // written back; a key the title page uses for something else is kept under another name.
    for (auto it = titlePage.fields.cbegin(); it != titlePage.fields.cend(); ++it) {
        if (NativeTitlePage::textFields().contains(it.key()) || trimWhite(it.value()).isEmpty())
            continue;
        model.updateTitlePageField(it.key() == u"styles" ? QStringLiteral("styles text") : it.key(), it.value());
    }
    model.titlePage = NativeTitlePage::normalized(model.titlePage);
    if (notesBlock)
        model.notes = notesBlock->notes;
    model.app = QStringLiteral("quirewell");
    model.updatedAt = scriptTimestamp(now);
    // Computed from the model's elements, so it must come after they are set.
    model.stats = ScreenplayMeasure::oneOffStats(model.elements);
    return model;
}

std::optional<QList<ScreenplayScriptNote>> scriptNotes(const QString& text, const QDateTime& now)
{
    // The text is searched as given, without unifying its line ends. A block with an empty array
    // returns an empty list; nothing is returned only when no block can be read.
    if (auto block = findNotesBlock(text, now))
        return std::move(block->notes);
    return std::nullopt;
}

QMap<QString, QString> titlePageFields(const QStringList& lines, Source source)
{
    return FountainTitlePage::split(lines, source).fields;
}

QString stripInlineMarkup(const QString& text)
{
    // Escaped markers are literal text: each escape stands as a private-use character the text does not
    // hold while the emphasis pairs are removed, and becomes its character again afterwards.
    constexpr char16_t firstSpare = 0xE000;
    constexpr char16_t lastSpare = 0xF8FF;
    // One flag for each of the 6400 private-use characters from U+E000 to U+F8FF. A character the
    // text already holds can't stand for an escape, or it would be turned into a marker at the
    // end.
    std::vector<bool> held(lastSpare - firstSpare + 1);
    for (const QChar c : text) {
        if (c.unicode() >= firstSpare && c.unicode() <= lastSpare)
            held[c.unicode() - firstSpare] = true;
    }
    QHash<char16_t, QChar> escapes;
    char16_t spare = firstSpare;
    QString stripped;
    stripped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()
            && (text[i + 1] == u'\\' || text[i + 1] == u'*' || text[i + 1] == u'_' || text[i + 1] == u'`'
                || text[i + 1] == u':')) {
            const QChar literal = text[++i];
            // `spare` only moves forward, so each escape gets a character of its own, which leads
            // back to exactly one literal. In \*a\* **b** the two escaped stars are hidden from
            // the pattern, only the pair around b goes, and the result is *a* b.
            while (spare <= lastSpare && held[spare - firstSpare])
                ++spare;
            if (spare > lastSpare) {
                stripped.append(literal);
                continue;
            }
            escapes.insert(spare, literal);
            stripped.append(QChar(spare++));
        } else {
            stripped.append(c);
        }
    }
    if (stripped.contains(u'*')) {
        // One pattern serves all three strengths. It needs text without stars between the marks,
        // so a lone star, as in "2 * 3", stays. If the replacement fails, the text keeps its
        // marks.
        static const IcuRegex stars = IcuRegex::builtIn(QStringLiteral("\\*{1,3}([^*]+)\\*{1,3}"));
        if (auto replaced = stars.replaceAll(stripped, QStringLiteral("$1")))
            stripped = std::move(*replaced);
    }
    if (stripped.contains(u'_')) {
        static const IcuRegex underlines = IcuRegex::builtIn(QStringLiteral("_([^_]+)_"));
        if (auto replaced = underlines.replaceAll(stripped, QStringLiteral("$1")))
            stripped = std::move(*replaced);
    }
    // The literals return only after both patterns have run; any earlier and they would be taken
    // for emphasis.
    if (!escapes.isEmpty()) {
        for (QChar& c : stripped) {
            if (const auto it = escapes.constFind(c.unicode()); it != escapes.cend())
                c = *it;
        }
    }
    return trimWhite(stripped).toString();
}

} // namespace NativeFountainParser
