#pragma once

#include <QObject>

class Defaults;

// Whether new scripts start in the cloud with AutoSave. Stored in the defaults at once on every change;
// on while the defaults hold no choice (or one that is not a Bool). Main thread only.
class NativeCloudSyncPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool newScriptsUseAutoSave READ newScriptsUseAutoSave WRITE setNewScriptsUseAutoSave NOTIFY
                   newScriptsUseAutoSaveChanged)

public:
    static constexpr auto newScriptsUseAutoSaveKey = "quirewell.cloud.newScriptsUseAutoSave";

    explicit NativeCloudSyncPreferences(Defaults& defaults, QObject* parent = nullptr);

    bool newScriptsUseAutoSave() const { return m_newScriptsUseAutoSave; }
    void setNewScriptsUseAutoSave(bool value);

Q_SIGNALS:
    void newScriptsUseAutoSaveChanged(bool value);

private:
    Defaults& m_defaults;
    bool m_newScriptsUseAutoSave = true;
};
