#pragma once

#include <QString>

#include <memory>

class E2EEAccountKey;

// What the cloud library opens sealed rows with: the account key and the user it belongs to.
struct CloudLibraryDecryptionKey {
    std::shared_ptr<const E2EEAccountKey> account;
    QString userId;
};
