// The card operations change the content through their document (ScriptPartHost): an edit with its undo step,
// or, where the storage keeps the cards' undo itself, a change told at once and handed to the storage.
#include "document/ScriptCards.h"

#include "document/ScriptChange.h"
#include "document/ScriptPartHost.h"
#include "document/ScriptStorage.h"
#include "model/QuirewellDocumentModel.h"

#include <QUuid>

using namespace Qt::StringLiterals;

DocumentSharedBoard* ScriptCards::sharedBoard() const
{
    return m_host.scriptStorage().board();
}

QObject* ScriptCards::sharedSession() const
{
    return m_host.scriptStorage().boardSession();
}

QString ScriptCards::addBeat(const QString& title, const QString& type, std::optional<double> x,
                             std::optional<double> y)
{
    // replaceBeats() checks this too, but returns nothing: without the check here, a refused card
    // would still yield a key, one that names no card.
    if (!m_host.scriptStorage().mayChangeCards())
        return {};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    replaceBeats(BeatBoardCards::added(m_host.scriptModel().beats, id, title, type, x, y));
    return u"string:"_s + id;
}

void ScriptCards::updateBeat(const QString& key, const JSONObject& values)
{
    // Checked ahead of replaceBeats() so that a refused edit does not build a new card list first.
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::updated(m_host.scriptModel().beats, key, values));
}

void ScriptCards::deleteBeat(const QString& key)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::deleted(m_host.scriptModel().beats, key));
}

void ScriptCards::syncSceneBeats(const QList<NativeBeatScene>& scenes)
{
    if (!m_host.scriptStorage().mayChangeCards())
        return;
    replaceBeats(BeatBoardCards::withScenes(m_host.scriptModel().beats, scenes));
}

void ScriptCards::beginBeatText(const QString& key)
{
    m_host.scriptStorage().beginCardText(key);
}

// The storage is offered the whole edit first, with the old and new texts. When it declines, the
// second text of each pair is written as a plain update and the first is not used.
void ScriptCards::finishBeatText(const QString& key, const std::pair<QString, QString>& title,
                                 const std::pair<QString, QString>& note)
{
    if (m_host.scriptStorage().finishCardText(key, title, note))
        return;
    JSONObject values;
    values.insert(u"title"_s, title.second);
    values.insert(u"note"_s, note.second);
    updateBeat(key, values);
}

void ScriptCards::acknowledgeRestoredCard(const QString& key)
{
    m_host.scriptStorage().acknowledgeRestoredCard(key);
}

// The one way the card list changes here, for the operations and for their undo and redo alike. An
// undo is therefore refused as well while the storage does not let the cards change.
void ScriptCards::replaceBeats(const JSONArray& beats)
{
    ScriptStorage& storage = m_host.scriptStorage();
    if (!storage.mayChangeCards())
        return;
    // An operation that yields an equal list, such as a scene sync that adds nothing, leaves no
    // undo step and tells the storage nothing.
    if (beats == m_host.scriptModel().beats)
        return;
    // A copy, not a reference: showEdit() changes the model's list, and takeLocalCards() needs the
    // old one after that.
    const JSONArray previous = m_host.scriptModel().beats;
    if (storage.documentKeepsUndo(ScriptChange::Part::Cards)) {
        m_host.editField(
            ScriptChange::ofCards(beats, m_host.editOrigin()), [this, previous] { replaceBeats(previous); },
            [this, beats] { replaceBeats(beats); });
        return;
    }
    // The storage is called second, when the model already holds the new cards; it gets both lists
    // to work from.
    m_host.showEdit(ScriptChange::ofCards(beats, m_host.editOrigin()));
    storage.takeLocalCards(previous, beats);
}
