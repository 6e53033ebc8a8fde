#pragma once

#include "model/ScriptAssistSettings.h"
#include "platform/JSONValue.h"

#include <QString>

#include <optional>

class ScriptPartHost;

// The settings one open script keeps with it: its document settings (the scene colours among them) and its
// Script Assist settings. Each edit replaces the whole part as one undoable change (none for a shared
// script, whose fields bindings keep the undo), whose undo puts the part back as it was.
//
// Part of its document (ScreenplayDocument::settings()); main thread.
class ScriptSettings {
public:
    explicit ScriptSettings(ScriptPartHost& host)
        : m_host(host)
    {}
    ScriptSettings(const ScriptSettings&) = delete;
    ScriptSettings& operator=(const ScriptSettings&) = delete;

    // Sets the colour text of the scene whose heading has `id`, or clears it with none. Nothing while the
    // script may not be edited, or when the scene already has exactly that text (or none and none is given).
    void updateSceneColor(qint64 id, const std::optional<QString>& color);
    // Puts the document settings as given.
    void replaceDocumentSettings(const std::optional<JSONValue>& settings);
    // The Script Assist settings; the defaults on a script that stores none store nothing.
    void updateScriptAssist(const ScriptAssistSettings& settings);

private:
    void replaceScriptAssist(const std::optional<ScriptAssistSettings>& settings);

    ScriptPartHost& m_host;
};
