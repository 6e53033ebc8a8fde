#pragma once

#include <QList>
#include <QString>

class ScreenplayElement;

// One thing worth a look in a script. There is one kind: a location written two ways in scene headings.
struct NativeIntelligenceInsight {
    enum class Kind {
        DuplicateLocation
    };

    QString id; // "duplicate-location:" and the location key
    Kind kind = Kind::DuplicateLocation;
    QList<qint64> elementIDs; // every counted heading with the key, in script order
    QString title;
    QString detail;

    static QString rawValue(Kind kind);

    friend bool operator==(const NativeIntelligenceInsight&, const NativeIntelligenceInsight&) = default;
};

namespace NativeIntelligenceInsights {

// Locations that headings with an intro spell in more than one way but that share a key
// (NativeIntelligence::normalizeLocation), ordered by key. Omitted headings do not count.
QList<NativeIntelligenceInsight> duplicateLocations(const QList<ScreenplayElement>& elements);

} // namespace NativeIntelligenceInsights
