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

    QString text() const;

Q_SIGNALS:
    void compareChosen();
    void dismissChosen();

private:
    QLabel* m_message = nullptr;
};
