#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <utility>

class InspectorSummary;
class NativeAccessController;
class NativeListenModel;
class NativeListenNowPlaying;
class QFileSystemWatcher;
class QVBoxLayout;
class ScreenplayDocument;

// The Listen pane of a script window: a summary line, then by the model's phase the loading skeletons,
// the sign-in notice, the failure notice (with its support code and "Try Again"), or the now-playing
// card, the voices, the cast and the reading options with the studio allowance. It starts the model's
// loading when shown and when the script's id or the engine changes, on sign-in with studio voices and
// when the installed voices change; going away stops any voice sample.
class NativeListenPanel : public QScrollArea {
    Q_OBJECT

public:
    NativeListenPanel(NativeListenModel& model, ScreenplayDocument& document,
                      std::function<std::optional<qint64>()> selectedElementID,
                      NativeAccessController* access = nullptr, QWidget* parent = nullptr);
    ~NativeListenPanel() override;

    // Redraws from the model, its player and the document now.
    void refresh();
    NativeListenNowPlaying* nowPlaying() const { return m_nowPlaying; }
    InspectorSummary* summary() const { return m_summary; }
    bool startsFromCursor() const { return m_startsFromCursor; }
    // The easing-in of the body after a change of phase, while it runs.
    const QAbstractAnimation* phaseMotion() const { return m_phaseMotion.data(); }
    // As tall as the content, so a host that aligns it to the top still shows all of it when there is room.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void loadIfKeyChanged();
    void load();
    QWidget* skeletonPlayer();
    QWidget* skeletonCast();
    QWidget* optionsSection();

    NativeListenModel& m_model;
    ScreenplayDocument& m_document;
    std::function<std::optional<qint64>()> m_selectedElementID;
    NativeAccessController* m_access;
    bool m_startsFromCursor = false;
    bool m_signedIn = false;
    QString m_loadKey;
    InspectorSummary* m_summary = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    NativeListenNowPlaying* m_nowPlaying = nullptr;
    QFileSystemWatcher* m_voicesWatcher = nullptr;
    bool m_rebuildQueued = false;
    bool m_underway = false;
    std::optional<std::pair<int, QString>> m_shownPhase;
    QPointer<QAbstractAnimation> m_phaseMotion;
};
