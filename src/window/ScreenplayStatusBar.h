#pragma once

#include <QList>
#include <QWidget>

class DocumentSaveStatus;
class NativeZoomSlider;
class QLabel;
class QToolButton;
class ScreenplayDocumentView;

// The row along the bottom of a script window, 29 points high: where the caret is (page, scene,
// element kind) or, on the beat board, the scene count; whether the script is saved; the full-screen
// button, then, while the script can be edited, the dictation button and the sprint control; and the zoom of the current view with its buttons, slider and percentage. It keeps no state:
// everything follows the window's view, its editor session and the document.
class ScreenplayStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit ScreenplayStatusBar(ScreenplayDocumentView& view, QWidget* parent = nullptr);

    // The texts shown at the row's start.
    QStringList locationTexts() const;
    QString percentageText() const;
    QToolButton* zoomOutButton() const { return m_zoomOut; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QToolButton* fullScreenButton() const { return m_fullScreen; }
    QToolButton* dictationButton() const { return m_dictation; }
    // The writing-sprint control, when the sprints are installed; else null.
    QWidget* sprintControl() const { return m_sprint; }
    // The full-screen, dictation and sprint items, in that order.
    QWidget* iconGroup() const { return m_icons; }
    NativeZoomSlider* zoomSlider() const { return m_slider; }

    // Brings every item in line with its source.
    void refresh();

private:
    void refreshLocation();
    void refreshZoom();
    void refreshEditing();

    ScreenplayDocumentView& m_view;
    QList<QLabel*> m_location;
    DocumentSaveStatus* m_saveStatus = nullptr;
    QWidget* m_icons = nullptr;
    QToolButton* m_fullScreen = nullptr;
    QToolButton* m_dictation = nullptr;
    QWidget* m_sprint = nullptr;
    QToolButton* m_zoomOut = nullptr;
    NativeZoomSlider* m_slider = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QLabel* m_percentage = nullptr;
};
