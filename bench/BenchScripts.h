/*
 * Builds two screenplays in memory for benchmarks to measure on. Both functions start from a blank
 * model, drop whatever elements it came with, append whole scenes with ids counting up from 1
 * until the wanted length is reached, and cut the list to exactly that length, so the element
 * count is exact while the last scene may stop halfway. The first repeats one fixed scene pattern;
 * the second draws its scenes from a small generator local to the call. Only the constant word
 * lists outlive a call, so a caller may edit the model it gets.
 */
#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace QwBench {

// A 120-page script of 3,350 elements: scenes of action and six turns of dialogue, the shape of a feature.
inline QuirewellDocumentModel harbourScript()
{
    using namespace Qt::StringLiterals;
    static const QString lines[] = {u"You said that last week."_s, u"Then it's still true."_s,
                                    u"Eleven went out. Nine came back. Count them again, slowly this time."_s};
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    // The host snapshot benchmark opens its sync object under this same id, so the two change
    // together.
    model.id = u"harbour"_s;
    model.elements.clear();
    qint64 id = 1;
    // A scene adds 14 elements: heading, action and six pairs of character and dialogue. The size
    // is tested only between scenes, so the loop ends after scene 240 with 3,360 elements.
    for (int scene = 1; model.elements.size() < 3350; ++scene) {
        model.elements.append(ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - NIGHT %1"_s.arg(scene)));
        model.elements.append(ScreenplayElement(
            id++, u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s));
        for (int turn = 0; turn < 6; ++turn) {
            model.elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            // Adding the scene number shifts the starting line from scene to scene: scene 1 opens
            // with the second line, scene 2 with the third. Each line is spoken twice in a full
            // scene.
            model.elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn) % 3]));
        }
    }
    // Cuts the ten elements by which scene 240 overshoots, leaving its heading, action and first
    // speech. The host snapshot benchmark aborts on any count but 3,350.
    model.elements.resize(3350);
    return model;
}

// A script with the variety of a real one: scene headings of many places and times, action of one to four
// sentences, dialogue of one to three, parentheticals and transitions now and then, words of every length.
// `pages` scales it: 2,855 elements stand for 120 pages (136 as laid out here, 34 at 30, 544 at 480). The same
// seed always gives the same script, so runs compare.
inline QuirewellDocumentModel realisticScript(int pages = 120)
{
    using namespace Qt::StringLiterals;
    // Drawn by the list's own size, so words can be added freely. That changes the texts but not
    // the number of draws, and the sequence of element types stays as it was.
    static const QStringList words = {u"the"_s,       u"a"_s,          u"door"_s,
                                      u"light"_s,     u"she"_s,        u"he"_s,
                                      u"turns"_s,     u"slowly"_s,     u"window"_s,
                                      u"rain"_s,      u"kitchen"_s,    u"across"_s,
                                      u"table"_s,     u"glass"_s,      u"of"_s,
                                      u"and"_s,       u"into"_s,       u"silence"_s,
                                      u"remembers"_s, u"photograph"_s, u"harbour"_s,
                                      u"never"_s,     u"again"_s,      u"waits"_s,
                                      u"outside"_s,   u"corridor"_s,   u"almost"_s,
                                      u"nothing"_s,   u"telephone"_s,  u"rings"_s,
                                      u"once"_s,      u"twice"_s,      u"somewhere"_s,
                                      u"engine"_s,    u"cold"_s,       u"hands"_s,
                                      u"pocket"_s,    u"letter"_s,     u"unopened"_s,
                                      u"behind"_s,    u"him"_s,        u"her"_s,
                                      u"counts"_s,    u"boats"_s,      u"morning"_s,
                                      u"fog"_s,       u"lifts"_s,      u"over"_s,
                                      u"water"_s,     u"quietly"_s,    u"extraordinary"_s,
                                      u"is"_s,        u"was"_s,        u"to"_s,
                                      u"in"_s,        u"with"_s};
    // This list and the four after it are drawn with their lengths written out at the call (10, 6,
    // 6, 5 and 3). An entry added without raising that number is never picked, and one removed
    // without lowering it lets the index run past the end.
    static const QStringList places = {u"HARBOUR HOUSE - KITCHEN"_s,
                                       u"FISH MARKET"_s,
                                       u"LIGHTHOUSE - STAIRS"_s,
                                       u"POLICE STATION - INTERVIEW ROOM"_s,
                                       u"TOMAS'S CAR"_s,
                                       u"PIER"_s,
                                       u"HOSPITAL CORRIDOR"_s,
                                       u"MARA'S FLAT - BEDROOM"_s,
                                       u"CHURCH"_s,
                                       u"HARBOUR MASTER'S OFFICE"_s};
    static const QStringList times = {u"NIGHT"_s, u"DAY"_s, u"MORNING"_s, u"DUSK"_s, u"CONTINUOUS"_s, u"LATER"_s};
    static const QStringList names = {u"MARA"_s, u"TOMAS"_s,         u"INSPECTOR HALE"_s,
                                      u"NINA"_s, u"OLD FISHERMAN"_s, u"DR. OKAFOR"_s};
    static const QStringList asides = {u"(quietly)"_s, u"(beat)"_s, u"(not looking up)"_s, u"(to Nina)"_s,
                                       u"(into the phone)"_s};
    static const QStringList transitions = {u"CUT TO:"_s, u"DISSOLVE TO:"_s, u"SMASH CUT TO:"_s};

    std::uint32_t seed = 20261229u;
    // A linear congruential generator: the state wraps at 32 bits, which is well defined for
    // unsigned numbers, and is held by reference so each draw moves it on. The low eight bits are
    // dropped because they repeat with short periods. The result lies from 0 to below - 1, so
    // below must not be 0.
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const auto sentence = [&]() -> QString {
        QString text;
        // Three to ten words.
        const std::uint32_t length = 3 + next(8);
        for (std::uint32_t i = 0; i < length; ++i) {
            QString word = words[int(next(std::uint32_t(words.size())))];
            if (i == 0)
                word[0] = word[0].toUpper();
            text += (i ? u" "_s : QString()) + word;
        }
        return text + (next(5) == 0 ? u"?"_s : u"."_s);
    };
    // Joins one to `most` sentences with single spaces; `most` must be at least 1.
    const auto sentences = [&](std::uint32_t most) -> QString {
        QString text;
        const std::uint32_t count = 1 + next(most);
        for (std::uint32_t i = 0; i < count; ++i)
            text += (i ? u" "_s : QString()) + sentence();
        return text;
    };

    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour Again"_s);
    model.id = u"harbour-again"_s;
    model.elements.clear();
    // Multiplied before dividing, so that the fraction is lost only once: 30 pages give 85,650 /
    // 120 = 713 elements, where dividing first would give 23 × 30 = 690. Zero pages give an empty
    // script.
    const qsizetype wanted = qsizetype(2855) * pages / 120;
    qint64 id = 1;
    const auto add = [&](const QString& type, const QString& text) {
        model.elements.append(ScreenplayElement(id++, type, text));
    };
    while (model.elements.size() < wanted) {
        add(u"scene"_s,
            u"%1. %2 - %3"_s.arg(next(3) ? u"INT"_s : u"EXT"_s, places[int(next(10))], times[int(next(6))]));
        add(u"action"_s, sentences(4));
        // Two to ten beats. One in four on average is a further action; the others are a speech of
        // two or three elements, so a scene has between 4 and 33 elements.
        const std::uint32_t beats = 2 + next(9);
        for (std::uint32_t beat = 0; beat < beats; ++beat) {
            if (next(4) == 0) {
                add(u"action"_s, sentences(3));
                continue;
            }
            add(u"character"_s, names[int(next(6))]);
            if (next(6) == 0)
                add(u"parenthetical"_s, asides[int(next(5))]);
            add(u"dialogue"_s, sentences(3));
        }
        if (next(5) == 0)
            add(u"transition"_s, transitions[int(next(3))]);
    }
    // The last scene can overshoot by up to 32 elements. The cut may fall anywhere in it, even
    // between a character and the dialogue that follows.
    model.elements.resize(wanted);
    return model;
}

} // namespace QwBench
