/*
 * Compares a requested setting with the stored one and passes a real difference to the host's
 * `editField`, with closures for undo and redo. Those closures call the same replace methods, and
 * `editOrigin` tells a replay from the writer's own edit.
 */
#include "document/ScriptSettings.h"

#include "document/ScriptPartHost.h"
#include "model/QuirewellDocumentModel.h"

#include <QMap>

void ScriptSettings::updateSceneColor(qint64 id, const std::optional<QString>& color)
{
    if (!m_host.mayEditContent())
        return;
    const QMap<qint64, QString> colors = m_host.scriptModel().sceneColors();
    const auto stored = colors.constFind(id);
    // No stored colour and an empty colour text are different values here.
    const std::optional<QString> current = stored == colors.cend() ? std::nullopt : std::optional(*stored);
    if (current == color)
        return;
    QuirewellDocumentModel updated = m_host.scriptModel();
    updated.updateSceneColor(id, color);
    replaceDocumentSettings(updated.documentSettings);
}

void ScriptSettings::replaceDocumentSettings(const std::optional<JSONValue>& settings)
{
    if (m_host.scriptModel().documentSettings == settings)
        return;
    // Copied before the edit, because the undo closure needs the old value after the model has
    // changed.
    const std::optional<JSONValue> previous = m_host.scriptModel().documentSettings;
    m_host.editField(
        ScriptChange::ofSettings(settings, m_host.editOrigin()),
        [this, previous] { replaceDocumentSettings(previous); },
        [this, settings] { replaceDocumentSettings(settings); });
}

void ScriptSettings::updateScriptAssist(const ScriptAssistSettings& settings)
{
    const std::optional<ScriptAssistSettings>& stored = m_host.scriptModel().scriptAssist;
    // With nothing stored, passing the defaults returns early; with other values stored, passing
    // the defaults stores them explicitly.
    const ScriptAssistSettings& current = stored ? *stored : ScriptAssistSettings::defaults();
    if (settings == current)
        return;
    replaceScriptAssist(settings);
}

void ScriptSettings::replaceScriptAssist(const std::optional<ScriptAssistSettings>& settings)
{
    // May be none: undoing the first change passes none back, so the script again stores no
    // settings instead of a copy of the defaults.
    const std::optional<ScriptAssistSettings> previous = m_host.scriptModel().scriptAssist;
    m_host.editField(
        ScriptChange::ofScriptAssist(settings, m_host.editOrigin()),
        [this, previous] { replaceScriptAssist(previous); }, [this, settings] { replaceScriptAssist(settings); });
}
