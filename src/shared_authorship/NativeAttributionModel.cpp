/*
 * Fetches who wrote the selected line, the shares of its scene and the changed scenes, and turns
 * the raw answers into named, coloured views. refresh() starts a run() coroutine under a new
 * generation number; run() awaits up to three answers from the source, stores them in m_read and
 * calls name(), which builds the views from m_read and m_members. membersPublished() goes straight
 * to name(). The generation number tells a current run from an outdated one.
 */
#include "shared_authorship/NativeAttributionModel.h"

#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared_authorship/NativeAttributionNames.h"
#include "shared_authorship/NativeAttributionSource.h"
#include "shared_session/NativeSharedSession.h"

#include <QTimer>

// The session is dereferenced at once, so it must not be null.
NativeAttributionModel::NativeAttributionModel(const std::shared_ptr<NativeSharedSession>& session, QObject* parent)
    : NativeAttributionModel(*session, NativeAttributionSource::of(session->engine()), parent)
{}

NativeAttributionModel::NativeAttributionModel(NativePresenceSession& session,
                                               std::shared_ptr<NativeAttributionSource> source, QObject* parent)
    : QObject(parent)
    , m_sessionKey(&session)
    , m_presence(&session)
    , m_source(std::move(source))
    , m_members(session.members())
    , m_userId(session.userId())
{
    connect(&session, &NativePresenceSession::stateChanged, this, [this] {
        if (m_presence)
            membersPublished(m_presence->members());
    });
}

NativeAttributionModel::~NativeAttributionModel() = default;

void NativeAttributionModel::setAuthorColors(bool on)
{
    if (m_authorColors == on)
        return;
    // Stored before the signal, so that a slot reading authorColors() already sees the new value.
    m_authorColors = on;
    Q_EMIT authorColorsChanged(on);
}

void NativeAttributionModel::setPanelOpen(bool open)
{
    if (m_panelOpen == open)
        return;
    m_panelOpen = open;
    Q_EMIT panelOpenChanged(open);
}

void NativeAttributionModel::membersPublished(const QList<NativeSharedMember>& members)
{
    if (members == m_members)
        return;
    // The list and its version are in place before membersVersionChanged, but line(), scene() and
    // changes() are rebuilt only afterwards by name(), which emits their own signals.
    m_members = members;
    ++m_membersVersion;
    Q_EMIT membersVersionChanged(m_membersVersion);
    name();
}

void NativeAttributionModel::refresh(std::optional<qint64> selectedElementId, QList<ScreenplayElement> elements,
                                     bool dark)
{
    // Returns before the generation is raised, so a run already under way when the panel closes
    // still delivers its answers.
    if (!m_panelOpen)
        return;
    const quint64 generation = ++m_generation;
    const QList<qint64> sceneIds =
        selectedElementId ? NativeAttributionNames::sceneLines(elements, *selectedElementId) : QList<qint64>();
    QHash<qint64, ScreenplayElement> headings;
    for (const ScreenplayElement& element : elements) {
        // Holds every element by id, not only scene headings: name() uses it to tell which changed
        // elements are still in the script. With a duplicate id the first element wins, as in
        // sceneLines().
        if (!headings.contains(element.id()))
            headings.insert(element.id(), element);
    }
    // The changes are asked for only until they have been read once; later refreshes keep that
    // list and name it afresh.
    auto running =
        run(generation, selectedElementId, sceneIds, std::move(headings), !m_changesRead, std::move(elements), dark);
    Q_UNUSED(running); // it runs on by itself and checks on its model when each answer arrives
}

// The parameters are taken by value because the coroutine can outlive the call to refresh(). The
// model can be destroyed while an answer is pending, so between the first co_await and the check
// on self only locals may be used.
QCoro::Task<void> NativeAttributionModel::run(quint64 generation, std::optional<qint64> selected,
                                              QList<qint64> sceneIds, QHash<qint64, ScreenplayElement> headings,
                                              bool askChanges, QList<ScreenplayElement> elements, bool dark)
{
    const QPointer<NativeAttributionModel> self(this);
    const std::shared_ptr<NativeAttributionSource> source = m_source;
    QList<std::optional<QString>> line;
    if (selected) {
        auto asked = source->lastAuthors(*selected);
        line = co_await asked;
    }
    QList<NativeAuthorShare> shares;
    if (!sceneIds.isEmpty()) {
        auto asked = source->authorShares(sceneIds);
        shares = co_await asked;
    }
    std::optional<NativeChangesSince> since;
    if (askChanges) {
        auto asked = source->changesSinceOpened();
        since = co_await asked;
    }
    // self is tested first, since m_generation can be read only from a living model. If run 4 is
    // pending and refresh() is called again, m_generation becomes 5 and run 4 ends here without
    // touching m_read.
    if (!self || self->m_generation != generation)
        co_return;
    m_read.line = std::move(line);
    m_read.shares = std::move(shares);
    m_read.dark = dark;
    m_read.headings = std::move(headings);
    if (!since) {
        name();
        co_return;
    }
    // The line and shares are shown while the changes are still pending. The retry is a whole
    // refresh() with a new generation, so it asks every question again and stops once the panel is
    // closed. Passing this as the context cancels the timer with the model.
    if (std::holds_alternative<NativeChangesSince::NotYet>(since->value)) {
        name();
        QTimer::singleShot(retryMilliseconds, this, [this, generation, selected, elements = std::move(elements), dark] {
            if (m_generation == generation)
                refresh(selected, elements, dark);
        });
        co_return;
    }
    // Any other answer leaves changes() without a value while changesRead() is true, which is
    // distinct from an empty list of changes.
    if (const auto* list = std::get_if<QList<NativeSceneChange>>(&since->value))
        m_read.changes = *list;
    else
        m_read.changes.reset();
    // Set before name(), which otherwise returns ahead of the changes. The signal comes last, when
    // changes() is already filled.
    m_changesRead = true;
    name();
    Q_EMIT changesReadChanged(true);
}

void NativeAttributionModel::name()
{
    // With an empty user id no author is marked as the writer.
    const std::optional<QString> self = m_userId.isEmpty() ? std::nullopt : std::optional<QString>(m_userId);
    const auto viewOf = [&](const std::optional<QString>& userId) {
        return NativeAttributionNames::view(userId, m_members, self, m_read.dark);
    };
    QList<NativeAuthorView> line;
    for (const auto& userId : m_read.line)
        line.append(viewOf(userId));
    m_line = NativeAttributionNames::authorList(line);
    Q_EMIT lineChanged();
    QList<NativeAuthorShareView> shares;
    for (const NativeAuthorShare& share : m_read.shares)
        shares.append({viewOf(share.userId), share.units});
    m_scene = NativeAttributionNames::shareList(shares);
    Q_EMIT sceneChanged();
    if (!m_changesRead)
        return;
    if (!m_read.changes) {
        m_changes.reset();
    } else {
        QList<NativeChangedScene> scenes;
        for (const NativeSceneChange& change : *m_read.changes) {
            NativeChangedScene scene;
            scene.sceneElementId = change.sceneElementId;
            if (change.sceneElementId) {
                if (const auto heading = m_read.headings.constFind(*change.sceneElementId);
                    heading != m_read.headings.cend())
                    scene.heading = heading->text();
            }
            QList<NativeAuthorView> authors;
            for (const auto& userId : change.authors)
                authors.append(viewOf(userId));
            scene.authors = NativeAttributionNames::authorList(authors);
            // Picks the first changed element that is still in the script. For ids 7 and 9 with 7
            // deleted, the editor goes to 9; with both gone it goes to the scene's own id, and
            // without one to 7, or 0 if the list is empty.
            const auto still = std::find_if(change.elementIds.cbegin(), change.elementIds.cend(),
                                            [&](qint64 id) { return m_read.headings.contains(id); });
            if (still != change.elementIds.cend())
                scene.firstElementId = *still;
            else if (change.sceneElementId)
                scene.firstElementId = *change.sceneElementId;
            else
                scene.firstElementId = change.elementIds.value(0, 0);
            scenes.append(std::move(scene));
        }
        m_changes = std::move(scenes);
    }
    Q_EMIT changesChanged();
}
