#pragma once

#include "model/NativeTitlePageImageLayout.h"
#include "model/NativeTitlePageStyle.h"
#include "model/QuirewellLineageEntry.h"
#include "model/QuirewellMetadata.h"
#include "model/QuirewellStats.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"
#include "model/ScreenplayScriptNote.h"
#include "model/ScriptAssistSettings.h"
#include "model/ScriptFileError.h"
#include "platform/JSONValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// Counts the pages and words of an element list for the stats a written file carries. The layout area
// supplies the real count; the model only calls it.
using ScriptStatsCounter = std::function<QuirewellStats(const QList<ScreenplayElement>&)>;

// One script: the whole content of a script file, typed where the program works with it and held as JSON
// trees where it only stores what other areas interpret (title page, beat cards, settings, revisions).
// Top-level keys this program does not know are kept and written back.
class JsonWriter;

struct QuirewellDocumentModel {
    QString app;
    JSONArray beats; // beat-board cards; positions are in points after a read
    QString createdAt;
    std::optional<JSONValue> documentSettings;
    ScreenplayElementList elements;
    QString id;
    std::optional<QList<QuirewellLineageEntry>> lineage;
    QuirewellMetadata meta;
    QList<ScreenplayScriptNote> notes;
    JSONArray revisions;
    std::optional<ScriptAssistSettings> scriptAssist;
    QuirewellStats stats;
    JSONValue titlePage;
    QString updatedAt;
    qint64 version = 1;
    JSONObject unknownFields;

    // A new script with the given title, created at `now`.
    static QuirewellDocumentModel blank(const QString& title, const QDateTime& now = QDateTime::currentDateTimeUtc());

    // --- Script files ---

    // What a read returns: the model, and whether some beat card needed a new id.
    struct Decoded;

    // Reads the bytes of a ".qwg" or ".loamfold" file strictly, refuses another program's file or another
    // format version, and repairs what older writers left behind. A refused file yields no model.
    static std::expected<Decoded, ScriptFileError> decodeReportingRepairs(const QByteArray& bytes);

    // The file content of the model: stamped "app", the current time as "updatedAt" and stats counted by
    // `countStats` (an empty counter keeps the stored stats), in the pretty layout with one trailing line
    // feed. The model itself is not changed.
    // Fails only for a number that is infinite or not a number.
    std::expected<QByteArray, ScriptFileError> encoded(const ScriptStatsCounter& countStats,
                                                       const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Writes the model object as stored (no stamping), with whatever layout the writer has; used by
    // `encoded()` and by other writers of models such as content hashes.
    void write(JsonWriter& writer) const;

    // --- Title page and scene colours ---

    // Every text-valued entry of the title page, by key.
    QMap<QString, QString> titlePageFields() const;
    NativeTitlePageStyle titlePageStyle(const QString& field) const;
    NativeTitlePageImageLayout titlePageImageLayout() const;
    // Scene colours by element id, read from keys such as "7", "+7" or "007".
    QMap<qint64, QString> sceneColors() const;

    void updateTitlePageField(const QString& field, const QString& value);
    void updateTitlePageImage(const std::optional<QString>& dataURL, const std::optional<QString>& name);
    void updateTitlePageImageLayout(const NativeTitlePageImageLayout& layout);
    void updateTitlePageStyle(const QString& field, const NativeTitlePageStyle& style);
    // Sets or, with no colour, clears the colour of one scene. Every key that reads as the scene's id is
    // replaced, so a colour stored under another spelling never lingers.
    void updateSceneColor(qint64 id, const std::optional<QString>& color);

    friend bool operator==(const QuirewellDocumentModel& a, const QuirewellDocumentModel& b);
};

struct QuirewellDocumentModel::Decoded {
    QuirewellDocumentModel model;
    bool repairedBeatIDs = false;
};

// ISO 8601 text in UTC to the second with the suffix Z, as script files store times.
QString scriptTimestamp(const QDateTime& time);
