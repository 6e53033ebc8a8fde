#pragma once

#include "listen/NativeListenAPI.h"

#include "model/ScreenplayElement.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

class JavaScriptHost;
class JavaScriptValue;
class SerialExecutor;

// The bridge to the planner script ("ListenPlanner.js", a resource): one script context on a thread of its
// own, where every plan runs one after another (NativeListenPlannerSource makes the one that models share). The model hands it the
// elements, the voices, the cast and options and an optional start element, and gets back the speakers,
// the cast, the options and the plan.
class NativeListenPlanner {
public:
    static constexpr auto defaultResource = ":/listen/ListenPlanner.js";

    struct PlannerError {
        enum class Kind {
            failed,
            missing,
            undecodable
        };
        Kind kind = Kind::failed;
        QString message;

        // "The script could not be planned: …", or the missing reader's text.
        QString description() const;
        friend bool operator==(const PlannerError&, const PlannerError&) = default;
    };

    struct Planned {
        QList<NativeListenAPI::Speaker> speakers;
        NativeListenAPI::Cast cast;
        NativeListenAPI::Options options;
        NativeListenAPI::Plan plan;

        static std::optional<Planned> decoded(QByteArrayView bytes);
        friend bool operator==(const Planned&, const Planned&) = default;
    };

    template<typename T> using Result = std::expected<T, PlannerError>;

    // A planner from the script at `resource` (a file or resource path); missing when it can't be read.
    // Blocks while the script context is made: never on the main thread.
    static Result<std::shared_ptr<NativeListenPlanner>> load(const QString& resource);
    // A planner from script text.
    static Result<std::shared_ptr<NativeListenPlanner>> create(const QString& source);

    ~NativeListenPlanner();

    QStringList deliveryTagNames() const { return m_deliveryTagNames; }

    // Plans on the planner's thread, after the plans asked for before.
    QCoro::Task<Result<Planned>> prepare(QList<ScreenplayElement> elements, QList<NativeListenAPI::Voice> voices,
                                         std::optional<NativeListenAPI::Cast> cast, NativeListenAPI::Options options,
                                         std::optional<qint64> startElementID);
    // The same, blocking the caller; for tools and benchmarks off the main thread.
    Result<Planned> prepareNow(const QList<ScreenplayElement>& elements, const QList<NativeListenAPI::Voice>& voices,
                               const std::optional<NativeListenAPI::Cast>& cast,
                               const NativeListenAPI::Options& options, std::optional<qint64> startElementID);

private:
    struct Context;

    NativeListenPlanner();
    Result<Planned> prepareLocked(const QList<ScreenplayElement>& elements, const QList<NativeListenAPI::Voice>& voices,
                                  const std::optional<NativeListenAPI::Cast>& cast,
                                  const NativeListenAPI::Options& options, std::optional<qint64> startElementID);

    // The thread that owns the context; its queue makes every use of the context exclusive.
    std::unique_ptr<SerialExecutor> m_thread;
    std::unique_ptr<Context> m_context;
    QStringList m_deliveryTagNames;
};
