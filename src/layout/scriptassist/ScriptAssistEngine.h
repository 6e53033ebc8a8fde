#pragma once

#include "model/ScreenplayElementList.h"
#include "model/ScreenplayElementType.h"

#include <QList>
#include <QString>

#include <optional>

class ScreenplayElement;
struct ScriptAssistSettings;

// One Script Assist suggestion for the caret's paragraph.
struct ScriptAssistCompletion {
    // The paragraph's whole new text once the suggestion is taken.
    QString replacement;
    // What taking it adds after the typed text, drawn grey after the caret; may be empty.
    QString suffix;
    // The element type the paragraph takes on acceptance; none leaves it as it is.
    std::optional<ElementType> resultingType;

    friend bool operator==(const ScriptAssistCompletion&, const ScriptAssistCompletion&) = default;
};

// Completes the paragraph being typed: character cues (names and extensions), scene headings (intro,
// location, time) and transitions, from the script's elements and its Script Assist settings. Pure
// functions apart from a process-wide memo of character names; any thread may call them.
namespace ScriptAssistEngine {

// A cue's name or extension. With no text typed, the character expected to speak next (when the
// settings guess names); with `intelligenceEnabled`, names of the current scene rank first.
std::optional<ScriptAssistCompletion> characterCompletion(const QString& text, const ScreenplayElementList& elements,
                                                          std::optional<qint64> currentElementID,
                                                          const ScriptAssistSettings& settings,
                                                          bool intelligenceEnabled);

// A scene heading's intro, location or time.
std::optional<ScriptAssistCompletion> sceneCompletion(const QString& text, const ScreenplayElementList& elements,
                                                      const ScriptAssistSettings& settings);

// A transition from the list, typed in a paragraph of `type`; it turns the paragraph into a transition
// unless it is one already.
std::optional<ScriptAssistCompletion> transitionCompletion(const QString& text, ElementType type,
                                                           const ScriptAssistSettings& settings);

// The listed transition that the text spells (blank runs as one space, any case), as the list spells it.
std::optional<QString> canonicalTransition(const QString& text, const ScriptAssistSettings& settings);

// The suggestion for a paragraph of `type` whose text is `text`, by the function its type calls for:
// Character, Scene, or Action, General, Shot and Transition; none for any other type.
std::optional<ScriptAssistCompletion> completion(ElementType type, const QString& text,
                                                 const ScreenplayElementList& elements,
                                                 std::optional<qint64> currentElementID,
                                                 const ScriptAssistSettings& settings, bool intelligenceEnabled);

} // namespace ScriptAssistEngine
