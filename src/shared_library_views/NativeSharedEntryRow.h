#pragma once

#include "shared_library/NativeSharedLibraryEntry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NativeSharedClock;
class QLabel;
class QPushButton;

// One shared script as a list row: its state's symbol, its title with an unread dot, a line of details
// (status, or page and word counts; who shared it; its folder) and, at the trailing edge, "Restore", a
// progress indicator while it opens, or the time of its last change. It draws what it is given; the list
// decides what a click does.
class NativeSharedEntryRow final : public QWidget {
    Q_OBJECT

public:
    NativeSharedEntryRow(const NativeSharedLibraryEntry& entry, bool opening, const std::optional<QString>& folderLabel,
                         std::function<void()> onRestore, std::shared_ptr<NativeSharedClock> clock = nullptr,
                         QWidget* parent = nullptr);

    // What the writer reads, for tests: the symbol's name, the title, the detail texts in order, and the
    // trailing item ("restore", "progress" or "time").
    QString symbol() const { return m_symbol; }
    QString title() const;
    QStringList details() const { return m_details; }
    bool showsUnread() const { return m_unread != nullptr; }
    QString trailing() const { return m_trailing; }
    QPushButton* restoreButton() const { return m_restore; }

private:
    QString m_symbol;
    QLabel* m_title = nullptr;
    QWidget* m_unread = nullptr;
    QStringList m_details;
    QString m_trailing;
    QPushButton* m_restore = nullptr;
};
