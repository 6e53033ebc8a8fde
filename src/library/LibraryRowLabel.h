#pragma once

#include "document/NativeScriptStorage.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>

class LocalDocumentTimestampLabel;
class NativeSharedClock;

// One row of a script list: the symbol, the title, where the script lives with an optional short
// note, and the self-refreshing modified time.
class LibraryRowLabel : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString title;           // shown as given
        bool isMuted = false;    // the title in the secondary colour
        QString systemImage;     // the symbol at the row's start
        NativeScriptStorage storage = NativeScriptStorage::ThisComputer; // drawn as the location label
        QString detail;          // after the location; nothing when empty
        QDateTime modifiedAt;
        bool isOpening = false;  // a progress indicator instead of the modified time
    };

    LibraryRowLabel(const Content& content, std::shared_ptr<NativeSharedClock> clock, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // None while the script is opening.
    LocalDocumentTimestampLabel* timestamp() const { return m_timestamp; }
    bool showsProgress() const { return m_progress != nullptr; }

private:
    Content m_content;
    LocalDocumentTimestampLabel* m_timestamp = nullptr;
    QWidget* m_progress = nullptr;
};
