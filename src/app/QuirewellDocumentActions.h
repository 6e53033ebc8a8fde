#pragma once

#include "editor/NativeEditorViewMode.h"
#include "model/ScreenplayElementType.h"

#include <QString>
#include <QVariantMap>

class QWidget;
class ScreenplayDocument;
class ScreenplayWindowCommands;

// Reaches the script of the key window without holding it: commands go out as window-command
// notifications (ScreenplayWindowCommands) whose object is the key window's document, and only that
// script's window acts on them. Main thread only.
namespace QuirewellDocumentActions {

// The key window: the application's active top-level window, or none.
QWidget* keyWindow();
// The document of the key window: the script of a script window or of its title-page window, or none
// (the library window, a dialog, no key window).
ScreenplayDocument* keyWindowDocument();

// Posts `command` to `commands` (none: nowhere) for the key window: always, with the key window's
// document as its object, or with none (which reaches no window).
void postForKeyWindow(ScreenplayWindowCommands* commands, const QString& command, const QVariantMap& userInfo = {});
// Posts `command` to `commands` for the key script: only when the key window's document is a script.
void postForKeyScript(ScreenplayWindowCommands* commands, const QString& command);

// Switches the key script's editor to a view mode, through `commands`.
void setViewMode(ScreenplayWindowCommands* commands, NativeEditorViewMode mode);
// Changes the key script's zoom by `amount` percentage points, through `commands`.
void adjustZoom(ScreenplayWindowCommands* commands, double amount);
// Changes the paragraph at the key script's caret to an element of `type`, when the script may be
// edited and its editor's text view has the keyboard.
void setElementType(ElementType type);

// Sends an action along the responder chain: the widget with the keyboard, then its parents up to its
// window. The first that has an invokable method of that name (no arguments) runs it, unless its
// invokable respondsToAction(QString) declines the action. True when one answered. Copy in a label with
// selected text copies that text.
bool sendAction(const char* action);
// The widget that would answer `action` along that chain, or none.
QWidget* responderFor(const char* action);
// Whether the widget with the keyboard claims `action` through its invokable respondsToAction(QString):
// a shared script's editor claims Undo and Redo for its own history.
bool focusClaims(const char* action);
// Whether a menu item sending `action` is enabled: a responder takes it and, when it has an invokable
// validateMenuItem(QString), that says yes.
bool validateAction(const char* action);

} // namespace QuirewellDocumentActions
