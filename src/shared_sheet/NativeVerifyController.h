#pragma once

#include "shared_keys/NativeVerifyOffer.h"
#include "shared_keys/NativeVerifyTarget.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class NativeSafetyCodeCache;
class NativeShareSheetSession;

// The safety-code page of one member: computes the code of the writer's and the member's keys, reads the
// listed key's standing and marks it verified. Main thread; `changed` after every change of its values.
class NativeVerifyController final : public QObject, public std::enable_shared_from_this<NativeVerifyController> {
    Q_OBJECT

public:
    NativeVerifyController(NativeVerifyTarget target, std::shared_ptr<NativeShareSheetSession> session,
                           NativeSafetyCodeCache& cache);

    const NativeVerifyTarget& target() const { return m_target; }
    const std::optional<QString>& code() const { return m_code; }
    bool codeFailed() const { return m_codeFailed; }
    const std::optional<NativeVerifyOffer>& offer() const { return m_offer; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }

    // The code shows for a key that can be marked or already is verified.
    bool showsCode() const;
    QString intro() const;

    // The code and, alongside, the key's standing; ends when both have. Once `cancelled` is set (the page
    // went away), what is still awaited is dropped and nothing more changes.
    QCoro::Task<void> load(std::shared_ptr<bool> cancelled = {});
    QCoro::Task<void> markVerified();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> readStanding(std::shared_ptr<bool> cancelled = {});
    QCoro::Task<void> computeCode(std::shared_ptr<bool> cancelled);

    NativeVerifyTarget m_target;
    std::shared_ptr<NativeShareSheetSession> m_session;
    NativeSafetyCodeCache& m_cache;
    std::optional<QString> m_code;
    bool m_codeFailed = false;
    std::optional<NativeVerifyOffer> m_offer;
    bool m_busy = false;
    std::optional<QString> m_error;
};
