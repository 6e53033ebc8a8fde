/*
 * Holds the fixed column tables of the navigator, one list per tab, and picks among them by tab in
 * of(). Each list is built on the first call for it and shared by reference afterwards, so asking
 * again costs no new list.
 */
#include "navigator/NavigatorColumnLayout.h"

namespace NavigatorColumnLayout {

namespace {

// The label doubles as the id, so two columns of one table need different labels to be told apart
// by id.
NavigatorColumnDefinition leading(const QString& label, double width)
{
    return {label, label, width, Qt::AlignLeft};
}

// Differs from leading() only in the alignment, which lets the digits of count columns end at one
// edge.
NavigatorColumnDefinition trailing(const QString& label, double width)
{
    return {label, label, width, Qt::AlignRight};
}

} // namespace

const QList<NavigatorColumnDefinition>& scenes()
{
    static const QList<NavigatorColumnDefinition> columns = {
        leading(QStringLiteral("#"), 44),
        leading(QStringLiteral("Page"), 50),
        leading(QStringLiteral("Scene heading"), 310),
        leading(QStringLiteral("Location"), 220),
        leading(QStringLiteral("Time"), 120),
        trailing(QStringLiteral("Words"), 64),
    };
    return columns;
}

const QList<NavigatorColumnDefinition>& characters()
{
    static const QList<NavigatorColumnDefinition> columns = {
        leading(QStringLiteral("Character"), 240),  trailing(QStringLiteral("Cues"), 60),
        trailing(QStringLiteral("Dialogue"), 72),   trailing(QStringLiteral("Lines"), 60),
        trailing(QStringLiteral("Words"), 70),      trailing(QStringLiteral("Scenes"), 72),
        leading(QStringLiteral("Extensions"), 180),
    };
    return columns;
}

const QList<NavigatorColumnDefinition>& locations()
{
    static const QList<NavigatorColumnDefinition> columns = {
        leading(QStringLiteral("Location / time"), 420),
        leading(QStringLiteral("Kind"), 140),
        trailing(QStringLiteral("Scenes"), 80),
    };
    return columns;
}

const QList<NavigatorColumnDefinition>& notes()
{
    static const QList<NavigatorColumnDefinition> columns = {
        leading(QStringLiteral("Note"), 650),
        trailing(QStringLiteral("Element"), 80),
    };
    return columns;
}

const QList<NavigatorColumnDefinition>& worthALook()
{
    // The order matches the cells that NavigatorInsightContent::make() puts in a row: title,
    // detail, count. A column moved or added here needs the same change there.
    static const QList<NavigatorColumnDefinition> columns = {
        leading(QStringLiteral("What was noticed"), 240),
        leading(QStringLiteral("Why it might matter"), 410),
        trailing(QStringLiteral("Scenes"), 80),
    };
    return columns;
}

const QList<NavigatorColumnDefinition>& of(NavigatorTab tab)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // a tab added later. worthALook breaks out to the final return, which keeps a result on every
    // path.
    switch (tab) {
    case NavigatorTab::scenes:
        return scenes();
    case NavigatorTab::characters:
        return characters();
    case NavigatorTab::locations:
        return locations();
    case NavigatorTab::notes:
        return notes();
    case NavigatorTab::worthALook:
        break;
    }
    return worthALook();
}

} // namespace NavigatorColumnLayout
