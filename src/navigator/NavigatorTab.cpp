/*
 * Gives each navigator tab a raw name, a label and a symbol name, and lists the tabs in a fixed
 * order. label() builds on rawValue(), so changing a raw name also changes the label, except for
 * worthALook, which has its own text.
 */
#include "navigator/NavigatorTab.h"

namespace NavigatorTabs {

const QList<NavigatorTab>& allCases()
{
    static const QList<NavigatorTab> cases = {NavigatorTab::scenes, NavigatorTab::characters, NavigatorTab::locations,
                                              NavigatorTab::notes, NavigatorTab::worthALook};
    return cases;
}

QString rawValue(NavigatorTab tab)
{
    switch (tab) {
    case NavigatorTab::scenes:
        return QStringLiteral("scenes");
    case NavigatorTab::characters:
        return QStringLiteral("characters");
    case NavigatorTab::locations:
        return QStringLiteral("locations");
    case NavigatorTab::notes:
        return QStringLiteral("notes");
    case NavigatorTab::worthALook:
        break;
    }
    // Reached by worthALook through its break, so that every path returns a string.
    return QStringLiteral("worthALook");
}

QString label(NavigatorTab tab)
{
    if (tab == NavigatorTab::worthALook)
        return QStringLiteral("Worth a Look");
    QString raw = rawValue(tab);
    // Only the first letter changes: "scenes" becomes "Scenes". The index needs a non-empty
    // string, which rawValue() gives for every tab.
    raw[0] = raw[0].toUpper();
    return raw;
}

QString symbol(NavigatorTab tab)
{
    switch (tab) {
    case NavigatorTab::scenes:
        return QStringLiteral("list.bullet.rectangle");
    case NavigatorTab::characters:
        return QStringLiteral("person.2");
    case NavigatorTab::locations:
        return QStringLiteral("mappin.and.ellipse");
    case NavigatorTab::notes:
        return QStringLiteral("note.text");
    case NavigatorTab::worthALook:
        break;
    }
    return QStringLiteral("lightbulb");
}

} // namespace NavigatorTabs
