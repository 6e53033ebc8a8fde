#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class ScreenplayDocument;

// The toolbar item that says where and how a script is stored. A shared script shows who is present and
// its shared status; any other script shows the AutoSave switch. It switches between the two whenever
// the document gains or loses its shared window.
class NativeStorageToolbarItem : public QWidget {
    Q_OBJECT

public:
    explicit NativeStorageToolbarItem(ScreenplayDocument& document, QWidget* parent = nullptr);

    bool showsSharedForm() const { return m_shared; }
    // The shared status text shown, when the shared views give no label of their own.
    QString sharedStatusText() const;

private:
    void refresh();
    void rebuild();

    QPointer<ScreenplayDocument> m_document;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_statusText = nullptr;
    bool m_shared = false;
    bool m_built = false;
};
