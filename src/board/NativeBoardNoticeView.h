#pragma once

#include "document/ScreenplayDocument.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

// The notice above the beat board of a shared script: the window's board notice ("Cards can be changed
// once you can edit this script.") while it is set, nothing otherwise. The window decides whether the
// view is shown at all (with the board); the view only collapses while there is no notice.
class NativeBoardNoticeView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeBoardNoticeView(ScreenplayDocument& document, QWidget* parent = nullptr);
    ~NativeBoardNoticeView() override;

    bool isShowing() const;
    QString text() const;
    void refresh();

private:
    QPointer<ScreenplayDocument> m_document;
    QLabel* m_label = nullptr;
    std::function<void()> m_stop;
};
