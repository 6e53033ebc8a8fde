/*
 * Inert implementations of the window's tool interfaces, so a window can call its tools without
 * testing whether they exist. Setters and commands do nothing and queries answer idle, off or
 * none, except that the shared tools store a notice and announce its changes. The three
 * make_unique factories give each caller an object of its own, while the switch is one object for
 * all callers.
 */
#include "window/DocumentWindowTools.h"

#include "window/AbsentWindowTools.h"

namespace {

// Nothing plays without Listen.
class AbsentPlayer final : public DocumentListenPlayer {
public:
    using DocumentListenPlayer::DocumentListenPlayer;
    Status status() const override { return Status::Idle; }
    void pause() override {}
    void stop() override {}
    void setSharedDocumentID(const std::optional<QString>&) override {}
    // The action is dropped rather than stored, so it never runs.
    void setOnSharedRefusal(std::function<void()>) override {}
    std::optional<qint64> speakingElementID() const override { return std::nullopt; }
};

class AbsentListenModel final : public DocumentListenModel {
public:
    // The player is a member of the model, so this reference is good only as long as the model
    // lives.
    DocumentListenPlayer& player() override { return m_player; }
    void raiseGeneration() override {}
    void stopPreview() override {}
    void setPreparing(bool) override {}
    bool usesStudioVoices() const override { return false; }
    void setStudioAllowed(bool, const QList<ScreenplayElement>&) override {}
    void adopt(const QString&) override {}

private:
    AbsentPlayer m_player;
};

class AbsentAnalysisModel final : public DocumentAnalysisModel {
public:
    void setDocumentID(const QString&) override {}
    void invalidate() override {}
    void setOnSharedRefusal(std::function<void()>) override {}
    void setResolveIdentity(std::function<std::optional<QString>()>) override {}
};

// Without shared tools nothing is hidden; a notice can still be shown and dismissed.
class AbsentSharedTools final : public DocumentSharedTools {
public:
    bool hidden() const override { return false; }
    std::optional<QString> notice() const override { return m_notice; }
    void setNotice(const std::optional<QString>& notice) override
    {
        // Setting the same notice again emits nothing, so a listener that writes back the value it
        // was given does not loop.
        if (notice == m_notice)
            return;
        // Stored before the signal, so listeners that call notice() read the new value.
        m_notice = notice;
        Q_EMIT noticeChanged();
    }
    void follow(ScreenplayDocument&) override {}
    void refusedByServer() override {}

private:
    std::optional<QString> m_notice;
};

class AbsentSwitch final : public ListenAndAnalysisSwitch {
public:
    // This answer alone keeps isEnabled() false: an unknown account value compares unequal to
    // false and so would not turn the switch off.
    bool isOnThisComputer() const override { return false; }
    std::optional<bool> accountEnabled() const override { return std::nullopt; }
};

} // namespace

namespace AbsentWindowTools {

std::unique_ptr<DocumentListenModel> listenModel()
{
    return std::make_unique<AbsentListenModel>();
}
std::unique_ptr<DocumentAnalysisModel> analysisModel()
{
    return std::make_unique<AbsentAnalysisModel>();
}
std::unique_ptr<DocumentSharedTools> sharedTools()
{
    return std::make_unique<AbsentSharedTools>();
}

ListenAndAnalysisSwitch& listenAndAnalysis()
{
    // Callers share this object and must not delete it.
    static AbsentSwitch* const off = new AbsentSwitch; // kept until the process ends
    return *off;
}

} // namespace AbsentWindowTools
