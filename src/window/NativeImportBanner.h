#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The notice strip above a script's editor: a symbol, the notice (at most two lines) and a "Dismiss"
// button that runs only the given action. The window shows one for an import, for a storage problem
// and for the shared Listen-and-Analysis notice, and removes it once its notice is cleared.
class NativeImportBanner : public QWidget {
    Q_OBJECT

public:
    NativeImportBanner(const QString& notice, const QString& systemImage, std::function<void()> onDismiss,
                       QWidget* parent = nullptr);

    QString notice() const { return m_notice; }
    QString systemImage() const { return m_systemImage; }
    // The text as shown: cut after the second line.
    QString shownText() const;
    QPushButton* dismissButton() const { return m_dismiss; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitText();

    QString m_notice;
    QString m_systemImage;
    std::function<void()> m_onDismiss;
    QLabel* m_text = nullptr;
    QPushButton* m_dismiss = nullptr;
};
