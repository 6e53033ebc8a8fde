#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class NativeVerifyController;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The safety-code page: who is verified, the code in rows of four groups, the "Verified" badge or "Mark
// as verified", and "Close". Drawn from its controller; starts its load when shown.
class SharedVerifyView final : public QWidget {
    Q_OBJECT

public:
    SharedVerifyView(std::shared_ptr<NativeVerifyController> controller, std::function<void()> close,
                     QWidget* parent = nullptr);
    ~SharedVerifyView() override;

    QLabel* title() const { return m_title; }
    QLabel* intro() const { return m_intro; }
    QWidget* badge() const { return m_badge; }
    QWidget* codeBox() const { return m_codeBox; }
    QStringList codeRows() const;
    QLabel* codeFailure() const { return m_codeFailed; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* markButton() const { return m_mark; }

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void endLoad();

    std::shared_ptr<NativeVerifyController> m_controller;
    std::function<void()> m_closeAction;
    QLabel* m_title;
    QWidget* m_badge;
    QLabel* m_intro;
    QWidget* m_codeSection;
    QWidget* m_codeBox;
    QVBoxLayout* m_rows;
    QList<QLabel*> m_rowLabels;
    QLabel* m_codeFailed;
    QWidget* m_errorBox;
    QLabel* m_error;
    QPushButton* m_close;
    QPushButton* m_mark;
    // Set when the showing whose load runs ends.
    std::shared_ptr<bool> m_loadCancelled;
};
