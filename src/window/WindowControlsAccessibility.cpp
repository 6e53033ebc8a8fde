/*
 * Registers a factory that gives Qt an accessible interface with a fitting role for certain
 * widgets. Qt calls the factory with a class name and an object, and the name decides which
 * element wraps the widget. The elements keep no copy of a widget's state: they read it each time
 * they are asked.
 */
#include "window/WindowControlsAccessibility.h"

#include "window/SceneTimelinePositionScroller.h"

#include <QAccessible>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class RulerElement final : public QAccessibleWidget {
public:
    explicit RulerElement(QWidget* ruler)
        : QAccessibleWidget(ruler, QAccessible::Slider)
    {}

    // The handle the arrow keys move, and how (the ruler's own description says both).
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

class ScrollerElement final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollerElement(SceneTimelinePositionScroller* scroller)
        : QAccessibleWidget(scroller, QAccessible::ScrollBar)
    {}

    // The cast matters: with two base classes, the value interface sits at its own address inside
    // the object, and a void pointer cannot be adjusted later.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return scroller()->value(); }
    // Requests to set the value are dropped, so this interface reports the position but does not
    // move it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    SceneTimelinePositionScroller* scroller() const { return static_cast<SceneTimelinePositionScroller*>(widget()); }
};

// Qt tries the object's own class name and then those of its base classes, so subclasses match
// too; null leaves the choice to another factory or a base class.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"ScreenplayRulerBar"_s)
        return new RulerElement(static_cast<QWidget*>(object));
    if (className == u"SceneTimelinePositionScroller"_s)
        return new ScrollerElement(static_cast<SceneTimelinePositionScroller*>(object));
    // The line between a window's columns, which the pointer drags, is a separator, not "unknown".
    if (className == u"QSplitterHandle"_s)
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    return nullptr;
}

} // namespace

void WindowControlsAccessibility::install()
{
    // The static initialiser runs on the first call alone, so repeated calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}
