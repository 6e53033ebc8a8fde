// The file is written line by line rather than through an XML stream writer: its layout is fixed to the
// byte (indentation, one-line title-page paragraphs, attribute order, "&apos;"), so that exports diff
// cleanly, and the escaping below covers everything XML 1.0 asks of text and attribute values.
#include "formats/fdx/NativeFDXWriter.h"

#include "formats/fdx/FDXStyledText.h"
#include "formats/fdx/FDXTitlePage.h"
#include "model/NativeTitlePage.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayScriptNoteAnchoring.h"
#include "platform/Iso8601.h"

#include <QStringList>

#include <algorithm>

namespace NativeFDXWriter {

namespace {

constexpr QChar replacement(0xFFFD);

// The five entities, carriage returns as references (a parser turns a raw one into a line feed), and
// every character XML 1.0 forbids replaced by one character: a vertical tab or form feed by a line feed,
// the rest by U+FFFD. Inside attribute values line feeds and tabs are references too, since a parser
// turns raw ones into spaces.
QString escaped(QStringView text, bool attribute)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&':
            out.append(u"&amp;");
            continue;
        case u'<':
            out.append(u"&lt;");
            continue;
        case u'>':
            out.append(u"&gt;");
            continue;
        case u'"':
            out.append(u"&quot;");
            continue;
        case u'\'':
            out.append(u"&apos;");
            continue;
        case u'\r':
            out.append(u"&#13;");
            continue;
        case u'\n':
        case u'\v':
        case u'\f':
            out.append(attribute ? QStringView(u"&#10;") : QStringView(u"\n"));
            continue;
        case u'\t':
            out.append(attribute ? QStringView(u"&#9;") : QStringView(u"\t"));
            continue;
        case 0xFFFE:
        case 0xFFFF:
            out.append(replacement);
            continue;
        default:
            break;
        }
        if (c.unicode() < 0x20) {
            out.append(replacement);
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
        } else if (c.isSurrogate()) {
            out.append(replacement);
        } else {
            out.append(c);
        }
    }
    return out;
}

QString attribute(QStringView name, QStringView value)
{
    return name.toString() + QStringLiteral("=\"") + escaped(value, true) + u'"';
}

QString fdxType(ElementType type)
{
    switch (type) {
    case ElementType::Scene:
        return QStringLiteral("Scene Heading");
    case ElementType::Character:
        return QStringLiteral("Character");
    case ElementType::Dialogue:
        return QStringLiteral("Dialogue");
    case ElementType::Parenthetical:
        return QStringLiteral("Parenthetical");
    case ElementType::Transition:
        return QStringLiteral("Transition");
    case ElementType::Shot:
        return QStringLiteral("Shot");
    case ElementType::General:
        return QStringLiteral("General");
    case ElementType::Centered:
        return QStringLiteral("Centered");
    case ElementType::Lyrics:
        return QStringLiteral("Lyrics");
    case ElementType::CastList:
        return QStringLiteral("Cast List");
    case ElementType::NewAct:
        return QStringLiteral("New Act");
    case ElementType::EndOfAct:
        return QStringLiteral("End of Act");
    case ElementType::Summary:
        return QStringLiteral("Summary");
    case ElementType::Outline1:
        return QStringLiteral("Outline 1");
    case ElementType::Outline2:
        return QStringLiteral("Outline 2");
    case ElementType::Outline3:
        return QStringLiteral("Outline 3");
    // Types of their own, so that a comment stays a comment and a sequence a sequence when the file is
    // read again.
    case ElementType::Note:
        return QStringLiteral("Note");
    case ElementType::Sequence:
        return QStringLiteral("Sequence");
    case ElementType::Action:
    case ElementType::Other:
        break;
    }
    return QStringLiteral("Action");
}

// How each element's text is written, and where a place in the elements' texts stands in the written
// file. Emphasis markers that pair up are written as styled runs, which carry no markers, so the file has
// fewer places than the text: a reader gives the markers of a styled word to the word, a range's start
// goes to the character at or before it and its end to the first place at or after it. An element on
// which a note begins or ends between a marker and its word, where the file has no place, keeps its
// markers as characters, so that every note reads back where it stood.
class StyledTexts {
public:
    StyledTexts(const QList<ScreenplayElement>& elements, const QList<ScriptTextRange>& noteRanges)
    {
        qint64 model = 0;
        for (const ScreenplayElement& element : elements) {
            Placed placed{model, 0, element.text().size(), element.text().size(), std::nullopt, {}};
            if ((placed.runs = FDXStyledText::runs(element.text())))
                placed.map = FDXStyledText::render(*placed.runs, false, true).map;
            model += placed.modelLength + 1;
            m_placed.append(std::move(placed));
        }
        m_modelEnd = model;
        for (const ScriptTextRange& range : noteRanges) {
            keepPlaceFor(range.location, false);
            keepPlaceFor(range.location + range.length, true);
        }
        qint64 file = 0;
        for (Placed& placed : m_placed) {
            if (!placed.runs)
                placed.map.clear();
            placed.fileStart = file;
            placed.fileLength = placed.map.isEmpty() ? placed.modelLength : placed.map.size() - 1;
            file += placed.fileLength + 1;
        }
        m_fileEnd = file;
    }

    const std::optional<QList<FDXStyledText::Run>>& runs(qsizetype element) const { return m_placed[element].runs; }
    qint64 start(qint64 position) const { return file(position, false); }
    qint64 end(qint64 position) const { return file(position, true); }

private:
    struct Placed {
        qint64 modelStart = 0;
        qint64 fileStart = 0;
        qint64 modelLength = 0;
        qint64 fileLength = 0;
        std::optional<QList<FDXStyledText::Run>> runs;
        QList<qsizetype> map;
    };

    // The element whose text or separator holds the position, -1 past the last.
    qsizetype placedAt(qint64 position) const
    {
        const auto after = std::upper_bound(m_placed.cbegin(), m_placed.cend(), position,
                                            [](qint64 p, const Placed& placed) { return p < placed.modelStart; });
        if (after == m_placed.cbegin() || position >= m_modelEnd)
            return -1;
        return after - m_placed.cbegin() - 1;
    }

    // The index in the file text of an element for an offset in its text (at most the separator's).
    static qsizetype fileIndex(const Placed& placed, qint64 offset, bool end)
    {
        const auto& map = placed.map;
        const qsizetype index = end ? std::lower_bound(map.cbegin(), map.cend(), offset) - map.cbegin()
                                    : std::upper_bound(map.cbegin(), map.cend(), offset) - map.cbegin() - 1;
        return std::clamp<qsizetype>(index, 0, map.size() - 1);
    }

    void keepPlaceFor(qint64 position, bool end)
    {
        const qsizetype found = placedAt(position);
        if (found < 0 || !m_placed[found].runs)
            return;
        Placed& placed = m_placed[found];
        const qint64 offset = position - placed.modelStart;
        if (offset <= placed.modelLength && placed.map[fileIndex(placed, offset, end)] != offset)
            placed.runs.reset();
    }

    qint64 file(qint64 position, bool end) const
    {
        const qsizetype found = placedAt(position);
        if (found < 0)
            return m_fileEnd + std::max<qint64>(position - m_modelEnd, 0);
        const Placed* placed = &m_placed[found];
        const qint64 offset = position - placed->modelStart;
        if (placed->map.isEmpty())
            return placed->fileStart + offset;
        return placed->fileStart + fileIndex(*placed, offset, end);
    }

    QList<Placed> m_placed;
    qint64 m_modelEnd = 0;
    qint64 m_fileEnd = 0;
};

QString textRuns(const ScreenplayElement& element, const std::optional<QList<FDXStyledText::Run>>& runs)
{
    const QString revision = element.revised().value_or(false) ? QStringLiteral(" RevisionID=\"1\"") : QString();
    if (!runs)
        return QStringLiteral("<Text") + revision + u'>' + escaped(element.text(), false) + QStringLiteral("</Text>");
    QString out;
    for (const FDXStyledText::Run& run : *runs) {
        const QString style = FDXStyledText::styleAttribute(run.emphasis);
        out += QStringLiteral("<Text") + revision + (style.isEmpty() ? QString() : u' ' + attribute(u"Style", style))
            + u'>' + escaped(run.text, false) + QStringLiteral("</Text>");
    }
    return out;
}

void paragraphLines(const ScreenplayElement& element, const std::optional<QList<FDXStyledText::Run>>& runs,
                    const QString& indentation, QStringList& lines)
{
    QString start = indentation + QStringLiteral("<Paragraph ") + attribute(u"Type", fdxType(element.type()));
    if (element.sceneNumber() && !element.sceneNumber()->isEmpty())
        start += u' ' + attribute(u"Number", *element.sceneNumber());
    if (element.pageBreakBefore().value_or(false))
        start += QStringLiteral(" StartsNewPage=\"Yes\"");
    lines.append(start + u'>');
    lines.append(indentation + QStringLiteral("  ") + textRuns(element, runs));
    lines.append(indentation + QStringLiteral("</Paragraph>"));
}

// A note date as FDX writes it: local time without a zone. A text that is not an ISO 8601 date-time
// keeps its digits.
QString fdxDate(const QString& value, const QTimeZone& timeZone)
{
    if (const auto moment = Iso8601::fromText(value)) {
        const QDateTime local = moment->toTimeZone(timeZone);
        const QDate date = local.date();
        const QTime time = local.time();
        return QString::asprintf("%04d%02d%02dT%02d%02d%02d", date.year(), date.month(), date.day(), time.hour(),
                                 time.minute(), time.second());
    }
    QString digits = value;
    digits.remove(u'-');
    digits.remove(u':');
    return digits.left(15);
}

bool isLegacyPlaceholder(const QString& value)
{
    QString unified = value;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return NativeTitlePage::legacyPlaceholders().contains(unified.trimmed());
}

// A field the title page keeps beside the six ("copyright", "notes", …): lower-case letters and spaces, as
// a Fountain title page's keys are read.
bool isKeptKey(const QString& key)
{
    if (key.isEmpty() || NativeTitlePage::textFields().contains(key) || key.front() == u' ' || key.back() == u' ')
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return (c >= u'a' && c <= u'z') || c == u' '; });
}

void titlePageLines(const QuirewellDocumentModel& model, QStringList& lines)
{
    const QMap<QString, QString> fields = model.titlePageFields();
    if (fields.isEmpty())
        return;
    static const std::pair<QString, QString> sixFields[] = {
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("credit"), QStringLiteral("Credit")},
        {QStringLiteral("authors"), QStringLiteral("Author")},
        {QStringLiteral("source"), QStringLiteral("Source")},
        {QStringLiteral("draftDate"), QStringLiteral("Draft Date")},
        {QStringLiteral("contact"), QStringLiteral("Contact")},
    };
    // The others after them, typed with their names, so that they read back under their keys.
    QList<std::pair<QString, QString>> order(std::begin(sixFields), std::end(sixFields));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (isKeptKey(it.key()) && FDXTitlePage::ownKeyOfType(it.key()) == it.key())
            order.append({it.key(), it.key().front().toUpper() + it.key().sliced(1)});
    }
    lines.append(QStringLiteral("  <TitlePage>"));
    lines.append(QStringLiteral("    <Content>"));
    for (const auto& [key, type] : std::as_const(order)) {
        const QString value = fields.value(key);
        if (value.isEmpty() || isLegacyPlaceholder(value))
            continue;
        lines.append(QStringLiteral("      <Paragraph ") + attribute(u"Type", type) + QStringLiteral("><Text>")
                     + escaped(value, false) + QStringLiteral("</Text></Paragraph>"));
    }
    lines.append(QStringLiteral("    </Content>"));
    lines.append(QStringLiteral("  </TitlePage>"));
}

void scriptNoteLines(const QuirewellDocumentModel& model, const QList<ScriptTextRange>& ranges,
                     const StyledTexts& positions, const QTimeZone& timeZone, QStringList& lines)
{
    if (model.notes.isEmpty())
        return;
    struct Placed {
        const ScreenplayScriptNote* note;
        ScriptTextRange range;
    };
    QList<Placed> placed;
    placed.reserve(model.notes.size());
    for (qsizetype i = 0; i < model.notes.size(); ++i)
        placed.append({&model.notes[i], ranges[i]});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.range.location < b.range.location; });

    lines.append(QStringLiteral("  <ScriptNotes>"));
    for (const auto& [note, range] : placed) {
        const QStringList attributes{
            attribute(u"Color", note->finalDraftColor()),
            attribute(u"DateModified", fdxDate(note->updatedAt(), timeZone)),
            attribute(u"DateTime", fdxDate(note->createdAt(), timeZone)),
            attribute(u"Id", note->id()),
            attribute(u"Name", note->title()),
            attribute(u"Range",
                      QString(QString::number(positions.start(range.location)) + u','
                              + QString::number(positions.end(range.location + range.length)))),
            attribute(u"Type", note->type()),
            attribute(u"WriterName", note->writerName()),
        };
        lines.append(QStringLiteral("    <ScriptNote ") + attributes.join(u' ') + u'>');
        for (const QString& line : note->body().split(u'\n'))
            lines.append(QStringLiteral("      <Paragraph Type=\"Action\"><Text>") + escaped(line, false)
                         + QStringLiteral("</Text></Paragraph>"));
        lines.append(QStringLiteral("    </ScriptNote>"));
    }
    lines.append(QStringLiteral("  </ScriptNotes>"));
}

// A reader gives the first character of a run the left side and every later one the right, so a left
// element after a right one, or a second left character, begins a run of its own.
bool startsAnotherRun(const ScreenplayElement& previous, const ScreenplayElement& element, bool runHasCharacter)
{
    if (element.dualDialogue() != DualDialogueSide::Left)
        return false;
    return previous.dualDialogue() == DualDialogueSide::Right
        || (element.type() == ElementType::Character && runHasCharacter);
}

} // namespace

QByteArray data(const QuirewellDocumentModel& model, const QTimeZone& timeZone)
{
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"),
                      QStringLiteral("<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"6\">"),
                      QStringLiteral("  <Content>")};
    const QList<ScreenplayElement>& elements = model.elements;
    QList<ScriptTextRange> noteRanges;
    noteRanges.reserve(model.notes.size());
    for (const ScreenplayScriptNote& note : model.notes)
        noteRanges.append(ScreenplayScriptNoteAnchoring::globalRange(note, elements));
    const StyledTexts styled(elements, noteRanges);
    for (qsizetype i = 0; i < elements.size();) {
        if (!elements[i].dualDialogue()) {
            paragraphLines(elements[i], styled.runs(i), QStringLiteral("    "), lines);
            ++i;
            continue;
        }
        // In a paragraph of its own, where other programs look for the block.
        lines.append(QStringLiteral("    <Paragraph Type=\"General\">"));
        lines.append(QStringLiteral("      <DualDialogue>"));
        bool runHasCharacter = false;
        for (qsizetype first = i; i < elements.size() && elements[i].dualDialogue(); ++i) {
            if (i > first && startsAnotherRun(elements[i - 1], elements[i], runHasCharacter))
                break;
            runHasCharacter = runHasCharacter || elements[i].type() == ElementType::Character;
            paragraphLines(elements[i], styled.runs(i), QStringLiteral("        "), lines);
        }
        lines.append(QStringLiteral("      </DualDialogue>"));
        lines.append(QStringLiteral("    </Paragraph>"));
    }
    lines.append(QStringLiteral("  </Content>"));
    titlePageLines(model, lines);
    scriptNoteLines(model, noteRanges, styled, timeZone, lines);
    lines.append(QStringLiteral("</FinalDraft>"));
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace NativeFDXWriter
