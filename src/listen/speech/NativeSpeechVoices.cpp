/*
 * Builds the catalog of castable voices from the speech engine's list and keeps it for later
 * callers. installedVoices() answers from the kept catalog, or runs installed() in the background,
 * which reads the raw list through the engine and passes it to catalog() to be filtered, sorted,
 * stripped of repeated names and described. The kept catalog and its generation number are shared
 * between threads and are touched only under the cache's lock. invalidate() raises the generation,
 * which is how a reading already under way learns that its result is out of date.
 */
#include "listen/speech/NativeSpeechVoices.h"

#include "listen/speech/EspeakSynthesizer.h"

#include "platform/Async.h"

#include <QLocale>
#include <QMutex>
#include <QSet>

#include <espeak-ng/speak_lib.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NativeSpeechVoices {

namespace {

// The generation counts invalidations. A reader notes it before it starts and compares it
// afterwards, since an empty catalog alone can't tell "not read yet" from "dropped meanwhile".
struct InstalledCache {
    QMutex lock;
    std::optional<Catalog> catalog;
    qint64 generation = 0;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
InstalledCache& installedCache()
{
    static InstalledCache cache;
    return cache;
}

const QSet<QString>& caricatures()
{
    static const QSet<QString> names{u"Grandma"_s, u"Grandpa"_s, u"Junior"_s};
    return names;
}

const QHash<QString, QString>& knownGenders()
{
    static const QHash<QString, QString> genders{
        {u"Eddy"_s, u"male"_s}, {u"Flo"_s, u"female"_s},  {u"Grandma"_s, u"female"_s}, {u"Grandpa"_s, u"male"_s},
        {u"Reed"_s, u"male"_s}, {u"Rocko"_s, u"male"_s},  {u"Sandy"_s, u"female"_s},   {u"Shelley"_s, u"female"_s},
        {u"Fred"_s, u"male"_s}, {u"Junior"_s, u"male"_s}, {u"Kathy"_s, u"female"_s},   {u"Ralph"_s, u"male"_s},
    };
    return genders;
}

const QHash<QString, QString>& accents()
{
    static const QHash<QString, QString> table{
        {u"US"_s, u"American"_s}, {u"GB"_s, u"British"_s},     {u"AU"_s, u"Australian"_s},
        {u"IE"_s, u"Irish"_s},    {u"IN"_s, u"Indian"_s},      {u"ZA"_s, u"South African"_s},
        {u"CA"_s, u"Canadian"_s}, {u"NZ"_s, u"New Zealand"_s}, {u"SCOTLAND"_s, u"Scottish"_s},
    };
    return table;
}

QString qualityWord(Installed::Quality quality)
{
    switch (quality) {
    case Installed::Quality::premium:
        return u"Premium"_s;
    case Installed::Quality::enhanced:
        return u"Enhanced"_s;
    case Installed::Quality::standard:
        break;
    }
    return u"Standard"_s;
}

// Lower ranks sort first: premium 0, enhanced 1, standard 4, standard with a caricature name 5.
// The name counts only at standard quality, so a premium "Grandma" still ranks 0.
int rank(const Installed& voice)
{
    switch (voice.quality) {
    case Installed::Quality::premium:
        return 0;
    case Installed::Quality::enhanced:
        return 1;
    case Installed::Quality::standard:
        break;
    }
    return caricatures().contains(voice.name) ? 5 : 4;
}

std::optional<QString> regionName(const QString& code)
{
    // Starts at 1 because 0 is QLocale's "any territory". A code that matches no territory, or one
    // without a name, gives no region name.
    for (int territory = 1; territory <= int(QLocale::LastTerritory); ++territory) {
        const QLocale::Territory t = QLocale::Territory(territory);
        if (QLocale::territoryToCode(t).compare(code, Qt::CaseInsensitive) == 0) {
            const QString name = QLocale::territoryToString(t);
            return name.isEmpty() ? std::nullopt : std::optional(name);
        }
    }
    return std::nullopt;
}

NativeListenAPI::Voice described(const Installed& installed)
{
    NativeListenAPI::Voice voice;
    voice.voiceId = installed.identifier;
    voice.name = installed.name;
    voice.description = qualityWord(installed.quality) + u" quality voice on this computer"_s;
    // The engine's own gender wins, then the table by name. A voice found in neither has no
    // gender.
    voice.gender = installed.gender               ? installed.gender
        : knownGenders().contains(installed.name) ? std::optional(knownGenders().value(installed.name))
                                                  : std::nullopt;
    // "en-gb" has region GB and reads "British". A region outside the table falls back to its
    // territory name, and a language without a region leaves the accent unset.
    if (const std::optional<QString> region = installed.regionCode())
        voice.accent = accents().contains(*region) ? std::optional(accents().value(*region)) : regionName(*region);
    voice.quality = qualityWord(installed.quality);
    return voice;
}

} // namespace

std::optional<QString> Installed::regionCode() const
{
    // "en-gb-scotland" gives "GB", while "en" has one piece and gives nothing.
    const QStringList pieces = language.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces[1].toUpper();
}

Catalog catalog(const QList<Installed>& voices, const std::optional<QString>& region)
{
    QList<Installed> kept;
    for (const Installed& voice : voices) {
        if (voice.language.toLower().startsWith(u"en"_s) && !voice.isNovelty && !voice.isPersonal)
            kept.append(voice);
    }
    // The sort has to come before the name check below, which keeps the first voice it meets under
    // each name and so the best ranked one.
    std::stable_sort(kept.begin(), kept.end(), [&region](const Installed& a, const Installed& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // Region codes are upper-cased, so `region` must be too. With no region given, voices that
        // carry none count as the home ones.
        const bool aHome = a.regionCode() == region;
        const bool bHome = b.regionCode() == region;
        if (aHome != bHome)
            return aHome;
        const QString an = a.name.normalized(QString::NormalizationForm_C);
        const QString bn = b.name.normalized(QString::NormalizationForm_C);
        return std::lexicographical_compare(an.toUcs4().cbegin(), an.toUcs4().cend(), bn.toUcs4().cbegin(),
                                            bn.toUcs4().cend());
    });
    Catalog result;
    QSet<QString> names;
    for (const Installed& voice : std::as_const(kept)) {
        if (names.contains(voice.name))
            continue;
        names.insert(voice.name);
        result.voices.append(described(voice));
        // Counted after repeated names are dropped, so it matches the voices in the result.
        if (voice.quality != Installed::Quality::standard)
            ++result.naturalCount;
    }
    return result;
}

Catalog installed()
{
    EspeakSynthesizer& engine = EspeakSynthesizer::shared();
    QList<Installed> voices;
    // Without a positive sample rate the engine isn't asked, and the result is an empty catalog.
    if (engine.sampleRate() > 0) {
        // The list is captured by reference, which relies on this call not returning before the
        // lambda has run.
        engine.runBlocking([&voices] {
            // The array belongs to the library and ends with a null pointer. The strings are
            // copied into QStrings here, so nothing points into it afterwards.
            const espeak_VOICE** list = espeak_ListVoices(nullptr);
            for (; list && *list; ++list) {
                const espeak_VOICE* voice = *list;
                if (!voice->languages || !voice->name || !voice->identifier)
                    continue;
                // Quality and the novelty and personal flags keep their defaults, so these voices
                // rank 4 or 5 and none is filtered out by a flag.
                Installed installed;
                installed.identifier = QString::fromUtf8(voice->identifier);
                installed.name = QString::fromUtf8(voice->name).replace(u'_', u' ');
                installed.language = QString::fromUtf8(voice->languages + 1); // after the priority byte
                // Other values leave the gender unset, and described() then tries the name table.
                if (voice->gender == 1)
                    installed.gender = u"male"_s;
                else if (voice->gender == 2)
                    installed.gender = u"female"_s;
                voices.append(installed);
            }
        });
    }
    const QString region = QLocale::territoryToCode(QLocale::system().territory());
    return catalog(voices, region.isEmpty() ? std::nullopt : std::optional(region));
}

QCoro::Task<Catalog> installedVoices()
{
    InstalledCache& cache = installedCache();
    qint64 generation = 0;
    {
        // The lock is confined to this block so that it isn't held while the coroutine is
        // suspended. Two callers who both find no catalog each start a reading.
        const QMutexLocker locked(&cache.lock);
        // A copy: co_return of a reference moves from it, which would empty the kept catalog.
        if (cache.catalog) {
            Catalog kept = *cache.catalog;
            co_return kept;
        }
        generation = cache.generation;
    }
    auto reading = runInBackground([] { return installed(); });
    Catalog read = co_await reading;
    {
        const QMutexLocker locked(&cache.lock);
        // If the generation was 3 at the start and invalidate() made it 4, the reading goes to its
        // caller but isn't stored.
        if (cache.generation == generation)
            cache.catalog = read;
    }
    co_return read;
}

void invalidate()
{
    // Both steps happen under one lock. Dropping the catalog without raising the generation would
    // let an earlier reading put its old result back.
    InstalledCache& cache = installedCache();
    const QMutexLocker locked(&cache.lock);
    cache.catalog.reset();
    ++cache.generation;
}

QCoro::Task<QString> voicesFolder()
{
    // The string is shared with the lambda, which runs on another thread, so it lives as long as
    // either side needs it. It stays empty if the engine didn't start or gave no path.
    auto folder = std::make_shared<QString>();
    auto reading = EspeakSynthesizer::shared().run([folder](bool started) {
        const char* path = nullptr;
        if (started)
            espeak_Info(&path);
        if (path)
            *folder = QString::fromUtf8(path) + u"/voices"_s;
    });
    co_await reading;
    co_return *folder;
}

} // namespace NativeSpeechVoices
