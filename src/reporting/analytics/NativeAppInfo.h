#pragma once

#include <QString>

#include <optional>

class QuirewellAppInformation;

// Which version, build and environment of the application is running, as the information resource
// declares them. Each reader applies its own checks to these raw values.
struct NativeAppInfo {
    static constexpr auto versionKey = "CFBundleShortVersionString";
    static constexpr auto buildKey = "CFBundleVersion";
    static constexpr auto environmentKey = "QuirewellAppEnvironment";

    std::optional<QString> version;
    std::optional<qint64> build;
    QString environment = QStringLiteral("development");

    // Read afresh from `information` (the program's own in every caller but tests).
    explicit NativeAppInfo(const QuirewellAppInformation& information);
    NativeAppInfo() = default;

    // The program's own.
    static NativeAppInfo main();

    // An optional sign and ASCII digits only, within 64 bits; anything else is no build.
    static std::optional<qint64> parsedBuild(const QString& text);

    // "quirewell-mac@<version or 0.0.0>+<build or 0>": the crash-report service's schema only accepts
    // this prefix.
    QString releaseName() const;

    friend bool operator==(const NativeAppInfo&, const NativeAppInfo&) = default;
};
