#pragma once

#include <QString>

#include <optional>

// The cloud library's connection state, as the library window shows it.
struct CloudLibraryState {
    enum class Kind {
        connecting,   // a browser sign-in is under way (`userCode` once known); entered by no library operation
        failed,       // loading failed with nothing listed; `description` is the error's text
        disconnected, // no account or no session token: the state at construction
        loading,      // a load runs and nothing is listed yet
        loaded,       // a listing is shown
    };
    Kind kind = Kind::disconnected;
    QString description;             // `failed` only
    std::optional<QString> userCode; // `connecting` only

    static CloudLibraryState connecting(std::optional<QString> userCode = std::nullopt)
    {
        return {Kind::connecting, {}, std::move(userCode)};
    }
    static CloudLibraryState failed(QString description) { return {Kind::failed, std::move(description), {}}; }
    static CloudLibraryState disconnected() { return {}; }
    static CloudLibraryState loading() { return {Kind::loading, {}, {}}; }
    static CloudLibraryState loaded() { return {Kind::loaded, {}, {}}; }

    friend bool operator==(const CloudLibraryState&, const CloudLibraryState&) = default;
};
