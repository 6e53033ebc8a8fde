// Feeds arbitrary bytes to the Fountain reader, writes what it read and reads that again. Reading back may
// change the kind of an element, merge the lines under a character or drop a blank one, but it keeps
// every word in its place, the title page and the notes. The same text pasted into the editor is read in
// paste mode: ids run on from the first one given, and a text without a title page reads with the words
// a file does (a paste takes the paragraph after a cue for its dialogue, a file does not).
#include "formats/fountain/FountainText.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"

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
                    .arg(e.typeName(), e.text(), Vocabulary::optionalText(e.dualDialogue()).value_or(QString()),
                         e.sceneNumber().value_or(QString()))
                    .arg(e.pageBreakBefore().value_or(false));
    return text;
}

void appendWords(QStringList& words, const QString& text)
{
    const QString upper = FountainText::upper(text);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= upper.size(); ++i) {
        const bool inWord = i < upper.size() && upper[i].isLetterOrNumber();
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            words.append(upper.sliced(start, i - start));
            start = -1;
        }
    }
}

// The words of the elements and their scene numbers in order, upper-cased, as the writer writes some
// kinds.
QStringList words(const QList<ScreenplayElement>& elements)
{
    QStringList words;
    for (const ScreenplayElement& e : elements) {
        appendWords(words, e.text());
        appendWords(words, e.sceneNumber().value_or(QString()));
    }
    return words;
}

// A second notes block in the body stays there as a note element, which the writer writes as a block of
// its own; read back, the first block is taken for the notes.
bool holdsANotesBlock(const QList<ScreenplayElement>& elements)
{
    for (const ScreenplayElement& e : elements) {
        if (e.text().contains(NativeFountainParser::scriptNotesPrefix.sliced(3)))
            return true;
    }
    return false;
}

// Notes that point inside their elements keep their anchors when the elements read back the same.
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

// The same notes, anchors aside unless asked for. A note kept without an id is given a fresh one at each
// reading, so such notes are compared by all but the id.
bool sameNotes(QList<ScreenplayScriptNote> first, QList<ScreenplayScriptNote> second, bool anchors)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype k = 0; k < first.size(); ++k) {
        if (!first[k].storedIDForRepair())
            first[k].setId(second[k].id());
        if (!anchors) {
            for (ScreenplayScriptNote* note : {&first[k], &second[k]}) {
                note->setElementId(0);
                note->setOffset(0);
                note->setLength(0);
            }
        }
    }
    return first == second;
}

// The editor's paste reading of the bytes as UTF-8, with its line breaks made line feeds.
void checkPasteReading(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(0x00A0), u' ');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    constexpr qint64 firstID = 41;
    const QList<ScreenplayElement> pasted =
        NativeFountainParser::parseElements(text, firstID, NativeFountainParser::Source::Paste);
    for (qsizetype i = 0; i < pasted.size(); ++i) {
        if (pasted[i].id() != firstID + i)
            fail("pasted ids do not run on from the first", bytes);
    }
    const QStringList lines = text.split(u'\n');
    if (!NativeFountainParser::titlePageFields(lines).isEmpty())
        return;
    const QList<ScreenplayElement> read =
        NativeFountainParser::parseElements(text, firstID, NativeFountainParser::Source::FountainFile);
    if (words(read) != words(pasted)) {
        std::fprintf(stderr, "file:\n%s\npasted:\n%s\n", qPrintable(describe(read)), qPrintable(describe(pasted)));
        fail("a text without a title page reads other words when pasted", bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkPasteReading(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1797000000, Qt::UTC);
    const QString path = QStringLiteral("/scripts/fuzz.fountain");
    const auto first =
        NativeFountainParser::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), path, now);
    if (!first)
        return 0;
    const QByteArray written = NativeFountainWriter::data(*first);
    if (!written.endsWith('\n') || written.endsWith("\n\n"))
        fail("the text does not end with one line break", written);
    const auto second = NativeFountainParser::parse(written, path, now);
    if (!second)
        fail("the written text does not read", written);
    if (holdsANotesBlock(first->elements))
        return 0;

    if (words(second->elements) != words(first->elements)) {
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", qPrintable(describe(first->elements)),
                     qPrintable(describe(second->elements)));
        fail("words differ", written);
    }
    const bool sameElements = second->elements == first->elements;
    if (!sameNotes(first->notes, second->notes, sameElements && notesInside(*first)))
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
