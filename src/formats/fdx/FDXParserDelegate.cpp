#include "formats/fdx/FDXParserDelegate.h"

#include "model/NativeTitlePage.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScreenplayScriptNote.h"
#include "platform/TextBoundaries.h"

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isWhite(QChar c)
{
    return TextBoundaries::isWhitespaceOrNewline(c.unicode());
}

// Runs of white space and line breaks become one space, both ends are trimmed and each "…" is spelled
// "...". With `map`, also where each position of the text (0 to its length) lands in the result.
QString collapse(QStringView text, bool spellEllipses, QList<qsizetype>* map = nullptr)
{
    QString out;
    out.reserve(text.size());
    if (map) {
        map->clear();
        map->reserve(text.size() + 1);
    }
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isWhite(c)) {
            pendingSpace = !out.isEmpty();
            if (map)
                map->append(out.size());
            continue;
        }
        if (pendingSpace) {
            out.append(u' ');
            pendingSpace = false;
        }
        if (map)
            map->append(out.size());
        if (spellEllipses && c == QChar(0x2026))
            out.append(u"...");
        else
            out.append(c);
    }
    if (map)
        map->append(out.size());
    return out;
}

QString screenplayType(const QString& fdxType)
{
    static const QMap<QString, QString> types{
        {QStringLiteral("character"), QStringLiteral("character")},
        {QStringLiteral("cast list"), QStringLiteral("cast-list")},
        {QStringLiteral("centered"), QStringLiteral("centered")},
        {QStringLiteral("dialogue"), QStringLiteral("dialogue")},
        {QStringLiteral("end of act"), QStringLiteral("end-of-act")},
        {QStringLiteral("general"), QStringLiteral("general")},
        {QStringLiteral("lyrics"), QStringLiteral("lyrics")},
        {QStringLiteral("note"), QStringLiteral("note")},
        {QStringLiteral("new act"), QStringLiteral("new-act")},
        {QStringLiteral("outline 1"), QStringLiteral("outline-1")},
        {QStringLiteral("outline 2"), QStringLiteral("outline-2")},
        {QStringLiteral("outline 3"), QStringLiteral("outline-3")},
        {QStringLiteral("parenthetical"), QStringLiteral("parenthetical")},
        {QStringLiteral("scene"), QStringLiteral("scene")},
        {QStringLiteral("scene heading"), QStringLiteral("scene")},
        {QStringLiteral("sequence"), QStringLiteral("sequence")},
        {QStringLiteral("shot"), QStringLiteral("shot")},
        {QStringLiteral("summary"), QStringLiteral("summary")},
        {QStringLiteral("transition"), QStringLiteral("transition")},
    };
    return types.value(fdxType.trimmed().toLower(), QStringLiteral("action"));
}

QString titlePageKey(const QString& fdxType)
{
    const QString type = fdxType.trimmed().toLower();
    if (type == u"title" || type == u"contact" || type == u"credit" || type == u"source")
        return type;
    if (type == u"author")
        return QStringLiteral("authors");
    if (type == u"draft date" || type == u"draftdate" || type == u"date" || type == u"revision date"
        || type == u"revised")
        return QStringLiteral("draftDate");
    return {};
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
    return std::pair{std::max<qint64>(*a, 0), std::max(*b, *a)};
}

} // namespace

FDXParserDelegate::FDXParserDelegate(const QDateTime& now) : m_now(now), m_dualSide(QStringLiteral("left")) {}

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
    if (value.size() != 15 || value[8] != u'T')
        return value;
    const QDate date(digits(0, 4), digits(4, 2), digits(6, 2));
    const int hour = digits(9, 2);
    const int minute = digits(11, 2);
    const int second = digits(13, 2);
    if (!date.isValid() || hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second))
        return value;
    const QDateTime moment(date, QTime(hour, minute, second), now.timeZone());
    if (!moment.isValid() || moment.time() != QTime(hour, minute, second))
        return value;
    return scriptTimestamp(moment);
}

void FDXParserDelegate::startElement(const QString& name, const QXmlStreamAttributes& attributes)
{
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
    } else if (name == u"dualdialogue" && m_contentDepth > 0) {
        ++m_dualDialogueDepth;
        m_dualCharacterCount = 0;
        m_dualSide = QStringLiteral("left");
    } else if (name == u"paragraph" && m_scriptNoteDepth > 0) {
        if (++m_scriptNoteParagraphDepth == 1 && m_scriptNote)
            m_scriptNote->currentBody.clear();
    } else if (name == u"paragraph" && (m_contentDepth > 0 || m_titlePageDepth > 0)) {
        if (++m_paragraphDepth == 1)
            startParagraph(attributes);
    } else if (name == u"text" && m_scriptNoteDepth > 0) {
        ++m_scriptNoteTextDepth;
    } else if (name == u"text" && m_paragraph) {
        ++m_textDepth;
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
    } else {
        revisionRule();
    }
}

void FDXParserDelegate::startParagraph(const QXmlStreamAttributes& attributes)
{
    std::optional<QString> type = attribute(attributes, "Type"_L1);
    if (!type) {
        if (m_titlePageDepth == 0)
            return;
        type = QString();
    }
    DraftParagraph paragraph;
    if (m_dualDialogueDepth > 0) {
        if (screenplayType(*type) == u"character") {
            ++m_dualCharacterCount;
            m_dualSide = m_dualCharacterCount < 2 ? QStringLiteral("left") : QStringLiteral("right");
        }
        paragraph.dualDialogue = m_dualSide;
    }
    paragraph.revised = isRevised(attributes);
    paragraph.sceneNumber = attribute(attributes, "Number"_L1);
    paragraph.startsNewPage = attributes.value("StartsNewPage"_L1).toString().toLower() == u"yes";
    paragraph.type = *type;
    m_paragraph = std::move(paragraph);
}

void FDXParserDelegate::startScriptNote(const QXmlStreamAttributes& attributes)
{
    DraftScriptNote note;
    if (const auto range = fdxRange(attribute(attributes, "Range"_L1))) {
        note.rangeStart = range->first;
        note.rangeEnd = range->second;
    } else {
        note.rangeStart = note.rangeEnd = currentDocumentLocation();
    }
    note.createdAt = isoDate(attributes.value("DateTime"_L1).toString(), m_now);
    note.id = attribute(attributes, "Id"_L1)
                  .value_or(attribute(attributes, "ID"_L1)
                                .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()));
    note.title = attributes.value("Name"_L1).toString();
    note.color = ScreenplayScriptNote::normalizedColor(
        attribute(attributes, "Color"_L1).value_or(QString::fromUtf16(ScreenplayScriptNote::defaultColor)));
    note.type = attributes.value("Type"_L1).toString();
    note.updatedAt = attributes.hasAttribute("DateModified"_L1)
        ? isoDate(attributes.value("DateModified"_L1).toString(), m_now)
        : note.createdAt;
    if (const auto writer = attribute(attributes, "WriterName"_L1))
        note.writerName = *writer;
    else if (m_scriptNotesDepth == 0)
        note.writerName = note.title;
    m_scriptNote = std::move(note);
}

void FDXParserDelegate::characters(QStringView text)
{
    if (m_scriptNoteDepth >= 1 && m_scriptNoteTextDepth >= 1) {
        if (m_scriptNote)
            m_scriptNote->currentBody.append(text);
        return;
    }
    if (m_paragraphDepth != 1 || !m_paragraph)
        return;
    if (m_noteDepth >= 1)
        m_paragraph->note.append(text);
    else if (m_textDepth >= 1)
        m_paragraph->text.append(text);
}

void FDXParserDelegate::append(const QString& text)
{
    if (m_noteDepth >= 1)
        m_paragraph->note.append(text);
    else
        m_paragraph->text.append(text);
}

void FDXParserDelegate::endElement(const QString& name)
{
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
    } else if (name == u"note") {
        decrement(m_noteDepth);
    } else if (name == u"paragraph" && (m_contentDepth > 0 || m_titlePageDepth > 0)) {
        if (m_paragraphDepth == 0)
            return;
        if (m_paragraphDepth == 1 && m_paragraph) {
            finish(std::move(*m_paragraph));
            m_paragraph.reset();
            m_textDepth = 0;
            m_noteDepth = 0;
        }
        decrement(m_paragraphDepth);
    } else if (name == u"dualdialogue" && m_dualDialogueDepth > 0) {
        decrement(m_dualDialogueDepth);
        m_dualCharacterCount = 0;
        m_dualSide = QStringLiteral("left");
    } else if (name == u"content") {
        decrement(m_contentDepth);
    } else if (name == u"titlepage") {
        decrement(m_titlePageDepth);
    }
}

void FDXParserDelegate::finishTitlePageParagraph(const DraftParagraph& paragraph)
{
    const QString text = collapse(paragraph.text, false);
    if (text.isEmpty())
        return;
    const QString key = titlePageKey(paragraph.type);
    if (!key.isEmpty()) {
        m_titlePage.insert(key, text);
    } else if (!m_titlePage.contains(QStringLiteral("draftDate"))) {
        if (const auto date = NativeTitlePage::draftDate(text))
            m_titlePage.insert(QStringLiteral("draftDate"), *date);
    }
}

void FDXParserDelegate::finish(DraftParagraph paragraph)
{
    if (m_titlePageDepth > 0) {
        finishTitlePageParagraph(paragraph);
        return;
    }
    FileParagraph file{m_fileLength, paragraph.text, -1, false};
    m_fileLength += paragraph.text.size() + 1;

    const QString text = collapse(paragraph.text, true);
    const QString note = collapse(paragraph.note, true);
    ScreenplayElement element(m_elements.size() + 1, screenplayType(paragraph.type), text);
    if (text.isEmpty() && !note.isEmpty()) {
        element.setType(QStringLiteral("note"));
        element.setText(note);
        file.textFromNote = true;
    }
    if (element.type() == u"scene" && paragraph.sceneNumber && !paragraph.sceneNumber->isEmpty())
        element.setSceneNumber(paragraph.sceneNumber);
    if (paragraph.startsNewPage)
        element.setPageBreakBefore(true);
    if (paragraph.revised)
        element.setRevised(true);
    element.setDualDialogue(paragraph.dualDialogue);
    if (!element.text().isEmpty() || element.type() == u"general") {
        file.element = m_elements.size();
        m_elements.append(std::move(element));
    } else {
        // A dropped paragraph stands where the next element will start.
        file.element = -1 - m_elements.size();
    }
    m_fileParagraphs.append(std::move(file));
}

qint64 FDXParserDelegate::currentDocumentLocation() const
{
    return m_fileLength + (m_paragraph ? m_paragraph->text.size() : 0);
}

qint64 FDXParserDelegate::scriptPosition(qint64 filePosition) const
{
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

    const auto after = std::upper_bound(m_fileParagraphs.cbegin(), m_fileParagraphs.cend(), filePosition,
                                        [](qint64 position, const FileParagraph& p) { return position < p.fileStart; });
    const FileParagraph& paragraph = *(after - 1);
    if (paragraph.element < 0)
        return starts[-1 - paragraph.element];
    const qint64 start = starts[paragraph.element];
    const qint64 offset = filePosition - paragraph.fileStart;
    if (paragraph.textFromNote)
        return start + (offset >= paragraph.text.size() ? m_elements[paragraph.element].text().size() : 0);
    QList<qsizetype> map;
    collapse(paragraph.text, true, &map);
    return start + map[std::min<qint64>(offset, paragraph.text.size())];
}
