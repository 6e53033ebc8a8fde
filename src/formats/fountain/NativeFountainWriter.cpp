// The Fountain writer: each element gets a fixed paragraph by its type, with the marker that forces the
// type where the reader would otherwise guess. A character paragraph holds the character and the
// parentheticals and dialogue of its side that follow it. The text is read back once, only when the
// script has notes, so that the notes name the elements by the ids the reader will give them.
#include "formats/fountain/NativeFountainWriter.h"
#include "formats/LoneSurrogates.h"

#include "formats/FormatsLogging.h"
#include "formats/fountain/FountainBlocks.h"
#include "formats/fountain/FountainElementRules.h"
#include "formats/fountain/FountainText.h"
#include "formats/fountain/FountainTitlePage.h"
#include "formats/fountain/NativeFountainParser.h"
#include "model/NativeTitlePage.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayScriptNoteAnchoring.h"
#include "platform/Base64.h"
#include "platform/JsonWriter.h"

#include <QHash>

#include <optional>

using namespace FountainText;

namespace NativeFountainWriter {

namespace {

constexpr ElementType characterType = ElementType::Character;
constexpr ElementType parentheticalType = ElementType::Parenthetical;
constexpr ElementType dialogueType = ElementType::Dialogue;

QString unifiedLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Action starting with one of these would read back as the marker's type, or lose its "!".
bool startsWithMarker(const QString& text)
{
    static const QStringView markers[] = {u"@", u"#", u"~", u"=", u">", u"/*", u"!"};
    for (const QStringView marker : markers) {
        if (text.startsWith(marker))
            return true;
    }
    return false;
}

// A backslash the reader would take for an escape is doubled, so that it reads back as it stands.
QString escapedBackslashes(const QString& text)
{
    if (!text.contains(u'\\'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'\\' || next == u'*' || next == u'_' || next == u'`' || next == u'.')
                out.append(u'\\');
        }
    }
    return out;
}

// The text of a line of speech, each empty line in it written as Fountain's blank line inside a speech,
// which does not end it.
QString speechLines(QString text)
{
    if (!text.contains(u'\n'))
        return text;
    QStringList lines = unifiedLineBreaks(std::move(text)).split(u'\n');
    for (QString& line : lines) {
        if (trimSpaces(line).isEmpty())
            line = QStringLiteral("  ");
    }
    return lines.join(u'\n');
}

// The name as it stands: "@" keeps "McCLANE" as typed.
QString characterCue(const ScreenplayElement& character)
{
    QString cue = u'@' + escapedBackslashes(character.text());
    if (character.dualDialogue() == DualDialogueSide::Right)
        cue += QStringLiteral(" ^");
    return cue;
}

// Whether the paragraph reads back as one element of the type.
bool readsAs(const QString& paragraph, ElementType type)
{
    const QList<ScreenplayElement> read = FountainElementRules::parseParagraph(paragraph);
    return read.size() == 1 && read.first().type() == type;
}

// The paragraph, or "!" and the paragraph when it would read as something else than the element's type
// (Fountain has no shots or acts of its own: those that do not read back come back as action, in their
// case).
QString forcedUnlessReadsAs(const QString& paragraph, ElementType type)
{
    return readsAs(paragraph, type) ? paragraph : u'!' + paragraph;
}

// The paragraph of an element other than a character; empty for an action with no text.
QString fountainBlock(const ScreenplayElement& element)
{
    const ElementType type = element.type();
    const QString text = escapedBackslashes(element.text());
    switch (type) {
    case ElementType::Scene: {
        const QString heading = upper(text);
        QString paragraph = matchesScenePattern(heading) ? heading : u'.' + heading;
        const QStringView number = trimWhite(element.sceneNumber().value_or(QString()));
        if (!number.isEmpty())
            paragraph += QStringLiteral(" #") + number + u'#';
        return paragraph;
    }
    case ElementType::Action:
    case ElementType::General:
        if (trimWhite(text).isEmpty())
            return {};
        if (text.startsWith(u'.') || text == upper(text) || startsWithMarker(text))
            return u'!' + text;
        return forcedUnlessReadsAs(text, ElementType::Action);
    case ElementType::Transition:
        return u'>' + text;
    case ElementType::Centered:
        return QStringLiteral("> ") + text + QStringLiteral(" <");
    case ElementType::Lyrics:
        return u'~' + text;
    case ElementType::Outline1:
        return QStringLiteral("# ") + text;
    case ElementType::Outline2:
        return QStringLiteral("## ") + text;
    case ElementType::Outline3:
        return QStringLiteral("### ") + text;
    case ElementType::Summary:
        return QStringLiteral("= ") + text;
    case ElementType::Note:
        return QStringLiteral("/* ") + text + QStringLiteral(" */");
    case ElementType::Shot:
    case ElementType::NewAct:
    case ElementType::EndOfAct:
    case ElementType::Sequence:
        return trimWhite(text).isEmpty() ? QString() : forcedUnlessReadsAs(text, type);
    case ElementType::Character:
    case ElementType::Parenthetical:
    case ElementType::Dialogue:
    case ElementType::CastList:
    case ElementType::Other:
        break;
    }
    return u'!' + text;
}

// Title-page values carry no emphasis: their markers and backslashes are written as escapes.
QString escapedTitleValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\' || c == u'*' || c == u'_' || c == u'`')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

// A key the reader keeps beyond the six ("copyright", "notes", ...): lower-case letters and spaces.
bool isKeptKey(const QString& key)
{
    if (key.isEmpty() || NativeTitlePage::textFields().contains(key))
        return false;
    for (const QChar c : key) {
        if (!((c >= u'a' && c <= u'z') || c == u' '))
            return false;
    }
    return key.front() != u' ' && key.back() != u' ';
}

QString labelOf(const QString& key)
{
    return key.front().toUpper() + key.sliced(1);
}

std::optional<QString> titlePageParagraph(const QuirewellDocumentModel& model)
{
    static const std::pair<QString, QString> labels[] = {
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("credit"), QStringLiteral("Credit")},
        {QStringLiteral("authors"), QStringLiteral("Author")},
        {QStringLiteral("source"), QStringLiteral("Source")},
        {QStringLiteral("draftDate"), QStringLiteral("Draft date")},
        {QStringLiteral("contact"), QStringLiteral("Contact")},
    };
    const QMap<QString, QString> fields = model.titlePageFields();
    QList<std::pair<QString, QString>> written(std::begin(labels), std::end(labels));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (isKeptKey(it.key()))
            written.append({it.key(), labelOf(it.key())});
    }
    QStringList lines;
    for (const auto& [key, label] : written) {
        const QString value = trimWhite(unifiedLineBreaks(fields.value(key))).toString();
        if (value.isEmpty() || NativeTitlePage::legacyPlaceholders().contains(value))
            continue;
        // An empty line would end the title page and spill the rest into the body; the reader leaves
        // empty lines out of a value anyway.
        QStringList valueLines;
        for (const QString& line : value.split(u'\n')) {
            if (!trimSpaces(line).isEmpty())
                valueLines.append(escapedTitleValue(line));
        }
        if (valueLines.size() == 1) {
            lines.append(label + QStringLiteral(": ") + valueLines.first());
        } else {
            lines.append(label + u':');
            for (QString& line : valueLines) {
                // A line that would read as a key of its own keeps its colon as text.
                if (FountainTitlePage::startsAField(line))
                    line.insert(line.indexOf(u':'), u'\\');
                lines.append(u'\t' + line);
            }
        }
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

// A body paragraph and the model elements written in it.
struct Paragraph {
    QString text;
    qsizetype firstElement = 0;
    qsizetype elementCount = 0;
};

QList<Paragraph> bodyParagraphs(const QList<ScreenplayElement>& elements)
{
    QList<Paragraph> paragraphs;
    for (qsizetype i = 0; i < elements.size();) {
        const ScreenplayElement& element = elements[i];
        if (element.pageBreakBefore().value_or(false))
            paragraphs.append({QStringLiteral("==="), i, 0});
        if (element.type() != characterType) {
            if (QString text = fountainBlock(element); !text.isEmpty())
                paragraphs.append({std::move(text), i, 1});
            ++i;
            continue;
        }
        QString text = characterCue(element);
        std::optional<ElementType> lastLine; // the type of the last element written under the cue
        qsizetype next = i + 1;
        for (; next < elements.size(); ++next) {
            const ScreenplayElement& joined = elements[next];
            if ((joined.type() != parentheticalType && joined.type() != dialogueType)
                || joined.dualDialogue() != element.dualDialogue())
                break;
            // An empty line would end the speech; an empty element reads back as nothing anyway.
            if (trimWhite(joined.text()).isEmpty())
                continue;
            // Fountain's blank line inside a speech (two spaces) parts a dialogue from the one before it.
            if (joined.type() == dialogueType && lastLine && *lastLine == dialogueType)
                text += QStringLiteral("\n  ");
            lastLine = joined.type();
            text += u'\n';
            // Line cleaning would take a leading "." off the dialogue.
            if (joined.type() == dialogueType && joined.text().startsWith(u'.'))
                text += u'\\';
            text += speechLines(escapedBackslashes(joined.text()));
        }
        paragraphs.append({std::move(text), i, next - i});
        i = next;
    }
    return paragraphs;
}

// The notes with their anchors moved to the elements the reader will make of the body: one to one where a
// paragraph reads back as the elements written in it, else by their place in the whole script text.
std::optional<QString> notesParagraph(const QuirewellDocumentModel& model, const QList<Paragraph>& paragraphs)
{
    if (model.notes.isEmpty())
        return std::nullopt;

    QStringList bodyLines;
    QList<qsizetype> paragraphBlocks; // blocks up to and including each paragraph
    for (const Paragraph& paragraph : paragraphs) {
        // As the reader will see it.
        QString text = paragraph.text;
        text.replace(QChar(0x00A0), u' ');
        const QStringList lines = unifiedLineBreaks(std::move(text)).split(u'\n');
        paragraphBlocks.append((paragraphBlocks.isEmpty() ? 0 : paragraphBlocks.last())
                               + FountainBlocks::group(lines).size());
        bodyLines.append(lines);
        bodyLines.append(QString());
    }
    QList<qsizetype> blockEnds;
    const QList<ScreenplayElement> readBack = FountainElementRules::parseBody(bodyLines, 1, &blockEnds);
    const auto elementsBefore = [&](qsizetype blocks) { return blocks == 0 ? 0 : blockEnds[blocks - 1]; };

    QHash<qsizetype, qsizetype> readBackIndex; // model element index to read-back index, where one to one
    readBackIndex.reserve(model.elements.size());
    // A comment that runs from one paragraph into the next joins them when the whole text is read; then
    // the paragraphs are not the text's blocks, and every note is placed by its place in the text.
    const bool paragraphsAreBlocks = !paragraphBlocks.isEmpty() && paragraphBlocks.last() == blockEnds.size();
    for (qsizetype p = 0; paragraphsAreBlocks && p < paragraphs.size(); ++p) {
        const qsizetype first = elementsBefore(p == 0 ? 0 : paragraphBlocks[p - 1]);
        const qsizetype count = elementsBefore(paragraphBlocks[p]) - first;
        if (count == paragraphs[p].elementCount) {
            for (qsizetype k = 0; k < count; ++k)
                readBackIndex.insert(paragraphs[p].firstElement + k, first + k);
        }
    }

    QHash<qint64, qsizetype> elementIndex;
    elementIndex.reserve(model.elements.size());
    for (qsizetype i = model.elements.size() - 1; i >= 0; --i)
        elementIndex.insert(model.elements[i].id(), i);

    JsonWriter json(JsonFormat{JsonFormat::Layout::Compact, false, true});
    json.beginArray();
    for (const ScreenplayScriptNote& note : model.notes) {
        ScreenplayScriptNote written = note;
        const qsizetype index = elementIndex.value(note.elementId(), -1);
        if (const auto found = readBackIndex.constFind(index); found != readBackIndex.cend()) {
            const ScreenplayElement& target = readBack[*found];
            written.setElementId(target.id());
            // A text that reads back changed (white space, case) keeps the note inside it.
            if (target.text() != model.elements[index].text()) {
                const qint64 length = target.text().size();
                written.setOffset(qBound<qint64>(0, note.offset(), length));
                written.setLength(qBound<qint64>(0, note.length(), length - written.offset()));
            }
        } else if (!readBack.isEmpty()) {
            const ScriptTextRange range = ScreenplayScriptNoteAnchoring::globalRange(note, model.elements);
            written = ScreenplayScriptNoteAnchoring::note(note, range, readBack);
        }
        written.write(json);
    }
    json.endArray();
    const auto bytes = json.finish();
    if (!bytes) {
        qCWarning(lcFormats) << "script notes left out of the Fountain text:" << bytes.error().text();
        return std::nullopt;
    }
    return NativeFountainParser::scriptNotesPrefix.toString() + Base64::encode(*bytes) + QStringLiteral(" */");
}

} // namespace

QString text(const QuirewellDocumentModel& model)
{
    const std::optional<QString> titlePage = titlePageParagraph(model);
    const QList<Paragraph> body = bodyParagraphs(model.elements);

    QStringList paragraphs;
    paragraphs.reserve(body.size() + 2);
    if (titlePage)
        paragraphs.append(*titlePage);
    for (const Paragraph& paragraph : body)
        paragraphs.append(paragraph.text);
    if (const std::optional<QString> notes = notesParagraph(model, body))
        paragraphs.append(*notes);

    QString text = paragraphs.join(QStringLiteral("\n\n")) + u'\n';
    // Without a title page, a first paragraph of "Key: value" lines (after notes, if any) could be read
    // as one and leave the body; a blank line before it keeps it there.
    if (!titlePage && !body.isEmpty()
        && (FountainTitlePage::couldBeOne(body.first().text.split(u'\n'))
            || FountainTitlePage::split(text.split(u'\n'), NativeFountainParser::Source::FountainFile).found))
        text.prepend(u'\n');
    return text;
}

QByteArray data(const QuirewellDocumentModel& model)
{
    // UTF-8 cannot hold an unpaired surrogate; it becomes the replacement character, as the reader
    // would show it.
    return withoutLoneSurrogates(text(model)).toUtf8();
}

} // namespace NativeFountainWriter
