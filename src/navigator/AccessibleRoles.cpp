/*
 * Stores a role in a dynamic property of a widget and answers Qt's requests for accessible
 * interfaces from it. The mark functions share one helper that registers the factory before it
 * sets the property. When Qt later asks for an interface, the factory reads the role back and
 * builds a tab element for a button marked as a page tab, or a plain widget interface with that
 * role. Widgets without the property get null, which leaves them to Qt's other factories.
 */
#include "navigator/AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr auto roleProperty = "qwAccessibleRole";

class TabElement final : public QAccessibleWidget {
public:
    explicit TabElement(QAbstractButton* tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {}

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; an empty one falls back to the button's text.
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const auto shown = QAccessible::Role(role.toInt());
    if (shown == QAccessible::PageTab)
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return new TabElement(button);
    return new QAccessibleWidget(widget, shown);
}

void install()
{
    // The static initialiser runs once, so marking several widgets installs the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

void mark(QWidget& widget, QAccessible::Role role)
{
    install();
    widget.setProperty(roleProperty, int(role));
}

} // namespace

void AccessibleRoles::markTabList(QWidget& strip)
{
    mark(strip, QAccessible::PageTabList);
}

void AccessibleRoles::markTab(QAbstractButton& tab)
{
    mark(tab, QAccessible::PageTab);
    // A screen reader hears the tab chosen as the selection moves.
    QObject::connect(&tab, &QAbstractButton::toggled, &tab, [&tab](bool) {
        QAccessible::State changed;
        // The event carries which states changed, not their new values, so this is true for a tab
        // losing the selection too; the new value is read from state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(&tab, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void AccessibleRoles::markWindow(QWidget& window)
{
    mark(window, QAccessible::Window);
}

void AccessibleRoles::markStatusBar(QWidget& bar)
{
    mark(bar, QAccessible::StatusBar);
}
