// Feeds arbitrary bytes to the FDX reader. Whatever reads must write XML that reads back to the same
// script: the same elements (note and sequence paragraphs become action), title page and notes.
#include "formats/fdx/NativeFDXParser.h"
#include "formats/fdx/NativeFDXWriter.h"
#include "model/ScreenplayScriptNoteAnchoring.h"
#include "platform/Iso8601.h"

#include <QTimeZone>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QByteArray& written)
{
    std::fprintf(stderr, "fdx round trip: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

// A reader gives sides by counting the character paragraphs of a dual-dialogue block, empty ones
// included; a block whose first character was empty has a right side that no written run can give back.
bool sidesCanBeWritten(const QList<ScreenplayElement>& elements)
{
    bool leftCharacter = false;
    bool rightCharacter = false;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& e = elements[i];
        if (!e.dualDialogue() || (i > 0 && !elements[i - 1].dualDialogue()))
            leftCharacter = rightCharacter = false;
        const bool character = e.type() == ElementType::Character;
        if (e.dualDialogue() == DualDialogueSide::Left && character)
            leftCharacter = true;
        if (e.dualDialogue() == DualDialogueSide::Right) {
            if (!leftCharacter || (!character && !rightCharacter))
                return false;
            rightCharacter = rightCharacter || character;
        }
    }
    return true;
}

bool sameElement(const ScreenplayElement& a, const ScreenplayElement& b, bool sides)
{
    const bool writtenAsAction = a.type() == ElementType::Note || a.type() == ElementType::Sequence;
    return (writtenAsAction ? b.type() == ElementType::Action : a.typeName() == b.typeName()) && a.text() == b.text()
        && a.sceneNumber() == b.sceneNumber() && a.pageBreakBefore() == b.pageBreakBefore()
        && a.revised() == b.revised() && (!sides || a.dualDialogue() == b.dualDialogue());
}

// Body lines come back trimmed, without empty ones.
QString bodyLines(const QString& body)
{
    QStringList lines;
    for (const QString& line : body.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines.join(u'\n');
}

// A date the reader could not read stays as written, and is written back with only its digits.
bool sameDate(const QString& a, const QString& b)
{
    return !Iso8601::fromText(a) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTimeZone zone(5400);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1797000000, zone);
    const auto first =
        NativeFDXParser::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), {}, now);
    if (!first)
        return 0;
    const QByteArray written = NativeFDXWriter::data(*first, zone);
    const auto second = NativeFDXParser::parse(written, {}, now);
    if (!second)
        fail(qPrintable(second.error().describe()), written);
    if (second->elements.size() != first->elements.size())
        fail("element count differs", written);
    const bool sides = sidesCanBeWritten(first->elements);
    for (qsizetype i = 0; i < first->elements.size(); ++i) {
        if (!sameElement(first->elements[i], second->elements[i], sides))
            fail("elements differ", written);
    }
    if (second->titlePageFields() != first->titlePageFields() || second->meta.title != first->meta.title
        || second->meta.author != first->meta.author)
        fail("title page differs", written);
    if (second->notes.size() != first->notes.size())
        fail("note count differs", written);
    // The writer puts the notes in order of their place in the script.
    QList<ScreenplayScriptNote> placed = first->notes;
    std::stable_sort(placed.begin(), placed.end(), [&](const ScreenplayScriptNote& a, const ScreenplayScriptNote& b) {
        return ScreenplayScriptNoteAnchoring::globalRange(a, first->elements).location
            < ScreenplayScriptNoteAnchoring::globalRange(b, first->elements).location;
    });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const ScreenplayScriptNote& a = placed[i];
        const ScreenplayScriptNote& b = second->notes[i];
        if (a.id() != b.id() || a.title() != b.title() || bodyLines(a.body()) != b.body() || a.color() != b.color()
            || a.type() != b.type() || a.writerName() != b.writerName() || a.elementId() != b.elementId()
            || a.offset() != b.offset() || a.length() != b.length() || !sameDate(a.createdAt(), b.createdAt())
            || !sameDate(a.updatedAt(), b.updatedAt()))
            fail("notes differ", written);
    }
    return 0;
}
