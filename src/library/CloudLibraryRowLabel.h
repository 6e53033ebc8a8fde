#pragma once

#include "cloud/library/CloudLibraryRow.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LocalDocumentTimestampLabel;
class NativeSharedClock;
class QLabel;

// One cloud script in the cloud pane's list: the symbol of what this computer can read of it, the
// title (or why there is none), a detail line (size, folder, not yet encrypted; or what to do), and the
// self-refreshing modified time, which a progress indicator replaces while the script opens.
class CloudLibraryRowLabel : public QWidget {
    Q_OBJECT

public:
    struct Content {
        CloudLibraryRow row;
        bool isOpening = false;
        std::optional<QString> folder; // the folder's label, only in the pane of every script
        bool marksNotEncrypted = false;
    };

    // `notEncryptedYet` makes the mark of a script not yet encrypted; none shows no mark.
    CloudLibraryRowLabel(const Content& content, std::shared_ptr<NativeSharedClock> clock,
                         const std::function<QWidget*(QWidget*)>& notEncryptedYet = {}, QWidget* parent = nullptr);

    // The symbol, first line and second line of each kind of content.
    static QString symbol(CloudLibraryRow::Content::Kind kind);
    static QString firstLine(const CloudLibraryRow::Content& content);
    // The size "12 pages, 3400 words" for a readable script; for the others, what to do.
    static QString secondLine(const CloudLibraryRow::Content& content);

    const Content& content() const { return m_content; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QLabel* folderLabel() const { return m_folder; }
    QWidget* notEncryptedMark() const { return m_notEncrypted; }
    LocalDocumentTimestampLabel* timestamp() const { return m_timestamp; }
    bool showsProgress() const { return m_progress != nullptr; }

private:
    Content m_content;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_folder = nullptr;
    QWidget* m_notEncrypted = nullptr;
    LocalDocumentTimestampLabel* m_timestamp = nullptr;
    QWidget* m_progress = nullptr;
};
