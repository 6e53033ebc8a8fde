#pragma once

#include <QString>

class ScriptPartHost;

// A script's id: whether a script file's id is replaced, by what, and how the new id reaches the file and
// the stores that keep data under the id (versions, writing history, Listen settings). Part of its
// document (ScreenplayDocument::identity()), which it reaches through ScriptPartHost. Main thread only.
class ScriptIdentity {
public:
    explicit ScriptIdentity(ScriptPartHost& host)
        : m_host(host)
    {}
    ScriptIdentity(const ScriptIdentity&) = delete;
    ScriptIdentity& operator=(const ScriptIdentity&) = delete;

    // Gives a script file on this computer whose id is not random the id the lineage lookup chooses (a
    // fresh one, or the cloud's with its lineage) and moves what is kept under the old id. A fresh id
    // needs an unedited file unless `force` is set; an unedited file is saved in place on a later turn of
    // the event loop. True when the id was replaced.
    bool adoptRandomIdentityIfNeeded(bool force);
    // Takes the id the cloud gave the script and moves what the stores keep under the old one.
    void adoptNewIdentity(const QString& id);

private:
    // Whether a new id can reach the script's file at once: an unedited script with a file of its own.
    bool canWriteIdentityNow() const;
    void moveKeptUnderID(const QString& oldID, const QString& newID);

    ScriptPartHost& m_host;
};
