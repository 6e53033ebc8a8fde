#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// A one-row banner on a cloud script's window: another device changed the same script in some of the
// same places, the writer's version is in the window and the other one in Earlier Versions. "Compare"
// and "Dismiss" report the writer's choice; the window clears the notice either way.
class NativeCloudConflictBanner : public QWidget {
    Q_OBJECT

public:
    // The banner's message; with `copyTitle`, the title the other device's version was kept under.
    static QString message(const std::optional<QString>& copyTitle);

    explicit NativeCloudConflictBanner(std::optional<QString> copyTitle, QWidget* parent = nullptr);

    // The whole message; the banner shows it cut after its second line when the row is narrow.
    QString text() const { return m_text; }
    QString shownText() const;
    // The banner's symbol, "square.on.square".
    QLabel* symbol() const { return m_symbol; }

Q_SIGNALS:
    void compareChosen();
    void dismissChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitText();

    QString m_text;
    QLabel* m_symbol = nullptr;
    QLabel* m_message = nullptr;
};
