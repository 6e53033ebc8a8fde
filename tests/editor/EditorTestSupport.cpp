/*
 * Runs a real editor over a document held in memory, so that tests can type, move the caret and
 * compare the resulting elements. The editor's edits come back through replaceElements, which
 * records them for undo, while setElements and showOtherWriters change the list behind the
 * editor's back and leave the history alone. Background work finishes inside the call that starts
 * it, but the session's scheduled actions wait for runScheduled. Tests call settle after an input
 * so that queued events are handled before they look at the document.
 */
#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "model/ScreenplayElementLines.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextBlock>

namespace EditorTest {

FakeDocument::FakeDocument(QList<ScreenplayElement> elements, QObject* parent)
    : ScreenplayEditorDocument(parent)
    , m_elements(std::move(elements))
{}

// An edit that is refused or leaves the lines the same emits nothing and is not counted, so tests
// can read an unmoved editCount as "nothing was edited". A missing range is recorded too, which
// keeps the ranges in step with the count.
void FakeDocument::replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange)
{
    if (!m_canEdit || sameLines(elements, m_elements))
        return;
    m_undo.append(m_elements);
    m_redo.clear();
    m_elements = elements;
    m_ranges.append(editedRange);
    ++m_editCount;
    Q_EMIT changed();
}

void FakeDocument::undo()
{
    if (m_undo.isEmpty())
        return;
    m_redo.append(m_elements);
    m_elements = m_undo.takeLast();
    Q_EMIT changed();
}

void FakeDocument::redo()
{
    if (m_redo.isEmpty())
        return;
    m_undo.append(m_elements);
    m_elements = m_redo.takeLast();
    Q_EMIT changed();
}

void FakeDocument::setElements(const QList<ScreenplayElement>& elements)
{
    m_elements = elements;
    Q_EMIT changed();
}

void FakeDocument::showOtherWriters(const QList<ScreenplayElement>& elements)
{
    const ScreenplayElementList before = m_elements;
    m_elements = elements;
    // The splice needs the list from before the change, hence the copy above.
    Q_EMIT elementsChanged(ElementSplice::between(before, m_elements), ScriptChange::Origin::OtherWriter);
    Q_EMIT changed();
}

void FakeDocument::setCanEdit(bool canEdit)
{
    m_canEdit = canEdit;
    Q_EMIT changed();
}

Harness::Harness(const QList<ScreenplayElement>& elements, NativeEditorViewMode mode)
    : document(elements)
    , spelling(
          std::make_shared<SpellChecker>(QStringLiteral("en_US"), SpellChecker::systemDictionaryFolders(), QString()))
{
    // The requested delay is dropped; only the order of the actions is kept.
    session.setScheduler([this](int, std::function<void()> action) { scheduled.append(std::move(action)); });
    session.setViewMode(mode);
    session.setAutocorrect(&autocorrect);
    session.setSpellChecker(spelling);
    auto now = [](std::function<void()> work, std::function<void()> done) {
        work();
        done();
    };
    editor = std::make_unique<NativeScreenplayEditor>(document, session, true, nullptr, now);
    editor->resize(900, 700);
    editor->show();
    settle();
}

Harness::~Harness()
{
    // The scheduler appends to a list declared after the editor, which would be destroyed before
    // it. Resetting here lets the editor go while everything it uses still stands.
    editor.reset();
}

void Harness::caretAt(qint64 id, qsizetype offset) const
{
    // The id must be in the view; an element starting at 11 with offset 2 puts the caret at 13.
    const std::optional<ScreenplayTextRange> range = view().rangeForElement(id);
    Q_ASSERT(range);
    view().setSelectedRange({range->location + offset, 0});
}

void Harness::caretAtEnd() const
{
    view().setSelectedRange({view().textLength(), 0});
}

void Harness::type(const QString& text) const
{
    QTest::keyClicks(&view(), text);
}

void Harness::key(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(&view(), key, modifiers);
}

void Harness::settle() const
{
    QCoreApplication::processEvents();
    // Layouts of the window settle on the next turn after a resize.
    QCoreApplication::processEvents();
}

void Harness::runScheduled()
{
    // The list is emptied first, so an action that schedules another leaves it for the next call.
    const QList<std::function<void()>> actions = std::exchange(scheduled, {});
    for (const auto& action : actions)
        action();
}

// Ids follow the order given, from 1: the second pair has id 2 and index 1.
QList<ScreenplayElement> elements(std::initializer_list<std::pair<const char*, const char*>> typeAndText)
{
    QList<ScreenplayElement> result;
    qint64 id = 1;
    for (const auto& [type, text] : typeAndText)
        result.append(ScreenplayElement(id++, QString::fromUtf8(type), QString::fromUtf8(text)));
    return result;
}

QString describe(const QList<ScreenplayElement>& elements)
{
    QStringList lines;
    for (const ScreenplayElement& element : elements)
        lines.append(element.typeName() + u": " + element.text());
    return lines.join(u'\n');
}

} // namespace EditorTest
