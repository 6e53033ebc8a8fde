#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class NativeListenModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class ScreenplayDocument;

// The now-playing card of the Listen panel: the status word, the scene being read (or the scene a start
// would begin with), the progress bar and its caption, the transport (previous scene, play/pause, next
// scene), the start picker and the last playback error. Redrawn from the model and its player.
class NativeListenNowPlaying : public QWidget {
    Q_OBJECT

public:
    NativeListenNowPlaying(NativeListenModel& model, ScreenplayDocument& document,
                           std::function<std::optional<qint64>()> selectedElementID, bool& startsFromCursor,
                           QWidget* parent = nullptr);

    void refresh();
    // The middle button's action: pause, resume, cancel, or start a reading from the top or the cursor.
    void startOrToggle();

    QLabel* eyebrowLabel() const { return m_eyebrow; }
    QLabel* sceneLabel() const { return m_scene; }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* errorLabel() const { return m_error; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QProgressBar* progressBar() const { return m_progress; }

private:
    NativeListenModel& m_model;
    ScreenplayDocument& m_document;
    std::function<std::optional<qint64>()> m_selectedElementID;
    bool& m_startsFromCursor;
    QLabel* m_eyebrow;
    QLabel* m_scene;
    QProgressBar* m_progress;
    QLabel* m_caption;
    QLabel* m_trailing;
    QToolButton* m_back;
    QToolButton* m_play;
    QToolButton* m_forward;
    QWidget* m_spinner = nullptr;
    QWidget* m_picker;
    QPushButton* m_fromTop;
    QPushButton* m_fromCursor;
    QLabel* m_error;
    QWidget* m_supportCode;
    QTimer* m_estimateTimer;
};
