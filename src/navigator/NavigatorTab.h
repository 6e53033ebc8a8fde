#pragma once

#include <QList>
#include <QString>

// The five tables of the navigator window, in the order of its tab bar.
enum class NavigatorTab {
    scenes,
    characters,
    locations,
    notes,
    worthALook
};

namespace NavigatorTabs {

const QList<NavigatorTab>& allCases();
// "scenes", "characters", "locations", "notes", "worthALook".
QString rawValue(NavigatorTab tab);
// "Scenes", "Characters", "Locations", "Notes", "Worth a Look".
QString label(NavigatorTab tab);
// The system symbol name of the tab's image.
QString symbol(NavigatorTab tab);

} // namespace NavigatorTabs
