#include "navigator/NavigatorTabStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class TabStripElement final : public QAccessibleWidget {
public:
    explicit TabStripElement(QWidget* strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList)
    {
    }
};

class TabElement final : public QAccessibleWidget {
public:
    explicit TabElement(NavigatorTabButton* tab)
        : QAccessibleWidget(tab, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return button()->text();
        return QAccessibleWidget::text(t);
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
    NavigatorTabButton* button() const { return static_cast<NavigatorTabButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"NavigatorTabStrip"_s)
        return new TabStripElement(static_cast<QWidget*>(object));
    if (className == u"NavigatorTabButton"_s)
        return new TabElement(static_cast<NavigatorTabButton*>(object));
    return nullptr;
}

} // namespace

NavigatorTabStrip::NavigatorTabStrip(QWidget* parent)
    : QWidget(parent)
{
    NavigatorTabsAccessibility::install();
}

NavigatorTabButton::NavigatorTabButton(QWidget* parent)
    : QToolButton(parent)
{
    NavigatorTabsAccessibility::install();
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::toggled, this, [this](bool) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void NavigatorTabsAccessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}
