#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

#include "document/ScreenplayDocument.h"

// The notice above the beat board of a shared script, shown while the window's board notice is set
// ("Cards can be changed once you can edit this script."); hidden otherwise.
class NativeBoardNoticeView final : public QLabel {
    Q_OBJECT

public:
    explicit NativeBoardNoticeView(ScreenplayDocument& document, QWidget* parent = nullptr);
    ~NativeBoardNoticeView() override;

    void refresh();

private:
    QPointer<ScreenplayDocument> m_document;
    std::function<void()> m_stop;
};
