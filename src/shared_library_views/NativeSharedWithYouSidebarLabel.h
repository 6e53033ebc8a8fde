#pragma once

#include <QWidget>

class NativeSharedLibrary;
class QLabel;

// The sidebar row of the scripts shared with the writer: "Shared with you" and a badge counting the new
// shares; no badge at 0.
class NativeSharedWithYouSidebarLabel final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedWithYouSidebarLabel(NativeSharedLibrary& shared, QWidget* parent = nullptr);

    // The badge's text, empty when it does not show.
    QString badge() const;

private:
    void redraw();

    NativeSharedLibrary& m_shared;
    QLabel* m_badge = nullptr;
};
