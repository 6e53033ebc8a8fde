#pragma once

#include <QMainWindow>

#include <memory>

class AutosavePreferences;
class LocalDocumentLibrary;
class LocalLibraryView;
class NativeSharedClock;

// The library window: the single window that lists the writer's scripts. It is found by its
// identifier "library" and titled with the product name; its content is the LocalLibraryView over
// the application's local library and auto-save preferences.
class LibraryWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr auto identifier = "library";
    static constexpr QSize defaultSize{980, 660};
    static constexpr QSize minimumContentSize{820, 540};

    // `clock` times the rows' modified-time labels; the system clock when null.
    LibraryWindow(LocalDocumentLibrary& library, AutosavePreferences& autosavePreferences,
                  std::shared_ptr<NativeSharedClock> clock = {}, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    LocalLibraryView& view() const { return *m_view; }

private:
    LocalLibraryView* m_view = nullptr;
};
