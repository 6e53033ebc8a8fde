#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the Listen and Analysis section needs of the opt-in that the Listen area owns (this computer's
// choice, the account's, and the write to the account). The Listen area's preferences implement it.
class ListenAndAnalysisOptIn : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // This computer's choice is on and the account's is on or not yet known.
    virtual bool isEnabled() const = 0;
    // The value being written to the account, while a write runs.
    virtual std::optional<bool> savingValue() const = 0;
    virtual bool followsAccount() const = 0;
    virtual bool isOffOnThisMacOnly() const = 0;
    virtual std::optional<QString> saveError() const = 0;
    // Sets this computer's choice and, signed in, writes it to the account; returns at once.
    virtual void setEnabled(bool enabled) = 0;

Q_SIGNALS:
    // Any of the values above changed.
    void changed();
};
