#pragma once

#include "platform/JSONValue.h"
#include "platform/VocabularyWord.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The environment a build declares itself in: "production" for a packaged build, "development" otherwise.
// A declared text outside the set is kept (as Other), so that reports carry it as it was written.
enum class BuildEnvironment : quint8 {
    Other,
    Development,
    Production
};

template<> struct VocabularyTexts<BuildEnvironment> {
    static constexpr std::array<QStringView, 3> texts{u"", u"development", u"production"};
};

using BuildEnvironmentWord = VocabularyWord<BuildEnvironment>;

// The application's information resource: what the build declares about itself (its environment, the
// update feed's address and signing key), embedded in the program at build time. Read once per process.
class QuirewellAppInformation {
public:
    // "production" in a packaged build; anything else is a development build.
    static constexpr auto environmentKey = "QuirewellAppEnvironment";
    // The https address of the signed update feed.
    static constexpr auto updateFeedURLKey = "QuirewellUpdateFeedURL";
    // Base64 of the Ed25519 public key that signs the feed and its packages.
    static constexpr auto updatePublicKeyKey = "QuirewellUpdatePublicKey";

    QuirewellAppInformation() = default;
    explicit QuirewellAppInformation(JSONObject entries)
        : m_entries(std::move(entries))
    {}

    // The program's own; empty when the resource is missing or unreadable.
    static const QuirewellAppInformation& main();

    // The entries of a JSON object, or nothing when `json` is not one.
    static std::optional<QuirewellAppInformation> read(QByteArrayView json);

    // The entry under `key` when it is a text; nothing when absent or of another kind.
    std::optional<QString> text(const QString& key) const;
    // The environment entry as its word; nothing when absent or not a text.
    std::optional<BuildEnvironmentWord> environment() const;

private:
    JSONObject m_entries;
};
