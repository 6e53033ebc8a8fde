#include "document/ScriptSettings.h"

#include "document/ScreenplayDocument.h"

#include <QMap>

void ScriptSettings::updateSceneColor(qint64 id, const std::optional<QString>& color)
{
    if (!m_document.accessPolicy().canEdit)
        return;
    const QMap<qint64, QString> colors = m_document.m_model.sceneColors();
    const auto stored = colors.constFind(id);
    const std::optional<QString> current = stored == colors.cend() ? std::nullopt : std::optional(*stored);
    if (current == color)
        return;
    QuirewellDocumentModel updated = m_document.m_model;
    updated.updateSceneColor(id, color);
    replaceDocumentSettings(updated.documentSettings);
}

void ScriptSettings::replaceDocumentSettings(const std::optional<JSONValue>& settings)
{
    if (m_document.m_model.documentSettings == settings)
        return;
    const std::optional<JSONValue> previous = m_document.m_model.documentSettings;
    m_document.editField(ScriptChange::ofSettings(settings, m_document.editOrigin()),
                         [this, previous] { replaceDocumentSettings(previous); },
                         [this, settings] { replaceDocumentSettings(settings); });
}

void ScriptSettings::updateScriptAssist(const ScriptAssistSettings& settings)
{
    const std::optional<ScriptAssistSettings>& stored = m_document.m_model.scriptAssist;
    const ScriptAssistSettings& current = stored ? *stored : ScriptAssistSettings::defaults();
    if (settings == current)
        return;
    replaceScriptAssist(settings);
}

void ScriptSettings::replaceScriptAssist(const std::optional<ScriptAssistSettings>& settings)
{
    const std::optional<ScriptAssistSettings> previous = m_document.m_model.scriptAssist;
    m_document.editField(ScriptChange::ofScriptAssist(settings, m_document.editOrigin()),
                         [this, previous] { replaceScriptAssist(previous); },
                         [this, settings] { replaceScriptAssist(settings); });
}
