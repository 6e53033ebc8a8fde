// The save-status item, the script-location label and the conflict banner.
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeCloudConflictBanner.h"
#include "window/NativeScriptLocationLabel.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SharedWindow : DocumentSharedWindow {
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Shared with 2 people"_s; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    NativeSharedPolicyReading reading;
};

struct CloudBinding : DocumentCloudBinding {
    std::optional<QString> statusLabel() const override { return label; }
    void submit(const QuirewellDocumentModel&, std::function<void(bool)> sealed) override { sealed(true); }
    QCoro::Task<void> drained() override { co_return; }
    std::optional<QString> label = u"Saving…"_s;
};

using Kind = DocumentSaveStatus::Kind;

} // namespace

TEST(DocumentSaveStatus, showsWhereEachKindOfScriptStands)
{
    const QString help = u"This screenplay has not been saved yet."_s;
    ScreenplayDocument local{ScreenplayDocumentServices{}};
    ScreenplayDocument cloud{ScreenplayDocumentServices{}};
    cloud.setStorage(NativeScriptStorage::Cloud);
    ScreenplayDocument shared{ScreenplayDocumentServices{}};
    shared.setSharedWindow(std::make_shared<SharedWindow>());

    EXPECT_EQ(DocumentSaveStatus::content(local, help), (DocumentSaveStatus::Content{Kind::SaveStatus, u"Not saved yet"_s, help}));
    EXPECT_EQ(DocumentSaveStatus::content(shared, help), DocumentSaveStatus::Content{});
    // A cloud script not yet bound to its sync shows the plain text, then the sync status once bound.
    EXPECT_EQ(DocumentSaveStatus::content(cloud, help).kind, Kind::SaveStatus);
    cloud.setCloudSync(std::make_shared<CloudBinding>());
    EXPECT_EQ(DocumentSaveStatus::content(cloud, help), (DocumentSaveStatus::Content{Kind::SyncStatus, u"Saving…"_s, {}}));
}

TEST(DocumentSaveStatus, followsTheDocument)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    DocumentSaveStatus status(document, u"help"_s);
    status.show();
    EXPECT_EQ(status.text(), u"Not saved yet"_s);
    EXPECT_EQ(status.toolTip(), u"help"_s);

    document.replaceElements({ScreenplayElement(1, u"action"_s, u"Rain."_s)});
    EXPECT_EQ(status.text(), u"Edited"_s);

    document.setSharedWindow(std::make_shared<SharedWindow>());
    EXPECT_FALSE(status.isVisible());
}

TEST(NativeScriptLocationLabel, namesWhereTheScriptLives)
{
    using Content = NativeScriptLocationLabel::Content;

    EXPECT_EQ(NativeScriptLocationLabel::content(NativeScriptStorage::ThisMac),
              (Content{u"This Computer"_s, u"laptopcomputer"_s, u"A file on this computer"_s}));
    EXPECT_EQ(NativeScriptLocationLabel::content(NativeScriptStorage::Cloud),
              (Content{u"Quirewell Cloud"_s, u"icloud"_s, u"Saved in Quirewell Cloud"_s}));
    NativeScriptLocationLabel label(NativeScriptStorage::Cloud);
    EXPECT_EQ(label.text(), u"Quirewell Cloud"_s);
    EXPECT_EQ(label.toolTip(), u"Saved in Quirewell Cloud"_s);
}

TEST(NativeCloudConflictBanner, namesTheOtherVersionAndReportsTheChoice)
{
    EXPECT_EQ(NativeCloudConflictBanner::message(std::nullopt),
              u"This script was also changed on another device, in some of the same places. Your version is here, "
              "and the other one is in Earlier Versions."_s);
    EXPECT_EQ(NativeCloudConflictBanner::message(u"Pilot (other device)"_s),
              u"This script was also changed on another device, in some of the same places. Your version is here. "
              "The other one is saved as “Pilot (other device)” and is in Earlier Versions."_s);

    NativeCloudConflictBanner banner(u"Pilot (other device)"_s);
    QSignalSpy compare(&banner, &NativeCloudConflictBanner::compareChosen);
    QSignalSpy dismiss(&banner, &NativeCloudConflictBanner::dismissChosen);
    QList<QPushButton*> buttons = banner.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), u"Compare"_s);
    EXPECT_EQ(buttons[1]->text(), u"Dismiss"_s);
    buttons[1]->click();
    buttons[0]->click();

    EXPECT_EQ(compare.size(), 1);
    EXPECT_EQ(dismiss.size(), 1);
    EXPECT_TRUE(banner.text().contains(u"“Pilot (other device)”"_s));
}
