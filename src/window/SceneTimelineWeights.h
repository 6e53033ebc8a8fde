#pragma once

#include "model/ScreenplayElementList.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

class ElementStretchSince;

// The weights of the scene chips (a scene's length in formatted lines, 128…420), kept from one render of
// the strip to the next. A render after a keystroke measures again only the scenes whose elements
// changed: an element that still shares its storage with the one measured before (the editor reuses
// the elements of untouched paragraphs), or has the same type and text, is taken as unchanged. A render
// with the same element list and scenes as the last does no work at all. A measure may read only the
// first elements of a scene (a long scene's chip is as wide as it gets after a few dozen lines): only
// those are kept and compared, so a keystroke further on in a long scene costs nothing however long the
// scene has grown.
//
// Every scene's range is kept within the current element list first: the analysis that names the
// scenes is made some time after an edit and can lag behind the list.
class SceneTimelineWeights {
public:
    // The weight of the half-open element range [start, end) of a list, and how many of its first elements
    // it read (the elements after those cannot change it); the range lies within the list.
    struct Weighed {
        double weight = 0;
        qsizetype read = 0;
    };
    using Measure = std::function<Weighed(const ScreenplayElementList& elements, qsizetype start, qsizetype end)>;
    // A measure that reads the whole range.
    using WholeMeasure = std::function<double(const ScreenplayElementList& elements, qsizetype start, qsizetype end)>;

    struct Scene {
        qint64 id = 0;
        qsizetype index = 0; // the heading's position in the element list the analysis read

        friend bool operator==(const Scene&, const Scene&) = default;
    };

    // The chips' widths as the scene timeline sizes them (NativeScreenplayAnalysis::sceneTimelineWidth).
    SceneTimelineWeights();
    explicit SceneTimelineWeights(Measure measure);
    explicit SceneTimelineWeights(WholeMeasure measure);

    // One weight per scene, in order.
    QList<double> weights(const ScreenplayElementList& elements, const QList<Scene>& scenes);
    // The same, told which stretch of the elements changed since the last call (the changes' splices)
    // instead of finding it by comparing the two lists; an unknown stretch, or one of another list, is
    // found by comparing.
    QList<double> weights(const ScreenplayElementList& elements, const QList<Scene>& scenes,
                          const ElementStretchSince& changed);

    // How many scenes the last call measured afresh.
    int lastMeasuredCount() const { return m_lastMeasuredCount; }

private:
    // [from, to) of `elements`: the stretch that changed since the last call, when told.
    struct Changed {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    QList<double> weights(const ScreenplayElementList& elements, const QList<Scene>& scenes,
                          std::optional<Changed> changed);

    struct Entry {
        ScreenplayElementList elements; // the scene's elements the measure read, as it read them
        bool whole = true;              // whether those were all of the scene's
        double weight = 0;
        quint64 generation = 0; // the call that last used the entry
    };

    Measure m_measure;
    QHash<qint64, Entry> m_entries;
    ScreenplayElementList m_lastElements;
    QList<Scene> m_lastScenes;
    QList<double> m_lastWeights;
    int m_lastMeasuredCount = 0;
    quint64 m_generation = 0;
};
