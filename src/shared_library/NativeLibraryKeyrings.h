#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeSharedLibraryRow.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>

class NativeMemberKeyring;

// Builds each script's member key ring once, from the script's fetched row, and hands it out again.
// Calls may overlap; a ring another call built while one fetched wins.
class NativeLibraryKeyrings {
public:
    using Make = std::function<std::shared_ptr<NativeMemberKeyring>(const NativeSharedLibraryRow& row)>;
    using Fetch = std::function<QCoro::Task<std::expected<NativeSharedLibraryRow, NativeAnyError>>(QString documentId)>;

    NativeLibraryKeyrings(Make make, Fetch fetch)
        : m_make(std::move(make))
        , m_fetch(std::move(fetch))
    {}

    // A ring as a task yields it (a struct: this compiler cannot await a bare pointer inside std::expected).
    struct Found {
        std::shared_ptr<NativeMemberKeyring> keyring;
    };

    // The script's ring; none when the fetched row names another script. The fetch's error passes through.
    QCoro::Task<std::expected<Found, NativeAnyError>> keyring(QString documentId);
    int built() const;

private:
    const Make m_make;
    const Fetch m_fetch;
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<NativeMemberKeyring>> m_built;
};
