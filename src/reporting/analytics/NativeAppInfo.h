#pragma once

#include "platform/QuirewellAppInformation.h"

#include <QString>

#include <optional>

// Which version, build and environment of the application is running, as the information resource
// declares them. Each reader applies its own checks to these raw values.
struct NativeAppInfo {
    static constexpr auto versionKey = "CFBundleShortVersionString";
    static constexpr auto buildKey = "CFBundleVersion";

    std::optional<QString> version;
    std::optional<qint64> build;
    BuildEnvironmentWord environment = BuildEnvironment::Development; // development when not declared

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

    // What analytics and the diagnostics report name the environment: production only for a
    // production build, development for any other text.
    BuildEnvironment reportedEnvironment() const;

    friend bool operator==(const NativeAppInfo&, const NativeAppInfo&) = default;
};
