#pragma once

#include "editor/NativeSharedLineMark.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ScreenplayTextView;

// The other writers' carets, selections and typing shown over the text view, and this writer's sent to
// them. Made by the shared window for one session; stop() ends it for good.
class ScreenplaySharedPresence {
public:
    virtual ~ScreenplaySharedPresence() = default;
    virtual void stop() = 0;
    // The editor tells it of every selection change, of a text change the document has taken, and of a
    // new element list it applied.
    virtual void send() {}
    virtual void typed() {}
    virtual void show() {}
};

// Colours lines by who wrote them.
class ScreenplayAuthorColors {
public:
    virtual ~ScreenplayAuthorColors() = default;
    // New lines were applied, taken in from the text or landed: colours may have changed.
    virtual void changed() {}
    virtual void turn(bool on) { (void)on; }
    // Stops following the attribution model.
    virtual void dropWatch() {}
};

// The lines two writers rewrote at once and the lines that came back after a deletion, drawn over the
// text view; transparent to the mouse. Made once per editor with its first shared binding.
class ScreenplayCollisionMarksLayer : public QWidget {
    Q_OBJECT

public:
    explicit ScreenplayCollisionMarksLayer(QWidget* parent = nullptr);

    QPointer<ScreenplayTextView> textView;
    QList<ScreenplayElement> elements;
    QList<NativeSharedLineMark> marks;
    bool canEdit = false;
    std::function<void(qint64 elementId, const QString& text)> resolve;
    std::function<void(qint64 elementId)> dismiss;

    // Lays the marks out again; counts its calls.
    virtual void rebuild();
    int rebuilds() const { return m_rebuilds; }

private:
    int m_rebuilds = 0;
};

// What the editor asks of a shared script's window: the drivers of its current session and attribution
// model. The session and the model are compared by identity; a new object means new drivers.
class NativeSharedEditorWindow {
public:
    virtual ~NativeSharedEditorWindow() = default;

    virtual const void* session() const = 0;
    virtual std::unique_ptr<ScreenplaySharedPresence> makePresence(ScreenplayTextView& textView) = 0;
    virtual const void* attribution() const = 0;
    virtual std::unique_ptr<ScreenplayAuthorColors> makeAuthorColors(ScreenplayTextView& textView) = 0;
    // The collision marks layer over the text view; the plain layer shows nothing.
    virtual ScreenplayCollisionMarksLayer* makeMarksLayer(ScreenplayTextView& textView);
};
