/*
 * Turns Qt strings, parsed screenplay elements and notes into short text, so that a failed
 * expectation shows readable values. The list form of describe() runs the single form over each
 * element in order. Both PrintTo overloads sit in the global namespace beside QString, where
 * GoogleTest's argument-dependent lookup finds them.
 */
#include "FormatsTestSupport.h"

#include "support/TestPaths.h"

#include <QFile>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "\n";
    for (const QString& line : list)
        *out << "    " << line.toStdString() << "\n";
}

namespace FormatsTest {

QString describe(const ScreenplayElement& element)
{
    QString text = element.typeName() + u':' + element.text();
    if (element.dualDialogue())
        text += u'|' + element.dualDialogue()->text();
    if (element.sceneNumber())
        text += QStringLiteral("|#") + *element.sceneNumber();
    // The flag has three states: unset adds nothing, true adds "|break" and false adds "|nobreak".
    if (element.pageBreakBefore())
        text += element.pageBreakBefore().value() ? u"|break"_s : u"|nobreak"_s;
    if (element.revised())
        text += element.revised().value() ? u"|revised"_s : u"|unrevised"_s;
    return text;
}

QStringList describe(const QList<ScreenplayElement>& elements)
{
    QStringList lines;
    for (const ScreenplayElement& element : elements)
        lines.append(describe(element));
    return lines;
}

QStringList describeNotes(const QList<ScreenplayScriptNote>& notes)
{
    QStringList lines;
    // The title goes in last, so a "%1" inside it stays as typed.
    for (const ScreenplayScriptNote& note : notes)
        lines.append(u"%1 %2+%3 %4"_s.arg(note.elementId()).arg(note.offset()).arg(note.length()).arg(note.title()));
    return lines;
}

QByteArray fixture(const QString& name)
{
    QFile file(QwTest::sourceDir() + u"/tests/formats/fixtures/"_s + name);
    // The failure is non-fatal: the test goes on with the empty array readAll() gives for an
    // unopened file.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

} // namespace FormatsTest
