#pragma once

#include "shared_library/NativeLibraryTypes.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class NativeCollaborationAPI;
class NativeKeyDirectory;
class NativeLibraryMemberList;

// The member lists of one account's shared scripts, by document id. Looking up a list and making it is one
// locked step, so two tasks asking for one script get the same list.
class NativeLibraryMemberLists {
public:
    // The script's list; made with these parts when there is none (a later caller's parts are not used).
    std::shared_ptr<NativeLibraryMemberList> list(const QString& documentId, const QString& userId,
                                                  std::shared_ptr<const NativeCollaborationAPI> api,
                                                  NativeLibraryToken token,
                                                  std::shared_ptr<NativeKeyDirectory> directory);
    int size() const;

private:
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<NativeLibraryMemberList>> m_lists;
};
