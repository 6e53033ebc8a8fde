#pragma once

#include <QString>

#include <optional>

// The outcome of a folder operation of the cloud library, worded for the writer. The operations never
// fail: every failure is one of these.
struct CloudFolderChange {
    enum class Kind {
        created,     // `text` is the new folder's id
        failed,      // `text` is the message to show
        done,        // took effect, or there was nothing to do
        invalidName, // empty once normalised
        duplicate,   // the account already has a folder of that name
        locked,      // no account key here, the folder's name can't be read, or AutoSave is unavailable
        signedOut,   // no account, no session token, or the service refused the token
        gone,        // the folder or script is no longer at the service or in the listing
    };
    Kind kind = Kind::done;
    QString text;

    static CloudFolderChange created(QString id) { return {Kind::created, std::move(id)}; }
    static CloudFolderChange failed(QString message) { return {Kind::failed, std::move(message)}; }
    static CloudFolderChange done() { return {Kind::done, {}}; }
    static CloudFolderChange invalidName() { return {Kind::invalidName, {}}; }
    static CloudFolderChange duplicate() { return {Kind::duplicate, {}}; }
    static CloudFolderChange locked() { return {Kind::locked, {}}; }
    static CloudFolderChange signedOut() { return {Kind::signedOut, {}}; }
    static CloudFolderChange gone() { return {Kind::gone, {}}; }

    // The text to show the writer; nothing for `created` and `done`.
    std::optional<QString> message() const;

    friend bool operator==(const CloudFolderChange&, const CloudFolderChange&) = default;
};
