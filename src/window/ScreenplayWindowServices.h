#pragma once

#include "document/WritingSprintStats.h"
#include "model/ScreenplayElementList.h"
#include "window/DocumentWindowTools.h"

#include <QString>

#include <functional>
#include <memory>

class AutocorrectPreferences;
class NativeCloudNotifications;
class NativeIntelligencePreferences;
class QWidget;
class ScreenplayDocument;
class ScreenplayDocumentView;
class ScreenplayEditorSession;
class ScreenplayWindowCommands;
class SpellChecker;

// What a script window takes from the areas built on top of it: the Listen and Analysis tools, the views
// of shared scripts, the beat board, the sheets and the title-page and navigator windows its buttons open, and the application's
// library window. Each is optional, and a window offers only what it is given: a missing maker leaves its
// button out and its command unanswered, so no control promises something the program cannot do.
//
// The application owns one value and hands it, as a shared pointer, to what makes its script windows;
// each window holds it and hands it to the parts it makes, which read it at each use: a piece filled in
// later reaches the windows already open and those made after. Holding the value keeps it alive as long
// as any window; what its pieces point to is the owner's, who takes them out again before it goes.
// Main thread only.
struct ScreenplayWindowServices {
    // The views a shared script adds to its window.
    enum class SharedView {
        StatusBanner,    // the shared script's status banner
        KeyChangeNotice, // a collaborator's encryption was reset
        EditorNotice,    // above the editor
        BoardNotice,     // above the beat board
        StatusBlock,     // the card over the editor while the status blocks editing
        ChangesPanel,    // changes since the script was last opened
        PresenceAvatars, // who is here
        StatusLabel,     // the shared status in the toolbar
    };

    // --- Typing ---
    // The writer's autocorrect choices, handed to each window's editor session; none corrects nothing.
    const AutocorrectPreferences* autocorrect = nullptr;
    // The writer's writing-insights switch, handed to each window's editor session; none reads as on.
    NativeIntelligencePreferences* intelligence = nullptr;
    // The application's spell checker, made on first use, handed to each window's editor session; none
    // checks nothing.
    std::function<std::shared_ptr<SpellChecker>()> spellChecker;

    // --- Listen and Analysis ---
    std::function<std::unique_ptr<DocumentListenModel>(const QString& documentID)> makeListenModel;
    std::function<std::unique_ptr<DocumentAnalysisModel>(const QString& documentID)> makeAnalysisModel;
    std::function<std::unique_ptr<DocumentSharedTools>()> makeSharedTools;
    // The application's opt-in; absent means Listen and Analysis are off.
    ListenAndAnalysisSwitch* listenAndAnalysis = nullptr;
    std::function<QWidget*(ScreenplayDocumentView& view, QWidget* parent)> analysisPanel;
    std::function<QWidget*(ScreenplayDocumentView& view, QWidget* parent)> listenPanel;

    // --- Writing sprints ---
    // Makes what counts a script for its sprint, off the main thread, one for each window (it may keep what
    // it counted between versions of the window's script); given, the window's measurements count it.
    std::function<std::function<WritingSprintStats(const ScreenplayElementList& elements)>()> makeSprintMeasure;
    // The sprint control of the status bar, made once per window; it keeps the window's sprint session.
    std::function<QWidget*(ScreenplayDocumentView& view, QWidget* parent)> sprintControl;

    // --- Views and windows ---
    std::function<QWidget*(SharedView kind, ScreenplayDocument& document, QWidget* parent)> sharedView;
    // The toolbar button of the Changes panel; it runs `onOpen` (which closes the side panel) before it
    // opens the panel.
    std::function<QWidget*(ScreenplayDocument& document, std::function<void()> onOpen, QWidget* parent)> changesButton;
    std::function<QWidget*(ScreenplayDocument& document, ScreenplayEditorSession& session, QWidget* parent)> beatBoard;
    // The AutoSave switch of the storage toolbar item.
    std::function<QWidget*(ScreenplayDocument& document, QWidget* parent)> autoSaveSwitch;
    // The share button of the toolbar.
    std::function<QWidget*(ScreenplayDocument& document, QWidget* parent)> shareButton;
    // The first-share progress panel, laid over the whole workspace; it hides itself while there is none.
    std::function<QWidget*(ScreenplayDocument& document, QWidget* parent)> shareProgress;
    // Sheet contents; each calls `done` when the writer closes it.
    std::function<QWidget*(ScreenplayDocument& document, std::function<void()> done)> writingStats;
    std::function<QWidget*(ScreenplayDocumentView& view, std::function<void()> done)> scriptAssistSettings;
    // The script's reading windows, made on first use; the document keeps and closes them.
    std::function<QWidget*(ScreenplayDocument& document)> titlePageWindow;
    std::function<QWidget*(ScreenplayDocument& document)> navigatorWindow;
    // The script's Earlier Versions window (the cloud conflict banner's Compare).
    std::function<void(ScreenplayDocument& document)> showEarlierVersions;

    // --- Application ---
    // The window-command centre: each window given it answers the commands for its
    // script, and the menus, navigators and panels post there; none reaches no window.
    ScreenplayWindowCommands* commands = nullptr;
    // The application's cloud notifications: a window that comes on screen while they are given takes
    // up each new lineage of the cloud library for its script; none, it follows no lineage.
    NativeCloudNotifications* cloudNotifications = nullptr;
    // Brings the library window forward and activates the application.
    std::function<void()> showLibrary;
    // A script window came on screen: the library window stays hidden from now on.
    std::function<void()> scriptWindowShown;
};
