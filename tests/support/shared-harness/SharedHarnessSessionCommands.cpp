#include "SharedHarnessSessionCommands.h"

#include "SharedHarnessSession.h"

#include "editor/ScreenplayTextView.h"
#include "service/NativeSharedMember.h"
#include "shared/store/NativeSharedFileStore.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedWindow.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString sessionOk(const QString& text = {})
{
    return text.isEmpty() ? u"ok"_s : u"ok "_s + text;
}

QString stopWord(NativeSharedStop stop)
{
    switch (stop) {
    case NativeSharedStop::removed:
        return u"removed"_s;
    case NativeSharedStop::collaborationOff:
        return u"collaboration-off"_s;
    case NativeSharedStop::signedOut:
        return u"signed-out"_s;
    case NativeSharedStop::sessionEnded:
        return u"session-ended"_s;
    }
    return u"?"_s;
}

QString failed(const NativeAnyError& error)
{
    QString text = u"error "_s + QString::fromLatin1(error.type().name());
    if (const auto status = error.httpStatus())
        text += u" (HTTP "_s + QString::number(*status) + u')';
    return text;
}

} // namespace

QCoro::Task<std::optional<QString>> SharedHarnessSessionCommands::query(std::shared_ptr<SharedHarnessSession> harness,
                                                                        QString name, QString argument)
{
    const std::shared_ptr<NativeSharedSession> session = harness->session();
    NativeSharedWindow* window = harness->sharedWindow();
    if (name == "status?"_L1) {
        // status?: the session's status word and its stop ("none" while it runs).
        const NativeSharedSessionState& state = session->state();
        co_return sessionOk(rawValue(state.status) + u' ' + (state.stopped ? stopWord(*state.stopped) : u"none"_s));
    }
    if (name == "label?"_L1)
        co_return sessionOk(window ? window->view().label : u"none"_s);
    if (name == "detail?"_L1)
        co_return sessionOk(window ? window->view().detail.value_or(u"none"_s) : u"none"_s);
    if (name == "editable?"_L1) {
        // editable?: whether the window lets the writer edit, then whether its text view does.
        ScreenplayTextView* view = harness->textView();
        co_return sessionOk(QString::number(int(window && window->editable())) + u' '
                            + QString::number(int(view && view->isEditable())));
    }
    if (name == "keeps?"_L1)
        co_return sessionOk(window && window->keepsUnsentText() ? u"1"_s : u"0"_s);
    if (name == "bound?"_L1)
        co_return sessionOk(harness->binding() ? u"1"_s : u"0"_s);
    if (name == "members?"_L1) {
        // members?: the joined members' user ids, then "+" and the invited addresses, each sorted.
        QStringList joined;
        QStringList invited;
        for (const NativeSharedMember& member : session->state().members) {
            if (const auto* one = member.joined())
                joined.append(one->userId);
            else if (const auto* invite = member.invited())
                invited.append(invite->email);
        }
        joined.sort();
        invited.sort();
        co_return sessionOk(joined.join(u',') + u" +"_s + invited.join(u','));
    }
    if (name == "kept-keys?"_L1) {
        // kept-keys?: the generations of the script's keys this computer keeps ("none" for none).
        auto reading = harness->store()->keys(session->documentId());
        const auto kept = co_await reading;
        if (!kept)
            co_return u"error the store could not be read"_s;
        QStringList generations;
        for (const NativeSharedSealedKey& key : kept->boxes)
            generations.append(QString::number(key.generation));
        co_return sessionOk(generations.isEmpty() ? u"none"_s : generations.join(u','));
    }
    if (name == "removed?"_L1) {
        // removed?: once the engine has nothing under way (its clock's work included), whether it found the
        // writer removed from the script.
        const std::shared_ptr<NativeSharedDocumentEngine> engine = session->engine();
        auto settling = engine->settled();
        co_await settling;
        co_return sessionOk(engine->removed() ? u"1"_s : u"0"_s);
    }
    if (name == "stored?"_L1) {
        // stored?: whether this computer still keeps anything of the script.
        auto reading = harness->store()->heldDocumentIds();
        const auto held = co_await reading;
        if (!held)
            co_return u"error the store could not be read"_s;
        co_return sessionOk(held->contains(session->documentId()) ? u"1"_s : u"0"_s);
    }
    Q_UNUSED(argument);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SharedHarnessSessionCommands::act(std::shared_ptr<SharedHarnessSession> harness,
                                                                      QString name, QString argument)
{
    const std::shared_ptr<NativeSharedSession> session = harness->session();
    if (name == "invite"_L1) {
        auto inviting = session->invite(argument.split(u' ', Qt::SkipEmptyParts), NativeInviteRole::editor);
        const auto invited = co_await inviting;
        co_return invited ? sessionOk() : failed(invited.error());
    }
    if (name == "remove"_L1) {
        auto removing = session->remove(argument.trimmed());
        const auto removed = co_await removing;
        co_return removed ? sessionOk() : failed(removed.error());
    }
    if (name == "wraps-idle"_L1) {
        // wraps-idle: returns once no key-wrap run of this writer is under way.
        if (const std::shared_ptr<NativeWrapScheduler> scheduler = session->scheduler()) {
            auto idling = scheduler->idle();
            co_await idling;
        }
        co_return sessionOk();
    }
    if (name == "offline"_L1) {
        // offline 1|0: the network goes away (every connection drops) or comes back.
        harness->setOffline(argument.trimmed() == "1"_L1);
        co_return sessionOk();
    }
    co_return std::nullopt;
}
