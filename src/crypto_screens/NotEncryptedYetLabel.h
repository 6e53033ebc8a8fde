#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QWidget>

class QLabel;

// "Not encrypted yet" with an open lock, at the end of a cloud script row's detail line, for a script
// saved before encryption and still stored in plain. It takes the line's caption style and colour.
class NotEncryptedYetLabel : public QWidget {
    Q_OBJECT

public:
    explicit NotEncryptedYetLabel(QWidget* parent = nullptr);

    // Whether a row shows the label: its script is stored in plain (no encVersion, wrappedDek or metaCt)
    // while the account is still migrating.
    static bool marks(const NativeEncryptionController& controller, bool hasEncVersion, bool hasWrappedDek,
                      bool hasMetaCt);

    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_text;
};
