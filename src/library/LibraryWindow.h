#pragma once

#include <QMainWindow>

// The library window: the single window that lists the writer's scripts. It is found by its
// identifier "library" and titled with the product name.
class LibraryWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr auto identifier = "library";
    static constexpr QSize defaultSize{980, 660};
    static constexpr QSize minimumContentSize{820, 540};

    explicit LibraryWindow(QWidget* parent = nullptr);
};
