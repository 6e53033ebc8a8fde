#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

// Scripts of a given length made up for tests: scenes of action alone, or of action and exchanges of
// cues with dialogue of one to four lines (and now and then a parenthetical), as a long script has them. The length
// is reached by the estimate's lines (54 a page), so the laid-out pages come out near it, not exactly.
namespace GeneratedScripts {

inline QList<ScreenplayElement> script(int pages, bool dialogue)
{
    using namespace Qt::StringLiterals;
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    int lines = 0;
    const auto add = [&](const QString& type, const QString& text, int taken) {
        elements.append(ScreenplayElement(id++, type, text));
        lines += taken;
    };
    for (int scene = 1; lines < pages * 54; ++scene) {
        add(u"scene"_s, u"INT. HARBOUR HOUSE %1 - NIGHT"_s.arg(scene), 3);
        // Two lines of action at 60 characters a line.
        add(u"action"_s,
            u"Rain beats on the glass of room %1 while the harbour lights flicker far below the hill."_s.arg(scene), 3);
        if (!dialogue) {
            add(u"action"_s, u"Mara waits by door %1."_s.arg(scene), 2);
            add(u"action"_s,
                u"She counts the boats coming in, one after another, until the last of them is tied up at the pier for the night."_s,
                3);
            continue;
        }
        // Speeches of one to four lines at 35 characters a line, so that pages end inside them.
        const QString speeches[] = {
            u"Not yet."_s,
            u"You said that in scene %1, and the week before it."_s.arg(scene),
            u"You said that in scene %1, and the week before it, and then again the week after."_s.arg(scene),
            u"You said that in scene %1, and the week before it, and the week before that one too, so say it now."_s
                .arg(scene),
        };
        const int speechLines[] = {1, 2, 3, 4};
        for (int turn = 0; turn < 5; ++turn) {
            add(u"character"_s, turn % 2 ? u"TOBIAS"_s : u"MARA"_s, 2);
            if (turn == 2)
                add(u"parenthetical"_s, u"(quietly)"_s, 1);
            const int speech = (scene * 3 + turn) % 4;
            add(u"dialogue"_s, speeches[speech], speechLines[speech]);
        }
    }
    // The script's last words, for finding on its last page.
    add(u"action"_s, u"The last light goes out."_s, 2);
    return elements;
}

} // namespace GeneratedScripts
