/*
 * Walks the accessibility tree depth first from a root widget and describes each focusable, shown
 * element whose name is blank. A parent is listed before its children.
 */
#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QObject>
#include <QWidget>

namespace QwTest {

namespace {

void collect(QAccessibleInterface* element, QStringList& unnamed, int depth)
{
    // The root is depth 0, so levels 0 to 40 are examined and anything deeper is left out. The
    // null check also covers a root or child without an interface.
    if (!element || depth > 40)
        return;
    const QAccessible::State state = element->state();
    if (state.focusable && !state.invisible && !state.offscreen
        && element->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject* object = element->object();
        QString described = QString::number(int(element->role())) + u' ';
        if (!object)
            described += QStringLiteral("(cell)");
        else {
            described += QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName();
            if (object->parent())
                described += QStringLiteral(" in ") + QString::fromLatin1(object->parent()->metaObject()->className());
        }
        unnamed << described;
    }
    // Children are visited even when the element itself was hidden or already named, since each is
    // judged by its own state.
    for (int i = 0; i < element->childCount(); ++i)
        collect(element->child(i), unnamed, depth + 1);
}

} // namespace

QStringList unnamedFocusables(QWidget& root)
{
    QStringList unnamed;
    collect(QAccessible::queryAccessibleInterface(&root), unnamed, 0);
    return unnamed;
}

} // namespace QwTest
