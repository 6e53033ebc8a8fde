// Feeds arbitrary bytes to the Fountain reader. Whatever reads must write, read back to the same script
// and write again to the same text.
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "platform/Iso8601.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QByteArray& written)
{
    std::fprintf(stderr, "fountain round trip: %s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

QString describe(const QList<ScreenplayElement>& elements)
{
    QString text;
    for (const ScreenplayElement& e : elements)
        text += QStringLiteral("%1 %2:%3|%4|%5|%6\n")
                    .arg(e.id())
                    .arg(e.type(), e.text(), e.dualDialogue().value_or(QString()), e.sceneNumber().value_or(QString()))
                    .arg(e.pageBreakBefore().value_or(false));
    return text;
}

// The writer leaves out a paragraph for an element with no text, as it does for blank lines in the editor.
bool hasBlankElements(const QList<ScreenplayElement>& elements)
{
    static const QStringList kept{QStringLiteral("character"), QStringLiteral("transition"), QStringLiteral("centered"),
                                  QStringLiteral("lyrics"), QStringLiteral("outline-1"), QStringLiteral("outline-2"),
                                  QStringLiteral("outline-3"), QStringLiteral("summary"), QStringLiteral("note")};
    for (const ScreenplayElement& e : elements) {
        if (e.text().trimmed().isEmpty() && !kept.contains(e.type()))
            return true;
    }
    return false;
}

bool allBlank(const QList<ScreenplayElement>& elements)
{
    return std::all_of(elements.begin(), elements.end(),
                       [](const ScreenplayElement& e) { return hasBlankElements({e}); });
}

// A transition ending in "<" has no written form: with its ">" it reads as centered text.
bool hasUnwritableTransition(const QList<ScreenplayElement>& elements)
{
    for (const ScreenplayElement& e : elements) {
        if (e.type() == u"transition" && e.text().endsWith(u'<'))
            return true;
    }
    return false;
}

// Notes that point inside their elements keep their anchors; others are re-anchored by the writer.
bool notesInside(const QuirewellDocumentModel& model)
{
    for (const ScreenplayScriptNote& note : model.notes) {
        const ScreenplayElement* target = nullptr;
        for (const ScreenplayElement& e : model.elements) {
            if (e.id() == note.elementId()) {
                target = &e;
                break;
            }
        }
        if (!target || note.offset() < 0 || note.length() < 0 || note.offset() > target->text().size()
            || note.length() > target->text().size() - note.offset())
            return false;
    }
    return true;
}

// A note kept without an id is given a fresh one at each reading: compare such notes by all but the id.
bool sameNotes(QList<ScreenplayScriptNote> first, const QList<ScreenplayScriptNote>& second)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype k = 0; k < first.size(); ++k) {
        if (!first[k].storedIDForRepair())
            first[k].setId(second[k].id());
    }
    return first == second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1797000000, Qt::UTC);
    const QString path = QStringLiteral("/scripts/fuzz.fountain");
    const auto first = NativeFountainParser::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                                   path, now);
    if (!first)
        return 0;
    if (hasUnwritableTransition(first->elements))
        return 0;
    const QByteArray written = NativeFountainWriter::data(*first);
    const auto second = NativeFountainParser::parse(written, path, now);
    if (!second)
        fail("the written text does not read", written);
    // A script of blank elements only is written without a body, which reads as the one empty scene
    // heading of an empty script; that heading is written as ".".
    if (allBlank(first->elements))
        return 0;
    if (NativeFountainWriter::data(*second) != written)
        fail("writing the read-back script gives another text", written);
    if (hasBlankElements(first->elements))
        return 0;
    if (second->elements != first->elements) {
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", qPrintable(describe(first->elements)),
                     qPrintable(describe(second->elements)));
        fail("elements differ", written);
    }
    if (notesInside(*first) && !sameNotes(first->notes, second->notes))
        fail("notes differ", written);
    const QMap<QString, QString> before = first->titlePageFields();
    const QMap<QString, QString> after = second->titlePageFields();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Emphasis markers left after one pass of markup stripping are stripped again.
        if (NativeFountainParser::stripInlineMarkup(it.value()) == it.value() && after.value(it.key()) != it.value())
            fail("title page differs", written);
    }
    return 0;
}
