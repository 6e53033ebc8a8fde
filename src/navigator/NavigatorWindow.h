#pragma once

#include "navigator/NavigatorWindowModel.h"

#include <QMainWindow>

class NavigatorWindowView;
class ScreenplayDocument;

// The navigator window of one script: "Navigator — " and the script's name, 1040 × 650 at first and at
// least 760 × 460. Closing it only hides it, so that the next showing brings back its tab and search text;
// the document keeps it and ends it. Escape closes it too.
class NavigatorWindow : public QMainWindow {
    Q_OBJECT

public:
    NavigatorWindow(ScreenplayDocument& document, NavigatorWindowModel::Services services, QWidget* parent = nullptr);
    ~NavigatorWindow() override;

    NavigatorWindowModel* model() const { return m_model; }
    NavigatorWindowView* view() const { return m_view; }

    // "Navigator — " and the display name, or the script's title when there is no display name.
    static QString title(const QString& displayName, const QString& scriptTitle);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NavigatorWindowModel* m_model = nullptr;
    NavigatorWindowView* m_view = nullptr;
};
