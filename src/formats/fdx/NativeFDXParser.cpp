/*
 * Turns the bytes of an FDX file into a document model. `stream` feeds the XML events to one
 * FDXParserDelegate, which gathers script elements, title-page fields and script notes; `parse`
 * then closes the delegate with `finishDocument` and builds the model from what it holds. Elements
 * enter the model before the notes, because each note is anchored against the model's element
 * list. Malformed or too deeply nested XML, and XML without a FinalDraft element, come back as a
 * FormatError with no model.
 */
#include "formats/fdx/NativeFDXParser.h"

#include "formats/LoneSurrogates.h"
#include "formats/fdx/FDXParserDelegate.h"
#include "layout/ScreenplayMeasure.h"
#include "model/NativeTitlePage.h"
#include "model/ScreenplayScriptNoteAnchoring.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace NativeFDXParser {

namespace {

const QString untitled = QStringLiteral("Untitled Screenplay");

// Streams the document through the delegate. The stream reader never fetches external entities; an
// entity it cannot resolve arrives as a reference with no text and is skipped.
std::optional<FormatError> stream(const QByteArray& bytes, FDXParserDelegate& delegate)
{
    QXmlStreamReader reader(bytes);
    // With namespaces off, a prefix the file never declares is no error, and `qualifiedName` gives
    // names just as written, prefix included.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root element counts as 1, so with a `maxDepth` of 256 the 257th open element
            // ends the reading before the delegate sees it.
            if (++depth > maxDepth)
                return FormatError::notWellFormed(
                    QStringLiteral("elements nested deeper than %1 at line %2").arg(maxDepth).arg(reader.lineNumber()));
            // Start and end names are both lower-cased, so the delegate gets matching pairs
            // whatever case the file uses; attributes pass unchanged.
            delegate.startElement(reader.qualifiedName().toString().toLower(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            delegate.endElement(reader.qualifiedName().toString().toLower());
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA())
                // An encoding such as UTF-7 can carry half of a surrogate pair; it reads as U+FFFD, as the
                // writer would write it.
                delegate.characters(withoutLoneSurrogates(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    // `atEnd` is also true after an error, so leaving the loop does not mean the document was
    // complete. By now the delegate may hold part of a script, which `parse` drops.
    if (reader.hasError())
        return FormatError::notWellFormed(QStringLiteral("%1 (line %2, column %3)")
                                              .arg(reader.errorString())
                                              .arg(reader.lineNumber())
                                              .arg(reader.columnNumber()));
    return std::nullopt;
}

bool isLegacyPlaceholder(const QString& value)
{
    QString unified = value;
    // Pairs go first: replacing single carriage returns before them would turn one "\r\n" into two
    // line feeds.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return NativeTitlePage::legacyPlaceholders().contains(unified.trimmed());
}

ScreenplayScriptNote scriptNote(const FDXParserDelegate::ImportedScriptNote& imported,
                                const FDXParserDelegate& delegate, const QList<ScreenplayElement>& elements)
{
    ScreenplayScriptNote note;
    note.setId(imported.id);
    note.setTitle(imported.title);
    note.setBody(imported.body);
    note.setType(imported.type);
    note.setCreatedAt(imported.createdAt);
    note.setUpdatedAt(imported.updatedAt);
    note.setWriterName(imported.writerName);
    note.setColor(ScreenplayScriptNote::normalizedColor(imported.color));
    note.setResolved(false);
    // A provisional anchor at the start of the script, with id 1 when there are no elements; the
    // range computed below is what the anchoring call works from.
    note.setElementId(elements.isEmpty() ? 1 : elements.first().id());
    note.setOffset(0);
    note.setLength(0);
    // The file counts its own paragraph texts; the elements hold them collapsed.
    const qint64 start = delegate.scriptPosition(std::max<qint64>(imported.rangeStart, 0));
    // A range that ends before it starts becomes empty at its start: 40 to 12 is looked up as 40
    // to 40, giving length 0.
    const qint64 end = delegate.scriptPosition(std::max(imported.rangeEnd, imported.rangeStart));
    return ScreenplayScriptNoteAnchoring::note(note, {start, std::max<qint64>(end - start, 0)}, elements);
}

} // namespace

QString titleFromFilename(const QString& fileName)
{
    QString base = fileName;
    // Only the last suffix goes: "draft.v2.fdx" becomes "Draft.v2", and ".fdx" leaves an empty
    // title.
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0)
        base.truncate(dot);
    base.replace(u'_', u' ');
    base.replace(u'-', u' ');
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (word.isEmpty())
            return;
        // A first character outside the basic plane takes two QChars; upper-casing just one would
        // split the pair. The rest of the word keeps its case.
        const qsizetype first = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
        words.append(TextCase::upper(word.left(first)) + QStringView(word).sliced(first));
        word.clear();
    };
    for (const QChar c : base) {
        if (TextBoundaries::isWhitespaceOrNewline(c.unicode()))
            endWord();
        else
            word.append(c);
    }
    // The last word has no whitespace after it to end it.
    endWord();
    return words.join(u' ');
}

std::expected<QuirewellDocumentModel, FormatError> parse(const QByteArray& bytes, const QString& sourcePath,
                                                         const QDateTime& now)
{
    FDXParserDelegate delegate(now);
    if (const auto error = stream(bytes, delegate))
        return std::unexpected(*error);
    delegate.finishDocument();
    if (!delegate.sawFinalDraft())
        return std::unexpected(FormatError::corruptFile(QStringLiteral("no FinalDraft element")));

    const QMap<QString, QString>& titlePage = delegate.titlePage();
    QString title = titlePage.value(QStringLiteral("title"));
    if (title.isEmpty())
        title = titleFromFilename(QFileInfo(sourcePath).fileName());
    if (title.isEmpty())
        title = untitled;

    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title, now);
    // A file without script elements keeps those of the blank model, which is why the notes below
    // are anchored against `model.elements`.
    if (!delegate.elements().isEmpty())
        model.elements = delegate.elements();
    for (const auto& imported : delegate.scriptNotes())
        model.notes.append(scriptNote(imported, delegate, model.elements));

    const QString author = titlePage.value(QStringLiteral("authors"));
    if (!author.isEmpty() && !isLegacyPlaceholder(author))
        model.meta.author = author;
    // Written even when it came from the file name, so the title page agrees with the title the
    // model was made with.
    model.updateTitlePageField(QStringLiteral("title"), title);
    for (const QString& key : {QStringLiteral("authors"), QStringLiteral("contact"), QStringLiteral("credit"),
                               QStringLiteral("source"), QStringLiteral("draftDate")}) {
        const QString value = titlePage.value(key);
        if (!value.isEmpty())
            model.updateTitlePageField(key, value);
    }
    // Fields beside the six (copyright, notes, …) are kept, as a Fountain title page's are; a key the title
    // page uses for something else is kept under another name.
    for (auto it = titlePage.cbegin(); it != titlePage.cend(); ++it) {
        if (NativeTitlePage::textFields().contains(it.key()) || it.value().isEmpty())
            continue;
        model.updateTitlePageField(it.key() == u"styles" ? QStringLiteral("styles text") : it.key(), it.value());
    }
    model.titlePage = NativeTitlePage::normalized(model.titlePage);

    model.app = QStringLiteral("quirewell");
    model.updatedAt = scriptTimestamp(now);
    model.stats = ScreenplayMeasure::oneOffStats(model.elements);
    return model;
}

} // namespace NativeFDXParser
