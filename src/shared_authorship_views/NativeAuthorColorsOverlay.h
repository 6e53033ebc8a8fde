#pragma once

#include "model/ScreenplayElement.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class ScreenplayTextView;

// Each collaborator's writing tinted in their colour, with a thin bar of it along the bottom, over a
// screenplay text view. A child of the view's viewport that takes no mouse. It keeps the colouring
// known per line with the text it belongs to and the rectangles of each run, and redraws only lines
// that changed; the author-colour driver tells it what to colour. Main thread.
class NativeAuthorColorsOverlay : public QWidget {
    Q_OBJECT

public:
    struct Run {
        qint64 from = 0;
        qint64 to = 0;
        QColor color;
        QString name;
        friend bool operator==(const Run&, const Run&) = default;
    };
    struct Line {
        qint64 id = 0;
        QString text;
        QList<Run> runs;
    };
    // Characters [location, location + length) of the view's text.
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // Spans of more lines than this redraw the visible area instead, line by line below it.
    static constexpr int lineByLineLimit = 60;

    explicit NativeAuthorColorsOverlay(ScreenplayTextView& textView);

    const QList<ScreenplayElement>& elements() const { return m_elements; }
    void setElements(const QList<ScreenplayElement>& elements);

    // The characters laid out within one visible height above and below what is visible.
    std::optional<Range> nearbyCharacters() const;
    // The elements that touch the range (its end counts), with where their text starts.
    QList<std::pair<ScreenplayElement, qsizetype>> lines(Range range);
    // Of those, the ones without colouring for their current text.
    QList<ScreenplayElement> unread(Range range);
    void update(const QList<Line>& lines);
    void reset();

    std::function<void()> appearanceChanged;

    // What the latest lookup and drawing did, and what was done since creation; for tests.
    int examined() const { return m_examined; }
    const QList<QRectF>& filled() const { return m_filled; }
    int recoloured() const { return m_recoloured; }
    int runRectsComputed() const { return m_runRectsComputed; }
    // The rectangles last invalidated, for tests: each setElements or update replaces them.
    const QList<QRect>& invalidated() const { return m_invalidated; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Stored {
        QString text;
        QList<Run> runs;
    };
    struct Geometry {
        QRectF fragment;
        double width = 0;
        QList<QList<QRectF>> rects;
    };

    std::optional<QRectF> rectOfLine(qsizetype index) const;
    void redrawLinesChanged(const QList<ScreenplayElement>& previous);
    void invalidate(const QRect& rect);
    std::optional<qsizetype> positionAt(double viewportY) const;

    QPointer<ScreenplayTextView> m_textView;
    QList<ScreenplayElement> m_elements;
    QList<qsizetype> m_starts;
    int m_examined = 0;
    QHash<qint64, Stored> m_store;
    QList<QRectF> m_filled;
    int m_recoloured = 0;
    int m_runRectsComputed = 0;
    QHash<qint64, Geometry> m_geometry;
    QList<QRect> m_invalidated;
};
