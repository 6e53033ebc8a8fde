/*
 * Keeps the state of one script's version list and carries out its two actions. Construction
 * starts reload(), which lists the versions in the background and then settles the selection.
 * Every selection change goes through setSelection() into loadPreview(), which empties the preview
 * and starts readPreview() for the newly chosen version. Both coroutines resume into a model that
 * may have been destroyed or have moved on, so they check that before they touch a member.
 * Restoring and copying work from the preview already read, so they do nothing until a read has
 * succeeded.
 */
#include "recovery/EarlierVersionsModel.h"

#include "platform/Async.h"
#include "recovery/RecoveryDocument.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

// The document's id is copied here, so listing needs no live document. Without a document the id
// is empty and both actions stay off.
EarlierVersionsModel::EarlierVersionsModel(const std::shared_ptr<RecoveryDocument>& document,
                                           std::shared_ptr<ScreenplayVersionStore> store,
                                           std::shared_ptr<RecoveryDocumentOpening> opening, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_store(std::move(store))
    , m_opening(std::move(opening))
    , m_documentID(document ? document->model().id : QString())
{
    reload();
}

EarlierVersionsModel::~EarlierVersionsModel() = default;

QCoro::Task<void> EarlierVersionsModel::reload()
{
    // The background task gets its own copies of the store pointer and the id, so it never reaches
    // into this object. After the co_await, `self` tells whether the members still exist.
    QPointer<EarlierVersionsModel> self(this);
    const std::shared_ptr<ScreenplayVersionStore> store = m_store;
    const QString documentID = m_documentID;
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto listing = runInBackground([store, documentID] { return store->versions(documentID); });
    QList<ScreenplayVersion> loaded = co_await std::move(listing);
    if (!self)
        co_return; // the window went while the list was read

    // The list and the loaded flag are set before the signal, because slots read both. The
    // selection is settled afterwards: if "b" was selected and the new list is c, a, then c is
    // selected. A selection that is still listed stays as it is, and its content is not read
    // again.
    m_versions = std::move(loaded);
    m_hasLoaded = true;
    Q_EMIT versionsChanged();
    if (!selectedVersion())
        setSelection(m_versions.isEmpty() ? std::nullopt : std::optional(m_versions.first().id));
}

// An equal id is not skipped, so choosing the same version again drops its content and reads it
// anew. During selectionChanged, preview() can still hold the former selection's content;
// loadPreview() clears it next.
void EarlierVersionsModel::setSelection(const std::optional<QString>& id)
{
    m_selection = id;
    Q_EMIT selectionChanged();
    loadPreview();
}

// Looked up on each call, so an id that a reload has dropped from the list gives nullopt although
// m_selection still holds it.
std::optional<ScreenplayVersion> EarlierVersionsModel::selectedVersion() const
{
    if (!m_selection)
        return std::nullopt;
    for (const ScreenplayVersion& version : m_versions) {
        if (version.id == *m_selection)
            return version;
    }
    return std::nullopt;
}

bool EarlierVersionsModel::canRestore() const
{
    const std::shared_ptr<RecoveryDocument> document = m_document.lock();
    return document && document->canEdit() && m_preview;
}

bool EarlierVersionsModel::canOpenCopy() const
{
    // Unlike restoring, this does not ask for canEdit(), since a copy leaves the script's own
    // content alone.
    return !m_document.expired() && m_preview;
}

void EarlierVersionsModel::loadPreview()
{
    // Raised even when nothing is selected, so that every read still under way is retired. If A's
    // read started as 4 and B is then chosen, the count is 5 and A's result is dropped. Choosing A
    // twice is covered too, where comparing ids alone would not be enough.
    const quint64 generation = ++m_previewGeneration;
    const bool hadPreview = m_preview.has_value();
    m_preview.reset();
    if (hadPreview)
        Q_EMIT previewChanged();
    if (const std::optional<ScreenplayVersion> version = selectedVersion())
        readPreview(*version, generation);
}

// The version is taken by value because the coroutine outlives the caller's local copy.
QCoro::Task<void> EarlierVersionsModel::readPreview(ScreenplayVersion version, quint64 generation)
{
    QPointer<EarlierVersionsModel> self(this);
    const std::shared_ptr<ScreenplayVersionStore> store = m_store;
    auto reading = runInBackground([store, version]() -> std::optional<QuirewellDocumentModel> {
        auto read = store->model(version);
        return read ? std::optional(std::move(*read)) : std::nullopt;
    });
    std::optional<QuirewellDocumentModel> model = co_await std::move(reading);
    // A read for an earlier selection never overwrites a later one.
    if (!self || generation != m_previewGeneration || m_selection != version.id)
        co_return;
    // After a failed read the preview simply stays empty, as loadPreview() left it, so there is no
    // change to signal.
    m_preview = std::move(model);
    if (m_preview)
        Q_EMIT previewChanged();
}

QList<EarlierVersionsModel::Day> EarlierVersionsModel::days(const ScreenplayCalendar& calendar,
                                                            const QDateTime& now) const
{
    QList<Day> days;
    for (const ScreenplayVersion& version : m_versions) {
        const QDateTime start = calendar.startOfDay(version.createdAt);
        auto day = std::find_if(days.begin(), days.end(), [&](const Day& d) { return d.id == start; });
        // Appending can move the list's storage, so the iterator is taken again from the new end.
        if (day == days.end()) {
            days.append(Day{start, {}, {}});
            day = days.end() - 1;
        }
        day->versions.append(version);
    }
    std::stable_sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.id > b.id; });
    // Counted in calendar days, not elapsed hours: where days start at midnight, a version from
    // 23:50 is under "Yesterday" at 00:30, only 40 minutes later.
    const QDateTime yesterday = calendar.addingDays(now, -1);
    for (Day& day : days) {
        if (calendar.isSameDay(day.id, now))
            day.title = QStringLiteral("Today");
        else if (calendar.isSameDay(day.id, yesterday))
            day.title = QStringLiteral("Yesterday");
        else
            day.title = calendar.format(day.id, QStringLiteral("EEEEMMMMd"));
        std::stable_sort(day.versions.begin(), day.versions.end(), isNewerVersion);
    }
    return days;
}

void EarlierVersionsModel::restoreSelected()
{
    // This strong reference keeps the document alive to the last line, after the model itself may
    // have gone.
    const std::shared_ptr<RecoveryDocument> document = m_document.lock();
    if (!document || !m_preview || !canRestore())
        return;
    const QuirewellDocumentModel restored = *m_preview;

    // What is there now is kept first; the store still skips it when its newest version holds the same.
    const QuirewellDocumentModel current = document->model();
    // An unedited document that equals the chosen version loses nothing, so no version is
    // recorded. Otherwise recording must come before restoreContent(), which replaces what is
    // there.
    if (document->isEdited() || !(current == restored)) {
        m_store->record(current, ScreenplayVersion::Kind::BeforeRestoring, document->versionTitle(),
                        document->filePath(), m_now ? m_now() : QDateTime::currentDateTimeUtc(), std::nullopt, {},
                        document->keepsCopiesSealed());
    }
    document->restoreContent(restored, QStringLiteral("Restore Version"));
    // Closing the window lets this model go: nothing of it is touched afterwards.
    document->closeEarlierVersionsWindow();
    document->showWindows();
}

void EarlierVersionsModel::openSelectedAsCopy()
{
    const std::shared_ptr<RecoveryDocument> document = m_document.lock();
    const std::optional<ScreenplayVersion> version = selectedVersion();
    if (!document || !m_preview || !version || !canOpenCopy() || !m_opening)
        return;
    QuirewellDocumentModel copy = *m_preview;
    // Versions are listed by document id, so a fresh one keeps the copy's list apart from the
    // original's.
    copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    copy.lineage.reset();
    const ScreenplayCalendar calendar = m_calendar ? m_calendar() : ScreenplayCalendar::current();
    const QString name = document->versionTitle() + QStringLiteral(" (")
        + calendar.format(version->createdAt, ScreenplayCalendar::Style::Medium, ScreenplayCalendar::Style::Short)
        + u')';
    m_opening->openUntitled(copy, name);
}
