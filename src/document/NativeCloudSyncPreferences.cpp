/*
 * Keeps one stored choice in memory, read once at construction, so a later change made directly in
 * the defaults is not noticed here.
 */
#include "document/NativeCloudSyncPreferences.h"

#include "platform/Defaults.h"

NativeCloudSyncPreferences::NativeCloudSyncPreferences(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_newScriptsUseAutoSave(defaults.boolValue(QString::fromLatin1(newScriptsUseAutoSaveKey)).value_or(true))
{}

void NativeCloudSyncPreferences::setNewScriptsUseAutoSave(bool value)
{
    m_newScriptsUseAutoSave = value;
    m_defaults.setBool(QString::fromLatin1(newScriptsUseAutoSaveKey), value);
    // Emitted last, so a slot that reads the property sees the new value; setting an equal value
    // stores and signals again.
    Q_EMIT newScriptsUseAutoSaveChanged(value);
}
