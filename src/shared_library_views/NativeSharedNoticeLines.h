#pragma once

#include <QWidget>

#include <memory>

class NativeSharedLibrary;
class NativeSharedOpener;
class QPushButton;
class QVBoxLayout;

// The lines above a list of shared scripts: a line per request to join one of the writer's scripts
// ("Decline", and "Let them in" when the script's title is open here, else "Open"), then a line per
// new-share notice ("Open"), then a divider. Nothing at all when there is no line. Buttons that open are
// disabled while any opening runs.
class NativeSharedNoticeLines final : public QWidget {
    Q_OBJECT

public:
    NativeSharedNoticeLines(NativeSharedLibrary& shared, std::shared_ptr<NativeSharedOpener> opener,
                            QWidget* parent = nullptr);

    // The texts of the lines and the buttons, in order, for tests.
    QStringList lineTexts() const;
    QList<QPushButton*> buttons() const;

private:
    void redraw();
    void placeInTabOrder();

    NativeSharedLibrary& m_shared;
    std::shared_ptr<NativeSharedOpener> m_opener;
    QWidget* m_lines = nullptr;
    QVBoxLayout* m_linesLayout = nullptr;
    QStringList m_texts;
};
