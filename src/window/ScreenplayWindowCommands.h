#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The window-command notifications: what the menu bar and other windows ask of the window of one open
// script, addressed by the script's document. Everyone may post; every script window listens and acts
// only on a command whose object is its own document, so a command posted without one reaches nobody.
// "QuirewellSetViewMode" carries "mode" (a view-mode text) and "QuirewellAdjustZoom" carries "amount"
// (a number); the others carry nothing. The application's assembly owns the one centre and hands it to the
// script windows through their services (ScreenplayWindowServices::commands). Main thread only.
class ScreenplayWindowCommands : public QObject {
    Q_OBJECT

public:
    static constexpr auto setViewMode = "QuirewellSetViewMode";
    static constexpr auto adjustZoom = "QuirewellAdjustZoom";
    static constexpr auto actualSize = "QuirewellActualSize";
    static constexpr auto toggleSceneStrip = "QuirewellToggleSceneStrip";
    static constexpr auto toggleRuler = "QuirewellToggleRuler";
    static constexpr auto toggleScriptNotes = "QuirewellToggleScriptNotes";
    static constexpr auto toggleNavigator = "QuirewellToggleNavigator";
    static constexpr auto toggleAnalysis = "QuirewellToggleAnalysis";
    static constexpr auto toggleListen = "QuirewellToggleListen";
    static constexpr auto showTitlePage = "QuirewellShowTitlePage";
    static constexpr auto showWritingStats = "QuirewellShowWritingStats";
    static constexpr auto showScriptAssistSettings = "QuirewellShowScriptAssistSettings";
    static constexpr auto goToElement = "QuirewellGoToElement";

    // Delivers the command to every listener now, before returning.
    void post(const QString& name, QObject* object, const QVariantMap& userInfo = {});

Q_SIGNALS:
    void posted(const QString& name, QObject* object, const QVariantMap& userInfo);
};
