#pragma once

#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

enum class ScriptAssistListKind {
    Characters,
    Extensions,
    SceneIntros,
    Locations,
    Times,
    Transitions
};
enum class ScriptAssistMatchingMode {
    Prefix,
    Contains
};
enum class ScriptAssistListOrder {
    Custom,
    Alphabetical,
    DocumentFrequency
};

// Each enumeration is stored as its text raw value; any other text converts to nothing.
QString rawValue(ScriptAssistListKind kind);
QString rawValue(ScriptAssistMatchingMode mode);
QString rawValue(ScriptAssistListOrder order);
std::optional<ScriptAssistListKind> scriptAssistListKind(const QString& raw);
std::optional<ScriptAssistMatchingMode> scriptAssistMatchingMode(const QString& raw);
std::optional<ScriptAssistListOrder> scriptAssistListOrder(const QString& raw);

class JsonWriter;
class ScreenplayElement;

// The Script Assist settings of one script: six word lists and eleven options, as the script file stores
// them under "scriptAssist". The model holds and compares them; Script Assist interprets them.
struct ScriptAssistSettings {
    bool autoGuessNextCharacterName = true;
    bool characterMatching = true;
    ScriptAssistListOrder listOrder = ScriptAssistListOrder::Custom;
    QMap<QString, QStringList> lists; // keyed by list-kind raw value; other keys are kept
    ScriptAssistMatchingMode matchingMode = ScriptAssistMatchingMode::Prefix;
    bool sceneHeadingMatching = true;
    QString sceneIntroSeparator = QStringLiteral(".");
    bool showWindow = true;
    bool sortCharactersByDialogueCount = true;
    bool tabKeyTransitionsToCharacterExtension = false;
    QString timeSeparator = QStringLiteral("-");
    bool transitionMatching = true;

    // The settings used when a script stores none.
    static const ScriptAssistSettings& defaults();

    // The list of a kind as Script Assist and the settings sheet see it: the stored list (even when
    // empty), else the default one; continuation markers never appear among extensions.
    QStringList items(ScriptAssistListKind kind) const;
    // Stores the list in its normal form, continuation markers left out of extensions. An empty list
    // stays stored as empty.
    void setItems(const QStringList& items, ScriptAssistListKind kind);

    // Trimmed, upper-cased, non-empty items, each once, where it first appears.
    static QStringList normalized(const QStringList& items);
    // The items of a kind that the script itself holds (omitted elements teach nothing), in normal form.
    static QStringList learnedItems(ScriptAssistListKind kind, const QList<ScreenplayElement>& elements);

    // Strict: all twelve keys present with their kinds, enumerations holding one of their raw values and
    // "lists" an object of arrays of texts. Other keys are ignored.
    static std::expected<ScriptAssistSettings, ScriptFileError> read(const JSONValue& value, const QString& path);

    // All twelve keys, always, in declaration order.
    void write(JsonWriter& writer) const;

    friend bool operator==(const ScriptAssistSettings&, const ScriptAssistSettings&) = default;
};
