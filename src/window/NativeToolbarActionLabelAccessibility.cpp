/*
 * Makes the object that Qt asks for when an assistive tool looks at a toolbar button. The factory
 * answers for that one class and leaves other objects to Qt, and the element it returns reads
 * title, check and press from the button at each question. Requests to press or toggle end in an
 * ordinary click.
 */
#include "window/NativeToolbarActionLabelAccessibility.h"

#include "window/NativeToolbarActionLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class ToggleButtonElement final : public QAccessibleWidget {
public:
    explicit ToggleButtonElement(NativeToolbarActionLabel* label)
        : QAccessibleWidget(label, QAccessible::Button)
    {}

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return label()->text();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = label()->isChecked();
        state.pressed = label()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Both names run the same click, so the action goes out through the clicked signal as it
        // does for the mouse, and the button's own handler then undoes the flipped check.
        if (name == pressAction() || name == toggleAction())
            label()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    NativeToolbarActionLabel* label() const { return static_cast<NativeToolbarActionLabel*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Null lets Qt go on to its other factories and the superclass names.
    if (className == u"NativeToolbarActionLabel"_s && object && object->isWidgetType())
        return new ToggleButtonElement(static_cast<NativeToolbarActionLabel*>(object));
    return nullptr;
}

} // namespace

void NativeToolbarActionLabelAccessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}
