/*
 * Builds a working editor over a real document and drives it with synthetic input. The elements go
 * into the document first, then the adapter wraps the document, and the editor is built on the
 * adapter and the session, so that order matters and the editor has to go first at the end.
 * Selecting moves the caret and then tells the session, which otherwise would not hear of it.
 * Generated elements are numbered from 1, and those ids are used for selecting and looking them
 * up.
 */
#include "StripTestSupport.h"

#include "editor/ScreenplayTextView.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace StripTest {

EditorFixture::EditorFixture(const QList<ScreenplayElement>& elements)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Fixture"));
    model.elements = elements;
    document.setInitialModel(model);
    adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(document);
    // Runs the work and its completion on the calling thread, so results are there when the call
    // returns.
    auto now = [](std::function<void()> work, std::function<void()> done) {
        work();
        done();
    };
    editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true, nullptr, now);
    editor->resize(900, 700);
    editor->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

EditorFixture::~EditorFixture()
{
    editor.reset();
}

void EditorFixture::select(qint64 id)
{
    ScreenplayTextView& view = *editor->textView();
    const std::optional<ScreenplayTextRange> range = view.rangeForElement(id);
    Q_ASSERT(range);
    view.setSelectedRange({range->location, 0});
    session.selectionDidChange();
    QCoreApplication::processEvents();
}

const ScreenplayElement& EditorFixture::element(qint64 id) const
{
    for (const ScreenplayElement& element : document.model().elements) {
        if (element.id() == id)
            return element;
    }
    Q_ASSERT(false);
    return document.model().elements.front();
}

void mouse(QWidget& widget, QEvent::Type type, QPointF point)
{
    // Qt reports the buttons still held after the event, so a release carries none, while a move
    // holds the left button but names no button as its cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

QList<ScreenplayElement> elements(std::initializer_list<std::pair<const char*, const char*>> typeAndText)
{
    QList<ScreenplayElement> result;
    qint64 id = 1;
    for (const auto& [type, text] : typeAndText)
        result.append(ScreenplayElement(id++, QString::fromUtf8(type), QString::fromUtf8(text)));
    return result;
}

} // namespace StripTest
