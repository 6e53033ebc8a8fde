#pragma once

#include <QLabel>

// A pairing code as both devices show it: six digits as "123 456", large and fixed-pitch.
class PairingCodeText : public QLabel {
    Q_OBJECT

public:
    explicit PairingCodeText(const QString& code = {}, QWidget* parent = nullptr);

    void setCode(const QString& code);
    // Six digits as three, a space and three; any other text as it is.
    static QString grouped(const QString& code);
};
