#pragma once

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
        QString detail;          // after the location; nothing when empty
        QDateTime modifiedAt;
    };

    LibraryRowLabel(const Content& content, std::shared_ptr<NativeSharedClock> clock, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    LocalDocumentTimestampLabel* timestamp() const { return m_timestamp; }

private:
    Content m_content;
    LocalDocumentTimestampLabel* m_timestamp = nullptr;
};
