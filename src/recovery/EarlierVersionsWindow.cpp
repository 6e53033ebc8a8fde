/*
 * Puts a versions model and its view into a window, for a script that is open or for a file that
 * is not. `showFor` asks the document for a window it already holds and reloads that one; only
 * without one does it build a window and hand it to the document. `showForFile` builds a new
 * window at each call and ties its life to its closing.
 */
#include "recovery/EarlierVersionsWindow.h"

#include "document/ScreenplayDocument.h"
#include "platform/WindowPlacement.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsView.h"
#include "recovery/RecoveryDocument.h"
#include "recovery/ScreenplayDocumentLink.h"
#include "recovery/UnopenedScriptFile.h"

#include <QKeyEvent>

EarlierVersionsWindow::EarlierVersionsWindow(const std::shared_ptr<RecoveryDocument>& document,
                                             std::shared_ptr<ScreenplayVersionStore> store,
                                             std::shared_ptr<RecoveryDocumentOpening> opening,
                                             ScreenplayPageDrawingMaker makeDrawing, QWidget* parent)
    : QMainWindow(parent)
{
    // The view reads from the model, so the model comes first; as children of the window, both go
    // with it.
    m_model = new EarlierVersionsModel(document, std::move(store), std::move(opening), this);
    m_view = new EarlierVersionsView(m_model, std::move(makeDrawing), this);
    setCentralWidget(m_view);
    // Without a document the title is the bare prefix.
    setWindowTitle(document ? title(document->displayName(), document->model().meta.title) : title({}, {}));
    // As large as the screen it opens on leaves room for.
    setMinimumSize(WindowPlacement::withinScreen(QSize(760, 480)));
    resize(WindowPlacement::withinScreen(QSize(980, 680)));
    // Closing only hides the window, so that `showAgain` can bring the same one back;
    // `showForFile` turns this round.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

EarlierVersionsWindow::~EarlierVersionsWindow() = default;

EarlierVersionsWindow* EarlierVersionsWindow::showFor(ScreenplayDocument* document,
                                                      std::shared_ptr<ScreenplayVersionStore> store,
                                                      std::shared_ptr<RecoveryDocumentOpening> opening,
                                                      ScreenplayPageDrawingMaker makeDrawing)
{
    if (!document || document->sharedWindow())
        return nullptr;
    // The cast gives null for an empty place as well as for a window of another class, and both
    // lead to a new window below.
    if (auto* existing = qobject_cast<EarlierVersionsWindow*>(
            document->windows().reading(ScriptWindows::Reading::EarlierVersions))) {
        // The store, opening and drawing maker passed to this call are dropped here: the window
        // keeps those it was built with.
        existing->showAgain();
        return existing;
    }
    auto* window = new EarlierVersionsWindow(ScreenplayDocumentLink::of(document), std::move(store), std::move(opening),
                                             std::move(makeDrawing));
    document->windows().setReading(ScriptWindows::Reading::EarlierVersions, window);
    WindowPlacement::bringForward(*window);
    return window;
}

EarlierVersionsWindow* EarlierVersionsWindow::showForFile(const QString& path, const QString& documentID,
                                                          std::shared_ptr<ScreenplayVersionStore> store,
                                                          std::shared_ptr<RecoveryDocumentOpening> opening,
                                                          ScreenplayPageDrawingMaker makeDrawing)
{
    const auto file = std::make_shared<UnopenedScriptFile>(path, documentID);
    auto* window = new EarlierVersionsWindow(file, std::move(store), std::move(opening), std::move(makeDrawing));
    // The file and the window need each other: the constructor takes the file, so the file can
    // learn of its window only afterwards.
    file->setWindow(window);
    // No document holds this window, so closing must delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // The model holds the file weakly; the window keeps it, through this connection, until it is gone.
    connect(window, &QObject::destroyed, [file] {});
    WindowPlacement::bringForward(*window);
    return window;
}

QString EarlierVersionsWindow::title(const QString& displayName, const QString& scriptTitle)
{
    // With "Draft 2" and "Night Train" the title ends in "Draft 2"; with an empty display name it
    // ends in "Night Train".
    return QStringLiteral("Earlier Versions — ") + (displayName.isEmpty() ? scriptTitle : displayName);
}

void EarlierVersionsWindow::showAgain()
{
    m_model->reload();
    WindowPlacement::bringForward(*this);
}

// Only a bare Escape closes. The keypad flag is masked out because it tells where the key sits,
// not that a modifier is held; Shift+Escape goes on to the base class.
void EarlierVersionsWindow::keyPressEvent(QKeyEvent* event)
{
    // Whatever has the keyboard in the window passes Escape on to it (the list does too).
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
