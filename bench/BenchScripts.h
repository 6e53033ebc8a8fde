#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QString>

namespace QwBench {

// A 120-page script of 3,350 elements: scenes of action and six turns of dialogue, the shape of a feature.
inline QuirewellDocumentModel harbourScript()
{
    using namespace Qt::StringLiterals;
    static const QString lines[] = {u"You said that last week."_s, u"Then it's still true."_s,
                                    u"Eleven went out. Nine came back. Count them again, slowly this time."_s};
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.id = u"harbour"_s;
    model.elements.clear();
    qint64 id = 1;
    for (int scene = 1; model.elements.size() < 3350; ++scene) {
        model.elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT %1"_s.arg(scene)));
        model.elements.append(ScreenplayElement(
            id++, u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s));
        for (int turn = 0; turn < 6; ++turn) {
            model.elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            model.elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn) % 3]));
        }
    }
    model.elements.resize(3350);
    return model;
}

} // namespace QwBench
