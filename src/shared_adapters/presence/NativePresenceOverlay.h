#pragma once

#include "shared_adapters/presence/NativePresenceEntry.h"
#include "shared_relay/presence/NativePresence.h"

#include "editor/ScreenplayTextView.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// A transparent child of the text view's viewport that draws, for each present collaborator, a caret
// bar, their selection, a name label above the caret and, while they type, a dot. Mouse events pass
// through to the text view. Each collaborator's geometry is cached and measured again only when their
// position, name, colour or typing changed, or an edit or a width change may have moved it; carets in
// text that is not laid out yet are placed only up to the end of the visible area, so a collaborator
// far below never makes the overlay lay out the rest of the script. Main thread.
class NativePresenceOverlay : public QWidget {
    Q_OBJECT

public:
    // Geometry in the text view's points (y downwards); the overlay paints at the view's scale.
    struct Placement {
        qsizetype location = 0;
        std::optional<qsizetype> anchor;
        QString name;
        QColor color;
        bool typing = false;
        QRectF bar;
        QList<QRectF> selection;
        QRectF labelBox;
        std::optional<QRectF> dot;
        QRectF extent;
        QRectF fragment; // the caret's line in container coordinates when measured
        bool stale = false;
    };

    explicit NativePresenceOverlay(QWidget* parent = nullptr);
    ~NativePresenceOverlay() override;

    ScreenplayTextView* textView() const { return m_textView; }
    // Re-registers the edit observer on the view's document.
    void setTextView(ScreenplayTextView* textView);
    const ScreenplayElementList& elements() const { return m_elements; }
    // Does nothing for the version of the lines it already has: presence comes far more often than edits.
    void setElements(const ScreenplayElementList& elements);
    const QList<NativePresenceEntry>& entries() const { return m_entries; }
    // Does nothing when every entry's signature is unchanged.
    void setEntries(const QList<NativePresenceEntry>& entries);
    void setAppearanceChanged(std::function<void()> callback) { m_appearanceChanged = std::move(callback); }

    // A point as a text position: none for an unknown element; the offset clamped to the element and
    // never splitting a surrogate pair.
    std::optional<qsizetype> place(const NativePresencePoint& point) const;
    // The other way: the point of a text position in the lines it has, as NativePresenceEntries::point
    // gives it, found from the lines' starts it keeps rather than by counting from the top.
    std::optional<NativePresencePoint> point(qint64 location) const;
    const QHash<QString, Placement>& placements() const { return m_placements; }
    // One "<name> is typing" per typing collaborator, for assistive technology.
    QStringList typingAnnouncements() const { return m_typingAnnouncements; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Takes a list that differs from the one held only in the texts of some lines; false when a line came,
    // went or moved, and the whole index is made again.
    bool takeNewTexts(const ScreenplayElementList& elements);
    std::optional<Placement> makePlacement(const NativePresenceEntry& entry, qsizetype location,
                                           std::optional<qsizetype> anchor) const;
    void reconcile();
    void textEdited(int position);
    // Whether the character has its line; past a paragraph still being broken, only up to the end of
    // the visible area.
    bool isLaidOut(qsizetype character) const;
    QRectF fragmentOf(qsizetype location) const;
    QRect toPixels(const QRectF& rect) const;

    QPointer<ScreenplayTextView> m_textView;
    QMetaObject::Connection m_edits;
    ScreenplayElementList m_elements;
    QList<qsizetype> m_starts;
    QHash<qint64, qsizetype> m_firstIndex;
    QList<NativePresenceEntry> m_entries;
    QList<QStringList> m_signatures;
    QHash<QString, Placement> m_placements;
    QStringList m_typingAnnouncements;
    std::function<void()> m_appearanceChanged;
};
