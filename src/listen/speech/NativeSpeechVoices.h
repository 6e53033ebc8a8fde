#pragma once

#include "listen/NativeListenAPI.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The English voices installed on this computer as castable voices for on-device Listen: English ones
// only, best first (quality, then the writer's own region, then name), one per name, each described like a
// studio voice. The catalog is read off the main thread once and kept until invalidate().
namespace NativeSpeechVoices {

struct Installed {
    enum class Quality {
        standard = 0,
        enhanced = 1,
        premium = 2
    };

    QString identifier;
    QString name;
    QString language; // language, a hyphen, region
    Quality quality = Quality::standard;
    std::optional<QString> gender;
    bool isNovelty = false;
    bool isPersonal = false;

    // The second hyphen-separated piece of `language`, upper-cased.
    std::optional<QString> regionCode() const;
    friend bool operator==(const Installed&, const Installed&) = default;
};

struct Catalog {
    QList<NativeListenAPI::Voice> voices;
    int naturalCount = 0; // voices of a quality above standard
    friend bool operator==(const Catalog&, const Catalog&) = default;
};

// Filters, orders, de-duplicates and describes; `region` is the writer's region code.
Catalog catalog(const QList<Installed>& voices, const std::optional<QString>& region);
// The engine's voices and the current locale's region; blocks on the speech thread, so never on the main one.
Catalog installed();
// The kept catalog, or a fresh reading off the main thread; never fails.
QCoro::Task<Catalog> installedVoices();
// Drops the kept catalog; a reading under way is returned to its caller but not kept.
void invalidate();
// The folder whose changes mean the installed voices changed, read on the speech thread; empty when the
// engine can't start.
QCoro::Task<QString> voicesFolder();

} // namespace NativeSpeechVoices
