#pragma once

#include <QWidget>

class EncryptionSymbol;

// The 28-point tile at the leading edge of the library's encryption cards: the quaternary fill at 60
// percent, corners of radius 7, a semibold symbol in the secondary colour inside.
class EncryptionIconTile : public QWidget {
    Q_OBJECT

public:
    EncryptionIconTile(const QString& systemImage, int points, QWidget* parent = nullptr);

    QString systemImage() const;
    void setSymbol(const QString& systemImage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EncryptionSymbol* m_symbol;
};
