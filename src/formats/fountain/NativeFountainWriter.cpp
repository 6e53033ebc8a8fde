// The Fountain writer reads back every paragraph it is about to write with the reader's own element
// rules. Where the plain form of an element would read as another kind (a lower-case action after a
// character reads as dialogue, "int. kitchen" as a scene heading, a multi-line all-capitals action as a
// character), it takes the next form that reads back right: with a marker, then on one line. What it
// reads back also tells where each element will be, so the notes block names the elements by the ids
// the reader will give them.
#include "formats/fountain/NativeFountainWriter.h"
#include "formats/LoneSurrogates.h"

#include "formats/FormatsLogging.h"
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

const QString characterType = QStringLiteral("character");
const QString parentheticalType = QStringLiteral("parenthetical");
const QString dialogueType = QStringLiteral("dialogue");
const QString actionType = QStringLiteral("action");
const QString sceneType = QStringLiteral("scene");
const QString rightSide = QStringLiteral("right");

QString unifiedLineBreaks(QString text)
{
    text.replace(QChar(0x00A0), u' ');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString flattened(QString text)
{
    return text.replace(u'\n', u' ');
}

// Doubles each backslash that the reader would take as an escape; with `dots`, also before ".". At the
// start of a line, a leading "." gets a backslash so that line cleaning does not remove it.
QString escaped(QStringView text, bool atLineStart, bool dots = true)
{
    QString out;
    out.reserve(text.size() + 2);
    if (atLineStart && text.startsWith(u'.'))
        out.append(u'\\');
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'\\' || next == u'*' || next == u'_' || next == u'`' || (dots && next == u'.'))
                out.append(u'\\');
        }
    }
    return out;
}

// Title-page values lose their emphasis markers on reading; literal ones are escaped.
QString escapedTitleText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool escapesNext = c == u'\\' && i + 1 < text.size()
            && (text[i + 1] == u'\\' || text[i + 1] == u'*' || text[i + 1] == u'_' || text[i + 1] == u'`');
        if (c == u'*' || c == u'_' || escapesNext)
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

bool startsWithMarker(const QString& text)
{
    static const QStringView markers[] = {u".", u"@", u"#", u"~", u"=", u">", u"/*", u"!"};
    for (const QStringView marker : markers) {
        if (text.startsWith(marker))
            return true;
    }
    return false;
}

// A line that would end a paragraph, or stand as a block of its own inside one.
bool breaksParagraph(const QString& line)
{
    const QStringView trimmed = trimSpaces(line);
    return trimmed.isEmpty() || FountainElementRules::standsAlone(trimmed);
}

// Dialogue that reads like a parenthetical ("(a b)") on two lines, neither of which does; the reader joins
// them with the space they were cut at.
QString splitParentheticalLook(const QString& line)
{
    for (qsizetype i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == u' ' && line[i - 1] != u')' && line[i + 1] != u'(')
            return line.left(i) + u'\n' + line.mid(i + 1);
    }
    return line;
}

// A left-hand character straight after a left-hand dialogue block stands in a chain of dual blocks
// ("A", "B ^", "C ^" read as A and B left, C right): it was written with a caret, which made the block
// before it left, before the next caret made it left too.
bool continuesDualChain(const QList<ScreenplayElement>& elements, qsizetype index)
{
    if (index == 0 || elements[index].dualDialogue() != u"left")
        return false;
    const ScreenplayElement& before = elements[index - 1];
    return before.dualDialogue() == u"left"
        && (before.type() == characterType || before.type() == parentheticalType || before.type() == dialogueType);
}

// What an element should read back as.
struct Expected {
    QString type;
    QString text;
    QString sceneNumber;
    bool right = false;
};

bool matches(const QList<ScreenplayElement>& read, const Expected& expected)
{
    if (read.size() != 1)
        return false;
    const ScreenplayElement& only = read.first();
    return only.type() == expected.type && only.text() == expected.text
        && only.sceneNumber().value_or(QString()) == expected.sceneNumber && !only.pageBreakBefore()
        && (only.dualDialogue() == rightSide) == expected.right;
}

class Writer {
public:
    explicit Writer(const QuirewellDocumentModel& model) : m_model(model) {}

    QString text();

private:
    QList<ScreenplayElement> readBack(const QString& paragraph) const;
    void append(const QString& paragraph, qsizetype firstElement, qsizetype elementCount);
    qsizetype characterParagraph(qsizetype index);
    std::optional<QString> standaloneParagraph(const ScreenplayElement& element);
    std::optional<QString> firstReadingAs(const Expected& expected, const QStringList& candidates);
    std::optional<QString> titlePageParagraph() const;
    std::optional<QString> notesParagraph() const;

    const QuirewellDocumentModel& m_model;
    QStringList m_paragraphs;
    QList<ScreenplayElement> m_readBack;
    QHash<qsizetype, qsizetype> m_readBackIndex; // model element index to read-back index, where one to one
};

QList<ScreenplayElement> Writer::readBack(const QString& paragraph) const
{
    // Any text after the paragraph would do; one is assumed so that a lone cue reads as a character.
    return FountainElementRules::parseBody(paragraph.split(u'\n'), 1,
                                           m_readBack.isEmpty() ? nullptr : &m_readBack.last(),
                                           QStringLiteral("X"));
}

void Writer::append(const QString& paragraph, qsizetype firstElement, qsizetype elementCount)
{
    m_paragraphs.append(paragraph);
    QList<ScreenplayElement> read = readBack(paragraph);
    for (const ScreenplayElement& element : read) {
        if (element.type() == characterType && element.dualDialogue() == rightSide) {
            FountainElementRules::markPreviousDialogueBlockAsDual(m_readBack);
            break;
        }
    }
    if (read.size() == elementCount) {
        for (qsizetype k = 0; k < elementCount; ++k)
            m_readBackIndex.insert(firstElement + k, m_readBack.size() + k);
    }
    m_readBack.append(std::move(read));
}

// A character with the parentheticals and dialogue of its side that follow it; returns the index after
// the last element written.
qsizetype Writer::characterParagraph(qsizetype index)
{
    const QList<ScreenplayElement>& elements = m_model.elements;
    const ScreenplayElement& character = elements[index];
    QString cue = QStringLiteral("@") + escaped(upper(flattened(unifiedLineBreaks(character.text()))), false);
    if (character.dualDialogue() == rightSide || continuesDualChain(elements, index))
        cue += QStringLiteral(" ^");
    QStringList lines{cue};
    qsizetype next = index + 1;
    for (; next < elements.size(); ++next) {
        const ScreenplayElement& candidate = elements[next];
        if ((candidate.type() != parentheticalType && candidate.type() != dialogueType)
            || candidate.dualDialogue() != character.dualDialogue() || candidate.pageBreakBefore().value_or(false))
            break;
        QString line = escaped(flattened(unifiedLineBreaks(candidate.text())), true);
        // A line such as "= x" would stand as a block of its own; the reader drops one leading "." from
        // the dialogue after a cue or parenthetical, so that form keeps it in the paragraph.
        if (breaksParagraph(line)) {
            if (trimSpaces(line).isEmpty() || elements[next - 1].type() == dialogueType)
                break;
            line.prepend(u'.');
        }
        if (candidate.type() == dialogueType && FountainElementRules::isParenthetical(line))
            line = splitParentheticalLook(line);
        lines.append(line);
    }
    append(lines.join(u'\n'), index, next - index);
    return next;
}

std::optional<QString> Writer::firstReadingAs(const Expected& expected, const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (matches(readBack(candidate), expected))
            return candidate;
    }
    return std::nullopt;
}

// The paragraph of an element outside a character paragraph, or nothing for an element with no text.
std::optional<QString> Writer::standaloneParagraph(const ScreenplayElement& element)
{
    const QString& type = element.type();
    const QString text = unifiedLineBreaks(element.text());
    const QString flat = flattened(text);
    const QString readText = normalizeWhitespace(flat);
    const bool right = element.dualDialogue() == rightSide;

    const auto marked = [&](const QString& before, const QString& after) {
        const QStringList candidates{before + escaped(text, false) + after, before + escaped(flat, false) + after};
        return firstReadingAs({type, readText, {}, false}, candidates).value_or(candidates.first());
    };
    const auto asAction = [&] {
        const QStringList candidates{u'!' + escaped(text, false), u'!' + escaped(flat, false)};
        return firstReadingAs({actionType, readText, {}, false}, candidates).value_or(candidates.last());
    };

    if (type == sceneType) {
        const QString number = trimWhite(unifiedLineBreaks(element.sceneNumber().value_or(QString()))).toString();
        const auto heading = [&](const QString& source) {
            const QString upperText = upper(source);
            QString paragraph = matchesScenePattern(upperText) ? escaped(upperText, true)
                                                                : u'.' + escaped(upperText, true);
            if (!number.isEmpty())
                paragraph += QStringLiteral(" #") + escaped(number, false) + u'#';
            return paragraph;
        };
        const QStringList candidates{heading(text), heading(flat)};
        const Expected expected{type, normalizeWhitespace(upper(flat)),
                                trimSpaces(normalizeWhitespace(upper(number))).toString(), false};
        return firstReadingAs(expected, candidates).value_or(candidates.first());
    }
    if (type == u"transition")
        return marked(QStringLiteral(">"), {});
    if (type == u"centered")
        return marked(QStringLiteral("> "), QStringLiteral(" <"));
    if (type == u"lyrics")
        return marked(QStringLiteral("~"), {});
    if (type == u"outline-1")
        return marked(QStringLiteral("# "), {});
    if (type == u"outline-2")
        return marked(QStringLiteral("## "), {});
    if (type == u"outline-3")
        return marked(QStringLiteral("### "), {});
    if (type == u"summary")
        return marked(QStringLiteral("= "), {});
    if (type == u"note")
        return marked(QStringLiteral("/* "), QStringLiteral(" */"));
    if (type == u"shot" || type == u"new-act" || type == u"end-of-act" || type == u"sequence") {
        const QStringList candidates{escaped(upper(text), true), escaped(upper(flat), true)};
        return firstReadingAs({type, normalizeWhitespace(upper(flat)), {}, false}, candidates)
            .value_or(candidates.first());
    }

    if (readText.isEmpty())
        return std::nullopt;
    if (type == actionType || type == u"general") {
        const bool forced = text.startsWith(u'.') || text == upper(text) || startsWithMarker(text);
        if (!forced) {
            if (auto plain = firstReadingAs({actionType, readText, {}, false}, {escaped(text, true)}))
                return plain;
        }
        return asAction();
    }
    if (type == parentheticalType || type == dialogueType) {
        if (auto plain = firstReadingAs({type, readText, {}, right}, {escaped(text, true), escaped(flat, true)}))
            return plain;
    }
    return asAction();
}

std::optional<QString> Writer::titlePageParagraph() const
{
    static const std::pair<QString, QString> labels[] = {
        {QStringLiteral("title"), QStringLiteral("Title")},         {QStringLiteral("credit"), QStringLiteral("Credit")},
        {QStringLiteral("authors"), QStringLiteral("Author")},      {QStringLiteral("source"), QStringLiteral("Source")},
        {QStringLiteral("draftDate"), QStringLiteral("Draft date")}, {QStringLiteral("contact"), QStringLiteral("Contact")},
    };
    const QMap<QString, QString> fields = m_model.titlePageFields();
    QStringList lines;
    for (const auto& [key, label] : labels) {
        const QString value = trimWhite(unifiedLineBreaks(fields.value(key))).toString();
        if (value.isEmpty() || NativeTitlePage::legacyPlaceholders().contains(value))
            continue;
        // An empty line would end the title page and spill the rest into the body; the reader leaves
        // empty lines out of a value anyway.
        QStringList valueLines;
        for (const QString& line : value.split(u'\n')) {
            if (!trimSpaces(line).isEmpty())
                valueLines.append(escapedTitleText(line));
        }
        if (valueLines.size() == 1) {
            lines.append(label + QStringLiteral(": ") + valueLines.first());
        } else {
            lines.append(label + u':');
            for (const QString& line : valueLines)
                lines.append(u'\t' + line);
        }
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

std::optional<QString> Writer::notesParagraph() const
{
    if (m_model.notes.isEmpty())
        return std::nullopt;
    QList<ScreenplayElement> readBack = m_readBack;
    for (qsizetype k = 0; k < readBack.size(); ++k)
        readBack[k].setId(k + 1);

    QHash<qint64, qsizetype> elementIndex;
    for (qsizetype i = m_model.elements.size() - 1; i >= 0; --i)
        elementIndex.insert(m_model.elements[i].id(), i);

    JsonWriter json(JsonFormat{JsonFormat::Layout::Compact, false, true});
    json.beginArray();
    for (const ScreenplayScriptNote& note : m_model.notes) {
        ScreenplayScriptNote written = note;
        const qsizetype index = elementIndex.value(note.elementId(), -1);
        if (const auto found = m_readBackIndex.constFind(index); found != m_readBackIndex.cend()) {
            const ScreenplayElement& target = readBack[*found];
            written.setElementId(target.id());
            // A text that reads back changed (white space, case) keeps the note inside it.
            if (target.text() != m_model.elements[index].text()) {
                const qint64 length = target.text().size();
                written.setOffset(qBound<qint64>(0, note.offset(), length));
                written.setLength(qBound<qint64>(0, note.length(), length - written.offset()));
            }
        } else if (!readBack.isEmpty()) {
            const ScriptTextRange range = ScreenplayScriptNoteAnchoring::globalRange(note, m_model.elements);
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

QString Writer::text()
{
    const std::optional<QString> titlePage = titlePageParagraph();
    if (titlePage)
        m_paragraphs.append(*titlePage);
    const qsizetype bodyStart = m_paragraphs.size();

    const QList<ScreenplayElement>& elements = m_model.elements;
    for (qsizetype i = 0; i < elements.size();) {
        if (elements[i].pageBreakBefore().value_or(false))
            m_paragraphs.append(QStringLiteral("==="));
        if (elements[i].type() == characterType) {
            i = characterParagraph(i);
            continue;
        }
        if (const std::optional<QString> paragraph = standaloneParagraph(elements[i]))
            append(*paragraph, i, 1);
        ++i;
    }
    if (const std::optional<QString> notes = notesParagraph())
        m_paragraphs.append(*notes);

    QString text = m_paragraphs.join(QStringLiteral("\n\n")) + u'\n';
    // Without a title page, a first paragraph of "Key: value" lines would be taken for one; a blank line
    // before it keeps it in the body.
    if (!titlePage && m_paragraphs.size() > bodyStart
        && FountainTitlePage::split(m_paragraphs[bodyStart].split(u'\n'), NativeFountainParser::Source::FountainFile)
               .found)
        text.prepend(u'\n');
    return text;
}

} // namespace

QString text(const QuirewellDocumentModel& model)
{
    return Writer(model).text();
}

QByteArray data(const QuirewellDocumentModel& model)
{
    // UTF-8 cannot hold an unpaired surrogate; it becomes the replacement character, as the reader
    // would show it.
    return withoutLoneSurrogates(text(model)).toUtf8();
}

} // namespace NativeFountainWriter
