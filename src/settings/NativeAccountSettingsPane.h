#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class NativeAccessController;
class QVBoxLayout;
struct NativeAccessNotice;

// The text of an account notice; the caller gives it font and colour.
namespace NativeAccessNoticeText {
QString text(const NativeAccessNotice& notice);
}

// The Account tab of the settings window: whether an account is signed in, whether a browser sign-in
// is under way or why the last one failed, with the buttons that start, cancel and retry a sign-in and
// sign out. It keeps no state of its own: it is rebuilt from the controller at each change, and every
// button calls the controller directly.
class NativeAccountSettingsPane : public QWidget {
    Q_OBJECT

public:
    explicit NativeAccountSettingsPane(NativeAccessController& access, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* stateBlock();

    QPointer<NativeAccessController> m_access;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_block = nullptr;
};
