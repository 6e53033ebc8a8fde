/*
 * Builds a script from the start, text and end events of an FDX file. Depth counters record which
 * elements are open, and together they decide whether text belongs to a script note, a scene note,
 * the title page or a paragraph of the body. Closed body paragraphs are queued with their position
 * in the file, and finishDocument(), which must run after the last event, turns them into
 * elements. Notes keep positions counted in the file's own text; scriptPosition() translates these
 * and needs the result of finishDocument(). Element names are compared in lower case, so they must
 * arrive that way.
 */
#include "formats/fdx/FDXParserDelegate.h"

#include "model/NativeTitlePage.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayScriptNote.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isWhiteOrNewline(QChar c)
{
    return TextBoundaries::isWhitespaceOrNewline(c.unicode());
}

// Runs of white space and line breaks become one space, both ends are trimmed and, when asked, each "…"
// is spelled "...".
QString collapse(QStringView text, bool spellEllipses)
{
    // A space is held back until the next visible character, so none is written at either end: "
    // A   B " becomes "A B".
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isWhiteOrNewline(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out.append(u' ');
            pendingSpace = false;
        }
        if (spellEllipses && c == QChar(0x2026))
            out.append(u"...");
        else
            out.append(c);
    }
    return out;
}

ElementType screenplayType(const QString& fdxType)
{
    using enum ElementType;
    static const QMap<QString, ElementType> types{
        {QStringLiteral("act break"), NewAct},   {QStringLiteral("character"), Character},
        {QStringLiteral("cast list"), CastList}, {QStringLiteral("centered"), Centered},
        {QStringLiteral("dialogue"), Dialogue},  {QStringLiteral("end of act"), EndOfAct},
        {QStringLiteral("general"), General},    {QStringLiteral("lyrics"), Lyrics},
        {QStringLiteral("note"), Note},          {QStringLiteral("new act"), NewAct},
        {QStringLiteral("outline 1"), Outline1}, {QStringLiteral("outline 2"), Outline2},
        {QStringLiteral("outline 3"), Outline3}, {QStringLiteral("parenthetical"), Parenthetical},
        {QStringLiteral("scene"), Scene},        {QStringLiteral("scene heading"), Scene},
        {QStringLiteral("sequence"), Sequence},  {QStringLiteral("shot"), Shot},
        {QStringLiteral("summary"), Summary},    {QStringLiteral("transition"), Transition},
    };
    // An unknown type becomes Action, so its text is kept as a plain line of the script.
    return types.value(fdxType.trimmed().toLower(), Action);
}

// The lower-cased, trimmed paragraph type, by which element settings name the types they set.
QString typeKey(const QString& fdxType)
{
    return fdxType.trimmed().toLower();
}

// A title-page paragraph's text with its lines kept: white space inside each line collapsed, each line
// trimmed, and empty lines at both ends dropped.
QString titlePageText(const QString& text)
{
    QString unified = text;
    // Pairs go first: replaced one by one, the two characters would make two breaks and put an
    // empty line between the lines.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : unified) {
        if (c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u'\n';
    }
    QStringList lines;
    for (const QString& line : unified.split(u'\n'))
        lines.append(collapse(line, false));
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

bool isRevised(const QXmlStreamAttributes& attributes)
{
    const QStringView revision = attributes.value("RevisionID"_L1);
    return !revision.isEmpty() && revision != u"0";
}

std::optional<QString> attribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    if (!attributes.hasAttribute(name))
        return std::nullopt;
    return attributes.value(name).toString();
}

// A whole decimal integer within 64 bits, with an optional sign, after trimming spaces and tabs.
std::optional<qint64> integer(QStringView piece)
{
    while (!piece.isEmpty() && (piece.front() == u' ' || piece.front() == u'\t'))
        piece = piece.sliced(1);
    while (!piece.isEmpty() && (piece.back() == u' ' || piece.back() == u'\t'))
        piece.chop(1);
    bool negative = false;
    if (!piece.isEmpty() && (piece.front() == u'+' || piece.front() == u'-')) {
        negative = piece.front() == u'-';
        piece = piece.sliced(1);
    }
    if (piece.isEmpty())
        return std::nullopt;
    // Accumulated below zero so that the most negative value reads too.
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, as signed overflow is undefined. The division rounds towards
        // zero: with digit 8 the bound is -922337203685477580, which then gives exactly the
        // smallest value; with digit 9 it is -922337203685477579, and the same prefix is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<std::pair<qint64, qint64>> fdxRange(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QStringList pieces = value->split(u',', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto a = integer(pieces[0]);
    const auto b = integer(pieces[1]);
    if (!a || !b)
        return std::nullopt;
    // A negative start is raised to 0, and a reversed range closes up at its start: "-3,8" gives 0
    // to 8, "12,7" gives 12 to 12.
    return std::pair{std::max<qint64>(*a, 0), std::max(*b, *a)};
}

} // namespace

FDXParserDelegate::FDXParserDelegate(const QDateTime& now)
    : m_now(now)
    , m_dualSide(DualDialogueSide::Left)
{}

QString FDXParserDelegate::isoDate(const QString& value, const QDateTime& now)
{
    if (value.isEmpty())
        return scriptTimestamp(now);
    // "yyyyMMdd'T'HHmmss": eight digits, "T", six digits.
    const auto digits = [&](qsizetype from, qsizetype count) {
        int number = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (value[i] < u'0' || value[i] > u'9')
                return -1;
            number = number * 10 + (value[i].unicode() - u'0');
        }
        return number;
    };
    // The length is tested before digits() indexes into the text. A value of another shape is
    // returned as written, so a date in other notation is kept, not lost.
    if (value.size() != 15 || value[8] != u'T')
        return value;
    const QDate date(digits(0, 4), digits(4, 2), digits(6, 2));
    const int hour = digits(9, 2);
    const int minute = digits(11, 2);
    const int second = digits(13, 2);
    if (!date.isValid() || hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second))
        return value;
    const QDateTime moment(date, QTime(hour, minute, second), now.timeZone());
    // A clock time that the zone skips when clocks go forward comes out invalid or shifted; the
    // original text is kept then.
    if (!moment.isValid() || moment.time() != QTime(hour, minute, second))
        return value;
    return scriptTimestamp(moment);
}

void FDXParserDelegate::startElement(const QString& name, const QXmlStreamAttributes& attributes)
{
    // One revised piece is enough to mark the whole paragraph; breaks and tabs do not take part.
    const auto revisionRule = [&] {
        if (m_paragraph && isRevised(attributes))
            m_paragraph->revised = true;
    };
    if (name == u"finaldraft") {
        m_sawFinalDraft = true;
    } else if (name == u"content") {
        ++m_contentDepth;
    } else if (name == u"scriptnotes") {
        ++m_scriptNotesDepth;
    } else if (name == u"scriptnote") {
        if (++m_scriptNoteDepth == 1)
            startScriptNote(attributes);
    } else if (name == u"titlepage") {
        ++m_titlePageDepth;
    } else if (name == u"header" || name == u"footer") {
        // Running heads and feet of the pages, never lines of the title page.
        ++m_headerFooterDepth;
    } else if (name == u"elementsettings" && !m_paragraph) {
        m_elementSettingsType = typeKey(attributes.value("Type"_L1).toString());
    } else if (name == u"fontspec" && m_elementSettingsType && !m_paragraph) {
        // Collects the types set in capitals. They are applied in finishDocument(), so the
        // settings may stand before or after the paragraphs they concern.
        if (FDXStyledText::styleOf(attributes.value("Style"_L1)).allCaps)
            m_capitalTypes.insert(*m_elementSettingsType);
    } else if (name == u"dualdialogue" && m_contentDepth > 0) {
        // Other programs nest the block in a paragraph of its own, typed or not.
        if (m_paragraphDepth == 1)
            openContainer();
        ++m_dualDialogueDepth;
        m_dualCharacterCount = 0;
        m_dualSide = DualDialogueSide::Left;
    } else if (name == u"paragraph" && m_scriptNoteDepth > 0) {
        // The script note branches come before the general ones, so the paragraphs and text
        // elements of a note placed inside a body paragraph do not change that paragraph's depths.
        if (++m_scriptNoteParagraphDepth == 1 && m_scriptNote)
            m_scriptNote->currentBody.clear();
    } else if (name == u"paragraph" && m_headerFooterDepth > 0) {
    } else if (name == u"paragraph" && (m_contentDepth > 0 || m_titlePageDepth > 0)) {
        // Nested paragraphs, such as the lines of a summary, raise the depth without starting a
        // draft of their own.
        if (++m_paragraphDepth == 1)
            startParagraph(attributes);
    } else if (name == u"text" && m_scriptNoteDepth > 0) {
        ++m_scriptNoteTextDepth;
    } else if (name == u"text" && m_paragraph) {
        if (++m_textDepth == 1 && m_paragraphDepth == 1)
            m_textStyle = FDXStyledText::styleOf(attributes.value("Style"_L1));
        revisionRule();
    } else if (name == u"note" && m_paragraph) {
        ++m_noteDepth;
        revisionRule();
    } else if (name == u"break" || name == u"linebreak" || name == u"br") {
        if (m_paragraph)
            append(QStringLiteral("\n"));
    } else if (name == u"tab") {
        if (m_paragraph)
            append(QStringLiteral(" "));
    } else if ((name == u"summary" || name == u"synopsis" || name == u"characterarcbeat") && m_paragraph
               && m_titlePageDepth == 0) {
        if (++m_sceneNoteDepth == 1)
            startSceneNote(name, attributes);
        revisionRule();
    } else {
        revisionRule();
    }
}

void FDXParserDelegate::startSceneNote(const QString& name, const QXmlStreamAttributes& attributes)
{
    DraftSceneNote note;
    if (name == u"characterarcbeat")
        note.title = attributes.value("Name"_L1).toString().trimmed();
    if (note.title.isEmpty())
        note.title = name == u"synopsis" ? QStringLiteral("Synopsis")
            : name == u"summary"         ? QStringLiteral("Summary")
                                         : QStringLiteral("Arc beat");
    m_sceneNote = std::move(note);
}

void FDXParserDelegate::finishSceneNote()
{
    DraftSceneNote note = std::move(*m_sceneNote);
    m_sceneNote.reset();
    // Text that no nested paragraph closed is still waiting here and becomes the last line.
    if (const QString last = collapse(note.currentLine, false); !last.isEmpty())
        note.lines.append(last);
    if (note.lines.isEmpty() || !m_paragraph)
        return;
    // The note covers its heading: the file counts the heading's text from where the paragraph began.
    const qint64 start = m_fileLength;
    // Stored with an empty range for now, as the heading's length is not known until it closes;
    // finish() sets the end through the index noted below.
    m_scriptNotes.append({QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), start, start, note.title,
                          note.lines.join(u'\n'), QString::fromUtf16(ScreenplayScriptNote::defaultColor), QString(),
                          scriptTimestamp(m_now), scriptTimestamp(m_now), QString()});
    m_sceneNoteHeadings.append(m_scriptNotes.size() - 1);
}

void FDXParserDelegate::openContainer()
{
    // Keeps the depths as they are before the block is counted, so that endElement() finds the
    // matching container when its own count is back at that value: opened at 0, the block raises
    // it to 1 and its end brings it to 0.
    OpenContainer container{std::nullopt, m_paragraphDepth, m_textDepth, m_noteDepth, m_dualDialogueDepth};
    if (m_paragraph) {
        // The paragraph is split around the block. What was read so far is finished now, and an
        // empty copy with the same type and alignment waits for the text after it. The page break
        // stays with the first half, so it is not applied twice.
        DraftParagraph after = *m_paragraph;
        after.textLength = 0;
        after.runs.clear();
        after.note.clear();
        after.startsNewPage = false;
        after.container = true;
        container.paragraph = std::move(after);
        m_paragraph->container = true;
        finish(std::move(*m_paragraph));
        m_paragraph.reset();
    }
    // Counting from 0 again makes the paragraphs inside the block outermost ones, which
    // startElement() turns into drafts.
    m_paragraphDepth = 0;
    m_textDepth = 0;
    m_noteDepth = 0;
    m_containers.append(std::move(container));
}

void FDXParserDelegate::closeContainer()
{
    // What follows the block inside its paragraph reads on as that paragraph.
    OpenContainer container = m_containers.takeLast();
    m_paragraph = std::move(container.paragraph);
    m_paragraphDepth = container.paragraphDepth;
    m_textDepth = container.textDepth;
    m_noteDepth = container.noteDepth;
}

void FDXParserDelegate::startParagraph(const QXmlStreamAttributes& attributes)
{
    std::optional<QString> type = attribute(attributes, "Type"_L1);
    if (!type) {
        // Without a type, a body paragraph gets no draft: it still counts in the depth, but its
        // own text has nowhere to go and is dropped. On the title page it is kept with an empty
        // type.
        if (m_titlePageDepth == 0)
            return;
        type = QString();
    }
    DraftParagraph paragraph;
    if (m_dualDialogueDepth > 0) {
        // A character cue moves the side on, and what follows takes the side of the last cue: cue,
        // speech, cue, speech gives left, left, right, right. A third cue stays right.
        if (screenplayType(*type) == ElementType::Character) {
            ++m_dualCharacterCount;
            m_dualSide = m_dualCharacterCount < 2 ? DualDialogueSide::Left : DualDialogueSide::Right;
        }
        paragraph.dualDialogue = m_dualSide;
    }
    paragraph.revised = isRevised(attributes);
    paragraph.sceneNumber = attribute(attributes, "Number"_L1);
    paragraph.startsNewPage = attributes.value("StartsNewPage"_L1).toString().toLower() == u"yes";
    // Left over from a block's frame that was dropped as empty; the first typed body paragraph
    // after it takes the break.
    if (m_pendingPageBreak && m_titlePageDepth == 0) {
        paragraph.startsNewPage = true;
        m_pendingPageBreak = false;
    }
    paragraph.type = *type;
    paragraph.alignment = attributes.value("Alignment"_L1).toString();
    m_textStyle = {};
    m_paragraph = std::move(paragraph);
}

void FDXParserDelegate::startScriptNote(const QXmlStreamAttributes& attributes)
{
    DraftScriptNote note;
    if (const auto range = fdxRange(attribute(attributes, "Range"_L1))) {
        note.rangeStart = range->first;
        note.rangeEnd = range->second;
    } else {
        // Without a usable range the note sits at the point reached in the body text, as an empty
        // range.
        note.rangeStart = note.rangeEnd = currentDocumentLocation();
    }
    note.createdAt = isoDate(attributes.value("DateTime"_L1).toString(), m_now);
    note.id =
        attribute(attributes, "Id"_L1)
            .value_or(
                attribute(attributes, "ID"_L1).value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()));
    note.title = attributes.value("Name"_L1).toString();
    note.color = ScreenplayScriptNote::normalizedColor(
        attribute(attributes, "Color"_L1).value_or(QString::fromUtf16(ScreenplayScriptNote::defaultColor)));
    note.type = attributes.value("Type"_L1).toString();
    note.updatedAt = attributes.hasAttribute("DateModified"_L1)
        ? isoDate(attributes.value("DateModified"_L1).toString(), m_now)
        : note.createdAt;
    // A note outside a list of script notes has its Name read as the writer when no WriterName is
    // given.
    if (const auto writer = attribute(attributes, "WriterName"_L1))
        note.writerName = *writer;
    else if (m_scriptNotesDepth == 0)
        note.writerName = note.title;
    m_scriptNote = std::move(note);
}

void FDXParserDelegate::characters(QStringView text)
{
    // The order sets who owns the text: a script note first, then a scene note, then the
    // paragraph.
    if (m_scriptNoteDepth >= 1 && m_scriptNoteTextDepth >= 1) {
        if (m_scriptNote)
            m_scriptNote->currentBody.append(text);
        return;
    }
    if (m_sceneNote && m_textDepth >= 1) {
        m_sceneNote->currentLine.append(text);
        return;
    }
    if (m_paragraphDepth != 1 || !m_paragraph)
        return;
    // Note text is kept apart and does not add to textLength, so it does not shift the positions
    // counted after it.
    if (m_noteDepth >= 1) {
        m_paragraph->note.append(text);
    } else if (m_textDepth >= 1) {
        // Counts the file's own characters, before capitals or spacing change them, since note
        // ranges are read against that text.
        m_paragraph->textLength += text.size();
        FDXStyledText::append(m_paragraph->runs, text, m_textStyle.emphasis, m_textStyle.allCaps);
    }
}

// Takes breaks and tabs, which count as text even outside a text element, then in plain style. The
// caller must have made sure a paragraph is open, as m_paragraph is used unchecked.
void FDXParserDelegate::append(const QString& text)
{
    if (m_sceneNote) {
        m_sceneNote->currentLine.append(text);
    } else if (m_noteDepth >= 1) {
        m_paragraph->note.append(text);
    } else {
        m_paragraph->textLength += text.size();
        const FDXStyledText::Run style = m_textDepth >= 1 ? m_textStyle : FDXStyledText::Run();
        FDXStyledText::append(m_paragraph->runs, text, style.emphasis, style.allCaps);
    }
}

void FDXParserDelegate::endElement(const QString& name)
{
    // Stops at 0, because an end can arrive whose start was not counted: a text element outside a
    // paragraph is skipped on the way in but still ends here.
    const auto decrement = [](int& depth) { depth = std::max(depth - 1, 0); };
    if (name == u"text" && m_scriptNoteDepth > 0) {
        decrement(m_scriptNoteTextDepth);
    } else if (name == u"paragraph" && m_scriptNoteDepth > 0) {
        if (m_scriptNoteParagraphDepth == 1 && m_scriptNote) {
            const QString body = m_scriptNote->currentBody.trimmed();
            if (!body.isEmpty())
                m_scriptNote->bodyParagraphs.append(body);
            m_scriptNote->currentBody.clear();
        }
        decrement(m_scriptNoteParagraphDepth);
    } else if (name == u"scriptnote") {
        if (m_scriptNoteDepth == 1 && m_scriptNote) {
            const DraftScriptNote& draft = *m_scriptNote;
            m_scriptNotes.append({draft.id, draft.rangeStart, draft.rangeEnd, draft.title,
                                  draft.bodyParagraphs.join(u'\n'), draft.color, draft.type, draft.createdAt,
                                  draft.updatedAt, draft.writerName});
            m_scriptNote.reset();
            m_scriptNoteParagraphDepth = 0;
            m_scriptNoteTextDepth = 0;
        }
        decrement(m_scriptNoteDepth);
    } else if (name == u"scriptnotes") {
        decrement(m_scriptNotesDepth);
    } else if (name == u"text") {
        decrement(m_textDepth);
        if (m_textDepth == 0)
            m_textStyle = {};
    } else if (name == u"note") {
        decrement(m_noteDepth);
    } else if (name == u"header" || name == u"footer") {
        decrement(m_headerFooterDepth);
    } else if (name == u"elementsettings") {
        m_elementSettingsType.reset();
    } else if ((name == u"summary" || name == u"synopsis" || name == u"characterarcbeat") && m_sceneNoteDepth > 0) {
        decrement(m_sceneNoteDepth);
        if (m_sceneNoteDepth == 0 && m_sceneNote)
            finishSceneNote();
    } else if (name == u"paragraph" && m_headerFooterDepth > 0) {
    } else if (name == u"paragraph" && (m_contentDepth > 0 || m_titlePageDepth > 0)) {
        if (m_paragraphDepth == 0)
            return;
        if (m_paragraphDepth == 1 && m_paragraph) {
            finish(std::move(*m_paragraph));
            m_paragraph.reset();
            m_textDepth = 0;
            m_noteDepth = 0;
            m_textStyle = {};
        } else if (m_sceneNote) {
            // Each paragraph of a summary is one of its lines.
            if (const QString line = collapse(m_sceneNote->currentLine, false); !line.isEmpty())
                m_sceneNote->lines.append(line);
            m_sceneNote->currentLine.clear();
        }
        decrement(m_paragraphDepth);
    } else if (name == u"dualdialogue" && m_dualDialogueDepth > 0) {
        decrement(m_dualDialogueDepth);
        m_dualCharacterCount = 0;
        m_dualSide = DualDialogueSide::Left;
        // A block that stood directly in the content opened no container, so the depth tells
        // whether this end belongs to the last one opened.
        if (!m_containers.isEmpty() && m_containers.last().dualDialogueDepth == m_dualDialogueDepth)
            closeContainer();
    } else if (name == u"content") {
        decrement(m_contentDepth);
    } else if (name == u"titlepage") {
        decrement(m_titlePageDepth);
    }
}

void FDXParserDelegate::finishTitlePageParagraph(const DraftParagraph& paragraph)
{
    QString text;
    // Capitals come from the run's own style here; m_capitalTypes is not consulted for the title
    // page.
    for (const FDXStyledText::Run& run : paragraph.runs)
        text += run.allCaps ? TextCase::upper(run.text) : run.text;
    m_titlePageLines.add(paragraph.type, paragraph.alignment, titlePageText(text));
}

void FDXParserDelegate::finish(DraftParagraph paragraph)
{
    // Title-page lines do not enter m_fileLength, so file position 0 is the start of the first
    // body paragraph.
    if (m_titlePageDepth > 0) {
        finishTitlePageParagraph(paragraph);
        return;
    }
    const auto blank = [](QStringView text) { return std::all_of(text.cbegin(), text.cend(), isWhiteOrNewline); };
    const bool empty = blank(paragraph.note)
        && std::all_of(paragraph.runs.cbegin(), paragraph.runs.cend(),
                       [&](const FDXStyledText::Run& run) { return blank(run.text); });
    if (paragraph.container && empty) {
        // Only the frame of a dual-dialogue block: no paragraph of the script.
        m_pendingPageBreak = m_pendingPageBreak || paragraph.startsNewPage;
        return;
    }
    // Completes the scene notes opened in this paragraph, before m_fileLength moves on: a heading
    // of 12 characters at 40 gives the range 40 to 52.
    for (const qsizetype note : std::as_const(m_sceneNoteHeadings))
        m_scriptNotes[note].rangeEnd = m_fileLength + paragraph.textLength;
    m_sceneNoteHeadings.clear();
    const qint64 start = m_fileLength;
    // The extra 1 stands for the break between paragraphs, so after that heading the next
    // paragraph starts at 53.
    m_fileLength += paragraph.textLength + 1;
    m_fileParagraphs.append({start, std::move(paragraph), -1, false, false});
}

void FDXParserDelegate::finishDocument()
{
    m_titlePage = m_titlePageLines.fields();
    m_elements.clear();
    for (FileParagraph& file : m_fileParagraphs) {
        const DraftParagraph& paragraph = file.paragraph;
        const QString key = typeKey(paragraph.type);
        file.allCaps = m_capitalTypes.contains(key);
        const QString text = FDXStyledText::render(paragraph.runs, file.allCaps, false).text;
        const QString note = collapse(paragraph.note, true);
        ElementType type = screenplayType(paragraph.type);
        // Unknown types also map to Action, so the key is compared too, and a centred paragraph of
        // unknown type stays Action.
        if (type == ElementType::Action && key == u"action" && paragraph.alignment.trimmed().toLower() == u"center")
            type = ElementType::Centered;
        // One act break type marks both ends of an act: "END OF ACT ONE" closes one.
        if (key == u"act break" && TextCase::upper(text).startsWith(u"END OF"))
            type = ElementType::EndOfAct;
        // Numbered from 1 by the elements kept so far, so dropped paragraphs leave no gaps.
        ScreenplayElement element(m_elements.size() + 1, type, text);
        // A paragraph whose sole content is a note becomes a Note element; the flag tells
        // scriptPosition() that its text has no character map.
        if (text.isEmpty() && !note.isEmpty()) {
            element.setType(ElementType::Note);
            element.setText(note);
            file.textFromNote = true;
        }
        if (element.type() == ElementType::Scene && paragraph.sceneNumber && !paragraph.sceneNumber->isEmpty())
            element.setSceneNumber(paragraph.sceneNumber);
        if (paragraph.startsNewPage)
            element.setPageBreakBefore(true);
        if (paragraph.revised)
            element.setRevised(true);
        element.setDualDialogue(paragraph.dualDialogue);
        // An empty paragraph is dropped unless it is General. For a dropped one the next element's
        // index n is stored as -1 - n, which is negative even for 0: with 3 elements so far it is
        // -4, and scriptPosition() gets 3 back.
        if (!element.text().isEmpty() || element.type() == ElementType::General) {
            file.element = m_elements.size();
            m_elements.append(std::move(element));
        } else {
            // A dropped paragraph stands where the next element will start.
            file.element = -1 - m_elements.size();
        }
    }
}

qint64 FDXParserDelegate::currentDocumentLocation() const
{
    return m_fileLength + (m_paragraph ? m_paragraph->textLength : 0);
}

qint64 FDXParserDelegate::scriptPosition(qint64 filePosition) const
{
    // The start of each element in the script's text, each taking its length plus 1 for the break.
    // There is one entry more than there are elements, so a paragraph dropped at the very end
    // still resolves.
    QList<qint64> starts;
    starts.reserve(m_elements.size() + 1);
    qint64 total = 0;
    for (const ScreenplayElement& element : m_elements) {
        starts.append(total);
        total += element.text().size() + 1;
    }
    starts.append(total);
    if (filePosition >= m_fileLength || m_fileParagraphs.isEmpty())
        return total;

    // Finds the first paragraph starting after the position and steps back one. With starts 0, 13
    // and 20, position 15 finds 20, steps back to 13 and leaves offset 2. The first paragraph
    // starts at 0, so positions from 0 up have one to step back to.
    const auto after = std::upper_bound(m_fileParagraphs.cbegin(), m_fileParagraphs.cend(), filePosition,
                                        [](qint64 position, const FileParagraph& p) { return position < p.fileStart; });
    const FileParagraph& paragraph = *(after - 1);
    if (paragraph.element < 0)
        return starts[-1 - paragraph.element];
    const qint64 start = starts[paragraph.element];
    const qint64 offset = filePosition - paragraph.fileStart;
    const qsizetype length = paragraph.paragraph.textLength;
    // The text came from the note, not from the counted characters, so a position maps to its
    // start or its end and nowhere between.
    if (paragraph.textFromNote)
        return start + (offset >= length ? m_elements[paragraph.element].text().size() : 0);
    // Rendered with the same capitals as in finishDocument(), so the map fits the stored text. It
    // is read up to offset length, the position of the break after the text.
    const QList<qsizetype> map = FDXStyledText::render(paragraph.paragraph.runs, paragraph.allCaps, true).map;
    return start + map[std::min<qint64>(offset, length)];
}
