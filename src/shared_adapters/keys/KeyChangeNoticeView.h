#pragma once

#include "shared_keys/NativeKeyNoticeItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;

// The rows of the key-change notice, each "<name>'s encryption was reset." with a Dismiss button. Takes
// no space without rows. One dismissal runs at a time: while one runs every Dismiss button is disabled.
class KeyChangeNoticeView : public QWidget {
    Q_OBJECT

public:
    using Dismiss = std::function<QCoro::Task<void>(NativeKeyNoticeItem)>;

    explicit KeyChangeNoticeView(QWidget* parent = nullptr);

    void setItems(QList<NativeKeyNoticeItem> items);
    const QList<NativeKeyNoticeItem>& items() const { return m_items; }
    void setDismiss(Dismiss dismiss);
    // The identity of the row being dismissed.
    const std::optional<QString>& busy() const { return m_busy; }

    static QString rowText(const NativeKeyNoticeItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void press(const NativeKeyNoticeItem& item);
    void setBusy(std::optional<QString> busy);

    QList<NativeKeyNoticeItem> m_items;
    Dismiss m_dismiss;
    std::optional<QString> m_busy;
    QVBoxLayout* m_rows = nullptr;
    QList<QToolButton*> m_buttons;
};
