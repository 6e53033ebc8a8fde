#pragma once

#include "cloud/sync/NativeCloudScriptBinding.h"
#include "model/QuirewellDocumentModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

// A sync object in the place of the application's, for the tests of a cloud script's storage: it notes what
// it is handed and answers each seal as the test says, at once or when the test lets it.
struct FakeCloudBinding : NativeCloudScriptBinding {
    std::optional<QString> statusLabel() const override { return label; }
    void submit(const QuirewellDocumentModel& model, std::function<void(bool)> sealed) override
    {
        calls.append(u"submit"_s);
        submitted.append(model);
        if (onSeal)
            onSeal();
        if (answersAtOnce)
            sealed(sealSucceeds);
        else
            waiting.append(std::move(sealed));
    }
    QCoro::Task<void> drained() override
    {
        calls.append(u"drained"_s);
        co_return;
    }
    // Reports the oldest seal still waiting.
    void answer(bool sealed) { waiting.takeFirst()(sealed); }

    std::optional<QString> label;
    QStringList calls;
    QList<QuirewellDocumentModel> submitted;
    std::function<void()> onSeal;
    bool answersAtOnce = true;
    bool sealSucceeds = false;
    QList<std::function<void(bool)>> waiting;
};
