#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class ScreenplayDocument;
struct ScreenplayWindowServices;

// The toolbar item that says where and how a script is stored. A shared script shows who is present and
// its shared status; any other script shows the AutoSave switch. It switches between the two whenever
// the document gains or loses its shared window.
class NativeStorageToolbarItem : public QWidget {
    Q_OBJECT

public:
    // The switch and the shared views come from the window's `services`.
    NativeStorageToolbarItem(ScreenplayDocument& document, std::shared_ptr<const ScreenplayWindowServices> services,
                             QWidget* parent = nullptr);

    bool showsSharedForm() const { return m_shared; }
    // The shared status text shown, when the shared views give no label of their own.
    QString sharedStatusText() const;

private:
    void refresh();
    void rebuild();

    QPointer<ScreenplayDocument> m_document;
    std::shared_ptr<const ScreenplayWindowServices> m_services;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_statusText = nullptr;
    bool m_shared = false;
    bool m_built = false;
};
