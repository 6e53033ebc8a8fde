#pragma once

#include "shared_sheet/ShareSheetStyle.h"

#include <functional>

class QLabel;
class QToolButton;

// One finished address of the invite field: its text and a remove button; red when it is no address.
class ShareSheetChip final : public ShareSheetPanel {
    Q_OBJECT

public:
    ShareSheetChip(const QString& text, bool busy, std::function<void()> remove, QWidget* parent = nullptr);

    bool isValid() const { return m_valid; }
    QToolButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override;

private:
    QString m_text;
    bool m_valid;
    QLabel* m_label;
    QToolButton* m_remove;
};
