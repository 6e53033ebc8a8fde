#include "app/QuirewellSharedWindowParts.h"

#include "shared_session/NativeSharedListenAndAnalysis.h"
#include "shared_session/NativeSharedSession.h"
#include "shared/store/NativeSharedMetaUploader.h"
#include "shared_window/NativeSharedWindowHooks.h"
#include "window/DocumentWindowTools.h"
#include "window/ScreenplayWindowServices.h"

namespace {

// A window's Listen and Analysis tools over the switch of the script it shows: hidden while the script's
// owner or the service turned them off; a script that is not shared hides nothing.
class SharedTools final : public DocumentSharedTools {
public:
    SharedTools()
    {
        connect(&m_switch, &NativeSharedListenAndAnalysis::hiddenChanged, this, &DocumentSharedTools::hiddenChanged);
        connect(&m_switch, &NativeSharedListenAndAnalysis::noticeChanged, this, &DocumentSharedTools::noticeChanged);
    }

    bool hidden() const override { return m_switch.hidden(); }
    std::optional<QString> notice() const override { return m_switch.notice(); }
    void setNotice(const std::optional<QString>& notice) override { m_switch.setNotice(notice); }
    void follow(ScreenplayDocument& document) override { m_switch.follow(&document); }
    void refusedByServer() override { m_switch.refusedByServer(); }

private:
    NativeSharedListenAndAnalysis m_switch;
};

} // namespace

namespace QuirewellSharedWindowParts {

void install(ScreenplayWindowServices& services, NativeSharedWindowHooks& hooks)
{
    hooks.metaUploader = [](NativeSharedSession& session) { return session.metaUploader(); };
    services.makeSharedTools = []() -> std::unique_ptr<DocumentSharedTools> { return std::make_unique<SharedTools>(); };
}

} // namespace QuirewellSharedWindowParts
