#pragma once

#include "document/SaveOperation.h"

#include <QCoro/QCoroTask>

class ScriptPartHost;
struct ScreenplayDocumentError;

// The Save, Save As and Save To commands of one document, as the writer meets them: Save writes the
// script's own file, the others a file the writer chooses in the save panel (as does Save for an untitled
// script); Save To writes a copy and the script keeps its file. A failed save is told to the writer, with
// the offer to save elsewhere when the disk refused the bytes. The writing itself is the document's save().
//
// It also asks whether to save an edited script that closes.
//
// Owned by its document, which it reaches through ScriptPartHost. Main thread only.
class ScriptSaveCommands {
public:
    explicit ScriptSaveCommands(ScriptPartHost& host)
        : m_host(host)
    {}

    // Runs the command `operation` names (an autosave's is Save). True when the file was written; false also
    // when the writer cancelled the panel.
    QCoro::Task<bool> save(SaveOperation operation);
    // A failed save told to the writer: why, and when the disk refused the bytes the offer of Save As… (or
    // Save To), which saves with `elsewhere`. True when the script was saved elsewhere.
    QCoro::Task<bool> answerFailure(ScreenplayDocumentError error, SaveOperation elsewhere);
    // The question as an edited script closes: Save (in a file the writer chooses for an untitled script),
    // Don't Save or Cancel. True when the script may close; an edited script no one can be asked about stays.
    QCoro::Task<bool> askBeforeClosing();

private:
    ScriptPartHost& m_host;
};
