#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class NativeShareSheetController;
class QLabel;
class QPushButton;
class QAbstractScrollArea;
class QToolButton;
class QVBoxLayout;
class SharedMemberList;
class SharedMemberRow;
class SharedVerifyView;
class ShareSheetInviteArea;
class ShareSheetRequestRow;

// The share sheet of a shared script, 440 points wide: the members page (title bar, invite area or error
// line, the question box, access requests, the member list and, for the root, the trash footer) or the
// safety-code page. It keeps nothing of its own but focus: every change of the controller redraws it.
class ShareSheetView final : public QWidget {
    Q_OBJECT

public:
    ShareSheetView(std::shared_ptr<NativeShareSheetController> controller, std::function<void()> close,
                   QWidget* parent = nullptr);
    ~ShareSheetView() override;

    const std::shared_ptr<NativeShareSheetController>& controller() const { return m_controller; }

    // What a test or a writer finds on the members page.
    QToolButton* closeButton() const { return m_close; }
    ShareSheetInviteArea* inviteArea() const { return m_invite; }
    QLabel* errorLine() const { return m_error; }
    QWidget* questionBox() const { return m_question; }
    QLabel* questionText() const { return m_questionText; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QList<ShareSheetRequestRow*> requestRows() const { return m_requestRows; }
    // The rows in view: the list makes widgets only for those.
    QList<SharedMemberRow*> memberRows() const;
    QAbstractScrollArea* memberList() const;
    QPushButton* trashButton() const { return m_trash; }
    SharedVerifyView* verifyView() const { return m_verify; }
    bool showsMembersPage() const;

    // Brings the view in line with the controller now (a redraw does it after every change).
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeMembersPage();
    void refreshRequests();
    void refreshMembers();
    bool menuOpen() const;
    void showPage(QWidget* page);

    std::shared_ptr<NativeShareSheetController> m_controller;
    std::function<void()> m_closeAction;
    QVBoxLayout* m_pages = nullptr;
    QWidget* m_current = nullptr;
    QWidget* m_members = nullptr;
    QWidget* m_empty = nullptr;
    SharedVerifyView* m_verify = nullptr;
    const void* m_verifyFor = nullptr;

    QToolButton* m_close = nullptr;
    ShareSheetInviteArea* m_invite = nullptr;
    bool m_inviteShown = false;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_question = nullptr;
    QLabel* m_questionText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    QWidget* m_requestsDivider = nullptr;
    QWidget* m_requests = nullptr;
    QVBoxLayout* m_requestsLayout = nullptr;
    QList<ShareSheetRequestRow*> m_requestRows;
    SharedMemberList* m_list = nullptr;
    QWidget* m_trashDivider = nullptr;
    QWidget* m_trashFooter = nullptr;
    QPushButton* m_trash = nullptr;
    bool m_refreshAfterMenu = false;
};
