#pragma once

#include <QPointer>
#include <QWidget>

class ScreenplayDocument;

// A script's title-page window: one of the script's own windows, so its title bar shows the script's
// edited mark and the application's commands (Save among them) take it for the script it edits.
class TitlePageWindow : public QWidget {
public:
    explicit TitlePageWindow(ScreenplayDocument& document);

    // The script this window edits, or none once it is gone.
    ScreenplayDocument* document() const { return m_document.data(); }

private:
    QPointer<ScreenplayDocument> m_document;
};
