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
// button, then, while the script can be edited, the dictation button (where the desktop has dictation)
// and the sprint control; and the zoom
// of the current view with its buttons, slider and percentage. It keeps no state: everything follows the
// window's view, its editor session and the document. The window keeps room for the whole row where the
// screen has it; in a row narrower than that (a small screen), the element kind, then the scene, then the
// zoom slider (its buttons and percentage stay), then the save status step aside rather than overlap.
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
    // Null where the desktop has no dictation service.
    QToolButton* dictationButton() const { return m_dictation; }
    // The writing-sprint control, when the sprints are installed; else null.
    QWidget* sprintControl() const { return m_sprint; }
    // The full-screen, dictation and sprint items, in that order.
    QWidget* iconGroup() const { return m_icons; }
    NativeZoomSlider* zoomSlider() const { return m_slider; }

    // Brings every item in line with its source.
    void refresh();

    // The width the row takes with every item it has to show.
    int fullWidth() const;
    // As narrow as the row goes, with the items that may step aside put away.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // fullWidth() changed (a longer page count, an item that came or went).
    void fullWidthChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    bool wanted(const QWidget* item) const;
    int widthOf(const QList<QWidget*>& leftOut) const;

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
    // The row's items left to right, and those that step aside when it runs short, first to go first.
    QList<QWidget*> m_row;
    QList<QWidget*> m_yielding;
    QList<QWidget*> m_putAway;
    qsizetype m_locationCount = 0;
    int m_fullWidth = 0;
};
