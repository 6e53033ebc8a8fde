#pragma once

#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScriptStorage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <expected>
#include <memory>

class QFileSystemWatcher;
template<typename T> class QPromise;
struct ScriptFileVersion;

// The look at a script's own file on this computer, for the file storage that owns it: it notices a change
// another program (or another instance of this one) made to the file, takes the file's version or asks the
// writer, and watches the file while the script has a window.
//
// How a look goes: one stat here (the document's ScriptFileOnDisk), and a read off the main thread only when
// the stat moved. An unedited script then shows the file's version silently; an edited one asks the writer,
// when the look may ask and once for each change, whether to keep theirs (saved over the file at once) or
// take the file's (theirs is kept among the Earlier Versions). A save under way looks for itself before it
// writes, and a change it finds comes back here (settleChangeOnDisk). There is one question at a time: a
// second asker hears the answer to the open one.
//
// The watcher and an open question end with the watch, and so with its storage: an answer that comes after
// does nothing. Main thread only.
class ScriptFileWatch final : public QObject {
public:
    explicit ScriptFileWatch(ScriptStorageHost& host);
    ~ScriptFileWatch() override;

    // Looks whether the script's file was changed since the document read or saved it. `mayAsk` when the
    // window comes forward; the watcher looks without asking. Nothing while a save runs or a question is open.
    void check(bool mayAsk = true);
    // Watches the script's file as it is now, once the document has a window (again after each save renamed
    // a new file over it); lets go while the script has no file.
    void follow();
    // A save found the file changed on disk: asks the writer (an unedited script takes the file's version
    // without asking), then saves again over it, or takes the file's version, or leaves both.
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> settleChangeOnDisk(QString path, bool autosave,
                                                                                 ScriptStorage::SaveAgain saveAgain);

private:
    QCoro::Task<void> review();
    QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> ask();
    // Reads the file and shows its version.
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> takeVersionOnDisk();
    void showVersion(ScriptFileVersion version);

    ScriptStorageHost& m_host;
    QFileSystemWatcher* m_watcher = nullptr;
    bool m_reviewing = false;
    bool m_reviewMayAsk = false; // the look under way may ask the writer
    std::shared_ptr<QPromise<ScreenplayDocumentPrompts::DiskAnswer>> m_question;
};
