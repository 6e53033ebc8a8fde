/*
 * Builds the library window around a single LocalLibraryView, which receives the library, the
 * preferences and the clock.
 */
#include "library/LibraryWindow.h"

#include "library/LocalLibraryView.h"
#include "platform/NativeSystemClock.h"
#include "platform/WindowPlacement.h"

LibraryWindow::LibraryWindow(LocalDocumentLibrary& library, AutosavePreferences& autosavePreferences,
                             std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(QStringLiteral("Quirewell"));
    if (!clock)
        clock = std::make_shared<NativeSystemClock>();
    m_view = new LocalLibraryView(library, autosavePreferences, std::move(clock), this);
    setCentralWidget(m_view);
    // The minimum applies to the content, not the window, so any menu or tool bars add to it.
    centralWidget()->setMinimumSize(minimumContentSize);
    resize(WindowPlacement::withinScreen(defaultSize));
}

LibraryWindow::~LibraryWindow() = default;
