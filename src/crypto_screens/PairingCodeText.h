#pragma once

#include <QLabel>

// A pairing code as both devices show it: six characters as "123 456", large and fixed-pitch; a screen
// reader hears "Code" and then its characters one by one.
class PairingCodeText : public QLabel {
    Q_OBJECT

public:
    explicit PairingCodeText(const QString& code = {}, QWidget* parent = nullptr);

    void setCode(const QString& code);
    // Six characters as three, a space and three; a code of any other length as it is.
    static QString grouped(const QString& code);
    // "Code " and the code's characters, separated by single spaces.
    static QString accessibleNameOf(const QString& code);
};
