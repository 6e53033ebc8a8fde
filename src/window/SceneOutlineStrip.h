#pragma once

#include "navigator/ElementStretchSince.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "window/NativeSceneOutlineButton.h"
#include "window/SceneTimelineWeights.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class NativeSceneTimelineViewport;
class QLabel;
class ScreenplayDocument;
class ScreenplayEditorSession;
struct ScriptChange;

// The scene outline strip: a 37-point band with the label "Outline" and the scene count, and a lane
// where every scene of the analysis is a chip on the scene timeline, as wide as the scene is long in
// formatted lines (scaled by the timeline's zoom and stretched to fill the lane when the chips would
// be narrower). A chip shows the scene's number and heading on the scene's colour; a click selects it and
// opens its summary; its context menu goes to the scene, sets the scene's colour and hides the strip.
//
// The strip reads the scenes from the analysis it is given (made some time after each edit, so it can
// lag behind the elements), the elements and scene colours from the document, and writes colours
// through the document. It draws again for a change of the elements or the document settings (the
// colours), the weights measuring again only the scenes around the stretch each change replaced, and
// for nothing else the document tells but a change in whether the colours may be set. Its zoom and selection live as long as it does.
class SceneOutlineStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 37;
    static constexpr int labelColumnWidth = 124;

    SceneOutlineStrip(ScreenplayDocument& document, ScreenplayEditorSession& session, QWidget* parent = nullptr);

    // The scenes to show; the window hands on each new analysis of the document's metrics.
    void setAnalysis(std::shared_ptr<const NativeScreenplayAnalysis> analysis);
    const NativeScreenplayAnalysis& analysis() const { return *m_analysis; }

    double timelineZoom() const { return m_timelineZoom; }
    void setTimelineZoom(double zoom);
    std::optional<qint64> selectedSceneID() const { return m_selectedSceneID; }

    // "<count> scenes", as the label column shows it.
    QString countText() const;
    // The chips in lane order, with the widths they were given.
    QList<NativeSceneOutlineButton::Coordinator*> chips() const;
    const QList<double>& chipWidths() const { return m_chipWidths; }
    NativeSceneTimelineViewport* timeline() const { return m_timeline; }

    // Brings the chips in line with the analysis, the document and the lane's width.
    void render();

Q_SIGNALS:
    // "Hide Outline Editor" was chosen; the session's showsSceneStrip is already off.
    void hideRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NativeSceneOutlineButton chipValue(const NativeParsedScene& scene, const QMap<qint64, QString>& colors,
                                       bool colorsEnabled);
    void contentChanged(const ScriptChange& change);
    void selectScene(qint64 id);
    void showScene(qint64 id);

    QPointer<ScreenplayDocument> m_document;
    QPointer<ScreenplayEditorSession> m_session;
    std::shared_ptr<const NativeScreenplayAnalysis> m_analysis;
    double m_timelineZoom = 1.0;
    std::optional<qint64> m_selectedSceneID;
    SceneTimelineWeights m_weights;
    ElementStretchSince m_sinceWeighed; // the elements' changes since the weights last read them
    QList<double> m_chipWidths;
    QList<std::pair<qint64, NativeSceneOutlineButton::Coordinator*>> m_chips;
    QLabel* m_count = nullptr;
    NativeSceneTimelineViewport* m_timeline = nullptr;
    QWidget* m_row = nullptr;
    bool m_rendering = false;
    // What the chips were last drawn from: most edits change none of it, and then nothing is drawn again.
    struct Drawn {
        const NativeScreenplayAnalysis* analysis = nullptr;
        // Where the chips stand and how they look, apart from the scenes they show.
        struct Layout {
            QList<double> widths;
            QMap<qint64, QString> colors;
            bool colorsEnabled = false;
            std::optional<qint64> selected;
            int laneWidth = 0;
            double zoom = 0;
            friend bool operator==(const Layout&, const Layout&) = default;
        } layout;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    std::optional<Drawn> m_drawn;
    // The scenes the chips were last told: the next analysis tells again only those it changed.
    NativeParsedSceneList m_drawnScenes;
};
