#pragma once

#include "platform/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The plain values Listen exchanges as JSON with the service, the planner script, the saved settings and
// the audio cache. Each decodes from (`decoded`) and encodes to (`json`) its JSON object: keys spelled as
// the fields, an absent optional left out, a null optional read as absent, unknown keys ignored, and a
// required key missing or of the wrong kind failing the whole value.
namespace NativeListenAPI {

struct Voice {
    QString voiceId;
    QString name;
    QString description;
    std::optional<QString> gender;
    std::optional<QString> age;
    std::optional<QString> accent;
    std::optional<QString> useCase;
    std::optional<QString> previewUrl;
    std::optional<QString> quality;

    const QString& id() const { return voiceId; }
    // "Ava — Premium, American, female": the name, then quality, accent (first letter upper-cased) and
    // gender where present.
    QString label() const;

    static std::optional<Voice> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Voice&, const Voice&) = default;
};

struct Allowance {
    qint64 included = 0;
    qint64 used = 0;
    qint64 remaining = 0;
    std::optional<QString> resetsAt;
    std::optional<qint64> credits;

    static std::optional<Allowance> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Allowance&, const Allowance&) = default;
};

struct Speaker {
    QString name;
    qint64 lines = 0;
    qint64 characters = 0;
    std::optional<QString> pronoun;
    std::optional<QString> age;

    const QString& id() const { return name; }
    static std::optional<Speaker> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Speaker&, const Speaker&) = default;
};

struct Cast {
    QString narrator;
    QMap<QString, QString> characters; // speaker name → voice id

    static std::optional<Cast> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Cast&, const Cast&) = default;
};

struct Options {
    bool readSceneHeadings = false;
    bool freeFormDirection = false;

    static std::optional<Options> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Options&, const Options&) = default;
};

struct Input {
    qint64 elementId = 0;
    QString speaker;
    QString voiceId;
    QString text;

    static std::optional<Input> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Input&, const Input&) = default;
};

struct Chunk {
    std::optional<qint64> sceneElementId;
    QList<Input> inputs;
    qint64 characters = 0;
    std::optional<QString> previousText;
    std::optional<QString> futureText;

    static std::optional<Chunk> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct Plan {
    QList<Chunk> chunks;
    qint64 characters = 0;
    QStringList uncast;

    static std::optional<Plan> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Plan&, const Plan&) = default;
};

// The answer of the voices call.
struct Studio {
    std::optional<Allowance> allowance;
    QList<Voice> voices;
    std::optional<QString> performance;

    static std::optional<Studio> decoded(QByteArrayView body);
    static std::optional<Studio> decoded(const JSONValue& value);
};

struct Segment {
    qint64 inputIndex = 0;
    double start = 0;
    double end = 0;

    static std::optional<Segment> decoded(const JSONValue& value);
    JSONValue json() const;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// The answer of the chunk call: the chunk's MP3 audio with the timing of its inputs.
struct Performed {
    QByteArray audio;
    double duration = 0;
    QList<Segment> segments;

    static std::optional<Performed> decoded(QByteArrayView body);
    static std::optional<Performed> decoded(const JSONValue& value);
};

// The body of the chunk call.
struct ChunkBody {
    Chunk chunk;
    QString delivery = QStringLiteral("inline");
    std::optional<QString> documentId;

    JSONValue json() const;
};

std::optional<QList<Segment>> segments(const JSONValue& value);

} // namespace NativeListenAPI
