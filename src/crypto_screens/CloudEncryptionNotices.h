#pragma once

#include "service/encryption/NativeEncryptionController.h"

#include <QWidget>

#include <functional>

class CloudEncryptionBanner;
class OlderScriptsCard;

// The top of the library's cloud column: the locked-library banner (inset 28 points at the sides and 14
// above and below, a divider under it) over the older-scripts card (28 and 12, a divider under it), each
// only while it shows. The column passes the counts of its listed scripts and folders still in plain.
class CloudEncryptionNotices : public QWidget {
    Q_OBJECT

public:
    CloudEncryptionNotices(NativeEncryptionController& controller, std::function<void()> checkForUpdates,
                           QWidget* parent = nullptr);

    void setReadable(int documents, int folders);

    CloudEncryptionBanner* banner() const { return m_banner; }
    OlderScriptsCard* card() const { return m_card; }

private:
    void refresh();

    NativeEncryptionController& m_controller;
    CloudEncryptionBanner* m_banner;
    OlderScriptsCard* m_card;
    QWidget* m_bannerArea;
    QWidget* m_cardArea;
    int m_documents = 0;
    int m_folders = 0;
};
