// Crash reports reduced to the allow-lists before they leave the computer.
#include "reporting/crash/NativeCrashScrubbing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace S = NativeCrashScrubbing;

namespace {

NativeCrashException exceptionOf(std::optional<QString> type, std::optional<QString> value)
{
    NativeCrashException exception;
    exception.value = std::move(value);
    if (type)
        exception.mechanism = NativeCrashMechanism{*type, true, u"free text"_s, {{u"k"_s, 1}}, u"https://help"_s, {}};
    return exception;
}

} // namespace

TEST(CrashScrubbingTest, TagsKeepOnlyTheFirstFiveValidSupportCodesAndAnAppHangsAllowedTags)
{
    NativeCrashEvent event;
    event.tags = QMap<QString, QString>{{u"support_codes"_s, u"forged"_s}, {u"user"_s, u"alice"_s}};
    const QList<QString> codes{u"AB3DE-F4GH7"_s, u"ab3de-f4gh7"_s, u"00000-00001"_s, u"00000-00002"_s,
                               u"IIIII-00000"_s, u"00000-00003"_s, u"00000-00004"_s};

    const NativeCrashEvent scrubbed = S::scrub(event, codes, {{u"app_state"_s, u"active"_s}});

    EXPECT_EQ(scrubbed.tags,
              (QMap<QString, QString>{
                  {u"support_codes"_s, u"AB3DE-F4GH7 00000-00001 00000-00002 00000-00003 00000-00004"_s}}))
        << "hang tags are ignored for an event that is not an app hang";
    EXPECT_EQ(S::scrub(event, {u"bad"_s}, {}).tags, std::nullopt);

    NativeCrashEvent hang;
    hang.exceptions = {exceptionOf(u"AppHang"_s, u"App hanging for at least 2000 ms."_s)};
    const NativeCrashEvent hung = S::scrub(hang, {},
                                           {{u"app_state"_s, u"background"_s},
                                            {u"since_wake"_s, u"under_1m"_s},
                                            {u"hang_operation"_s, u"document_save"_s},
                                            {u"made_up"_s, u"none"_s}});
    EXPECT_EQ(hung.tags,
              (QMap<QString, QString>{{u"since_wake"_s, u"under_1m"_s}, {u"hang_operation"_s, u"document_save"_s}}));
}

TEST(CrashScrubbingTest, ContextsKeepTheirAllowedPlainFieldsWithHomeFoldersShortened)
{
    NativeCrashEvent event;
    event.user = QVariantMap{{u"email"_s, u"a@b.c"_s}};
    event.message = u"script text"_s;
    event.contexts = QMap<QString, QVariantMap>{
        {u"device"_s,
         {{u"model"_s, u"x86"_s},
          {u"name"_s, u"alice-laptop"_s},
          {u"memory_size"_s, 16},
          {u"arch"_s, QVariantMap{{u"a"_s, 1}}}}},
        {u"culture"_s, {{u"locale"_s, u"en"_s}}},
        {u"runtime"_s, {{u"secret"_s, u"x"_s}}},
        {u"app"_s, {{u"app_identifier"_s, u"/Users/someone/Library/x"_s}, {u"app_build"_s, u"/Users/someone"_s}}},
    };

    const NativeCrashEvent scrubbed = S::scrub(event, {}, {});

    EXPECT_EQ(scrubbed.user, std::nullopt);
    EXPECT_EQ(scrubbed.message, std::nullopt);
    EXPECT_EQ(scrubbed.contexts,
              (QMap<QString, QVariantMap>{
                  {u"device"_s, {{u"model"_s, u"x86"_s}, {u"memory_size"_s, 16}}},
                  {u"app"_s, {{u"app_identifier"_s, u"~/Library/x"_s}, {u"app_build"_s, u"/Users/someone"_s}}}}));
}

TEST(CrashScrubbingTest, HomeFoldersAreShortenedOnEitherSystem)
{
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {u"/home/alice/x"_s, u"~/x"_s},
        {u"/root/core"_s, u"~/core"_s},
        {u"/Users/someone/Library/x"_s, u"~/Library/x"_s},
        {u"/home/alice"_s, u"/home/alice"_s},
        {u"at /home/a/1 and /home/b/2"_s, u"at ~/1 and ~/2"_s},
        {u"/opt/tools"_s, u"/opt/tools"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::shortenedHomeFolders(c.text), c.expected) << c.text.toStdString();
}

TEST(CrashScrubbingTest, ExceptionValuesSurviveOnlyInTheShapeOfTheirMechanism)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {u"AppHang"_s, u"App hanging for at least 2000 ms."_s, u"App hanging for at least 2000 ms."_s},
        {u"AppHang"_s, u"App hanging between 2.1 and 3.5 seconds."_s, u"App hanging between 2.1 and 3.5 seconds."_s},
        {u"AppHang"_s, u"App hanging in Scene 4 of My Script."_s, u"[scrubbed]"_s},
        {u"AppHang"_s, u"App hanging for at least 2000 ms. "_s, u"[scrubbed]"_s},
        {u"signal"_s, u"SIGSEGV at 0x0"_s, u"[scrubbed]"_s},
        {std::nullopt, u"anything"_s, u"[scrubbed]"_s},
        {u"AppHang"_s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        NativeCrashEvent event;
        event.exceptions = {exceptionOf(c.type, c.value)};
        const NativeCrashEvent scrubbed = S::scrub(event, {}, {});
        EXPECT_EQ(scrubbed.exceptions[0].value, c.expected) << c.value.value_or(u"none"_s).toStdString();
        if (scrubbed.exceptions[0].mechanism) {
            EXPECT_EQ(scrubbed.exceptions[0].mechanism->description, std::nullopt);
            EXPECT_TRUE(scrubbed.exceptions[0].mechanism->data.isEmpty());
            EXPECT_EQ(scrubbed.exceptions[0].mechanism->helpLink, std::nullopt);
            EXPECT_EQ(scrubbed.exceptions[0].mechanism->type, *c.type);
        }
    }
}

TEST(CrashScrubbingTest, ThreadNamesSurviveOnlyInAKnownShape)
{
    struct Case {
        QString name;
        bool kept;
    };
    const Case cases[] = {
        {u"main"_s, true},
        {u"com.apple.main-thread"_s, true},
        {u"com.quirewellapp.main-thread-watchdog"_s, true},
        {u"app.qwcrash.handler"_s, true},
        {u"Worker 3"_s, false},
        {u"Main"_s, false},
        {u"com.apple."_s, false},
        {u"com.quirewellapp."_s + QString(81, u'a'), false},
        {u"com.quirewellapp."_s + QString(80, u'a'), true},
    };
    for (const Case& c : cases) {
        NativeCrashEvent event;
        event.threads = {NativeCrashThread{1, c.name, false, std::nullopt}};
        EXPECT_EQ(S::scrub(event, {}, {}).threads[0].name.has_value(), c.kept) << c.name.toStdString();
    }
}

TEST(CrashScrubbingTest, PathsAreStrippedToTheBundleOrTheFileName)
{
    struct Case {
        QString path, expected;
    };
    const Case cases[] = {
        {u"/Applications/Quirewell.app/Contents/MacOS/Quirewell"_s, u"Quirewell.app/Contents/MacOS/Quirewell"_s},
        {u"/Users/someone/Build/Editor.swift"_s, u"Editor.swift"_s},
        {u"/usr/lib/libobjc.A.dylib"_s, u"/usr/lib/libobjc.A.dylib"_s},
        {u"/System/Library/Frameworks/AppKit.framework/AppKit"_s,
         u"/System/Library/Frameworks/AppKit.framework/AppKit"_s},
        {u"/lib/x86_64-linux-gnu/libc.so.6"_s, u"/lib/x86_64-linux-gnu/libc.so.6"_s},
        {u"/lib64/ld-linux-x86-64.so.2"_s, u"/lib64/ld-linux-x86-64.so.2"_s},
        {u"/home/alice/quirewell/build/quirewell"_s, u"quirewell"_s},
        {u"/"_s, u""_s},
        {u""_s, u""_s},
        {u"Editor.swift"_s, u"Editor.swift"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::strippedPath(c.path), c.expected) << c.path.toStdString();
}

TEST(CrashScrubbingTest, FramesLoseSourceContextAndKeepOnlyKnownFileShapes)
{
    struct Case {
        std::optional<QString> filename;
        std::optional<QString> package;
        std::optional<QString> expectedFile;
        std::optional<QString> expectedPackage;
    };
    const Case cases[] = {
        {u"/Users/someone/src/notes.txt"_s, std::nullopt, std::nullopt, std::nullopt},
        {u"Main.SWIFT"_s, std::nullopt, u"Main.SWIFT"_s, std::nullopt},
        {u"/home/alice/src/editor/TextView.cpp"_s, std::nullopt, u"TextView.cpp"_s, std::nullopt},
        {std::nullopt, u"/opt/tools/lib/report.py"_s, std::nullopt, u"[scrubbed]"_s},
        {std::nullopt, u"/opt/homebrew/lib/libz.1.dylib"_s, std::nullopt, u"libz.1.dylib"_s},
        {std::nullopt, u"/Users/someone/bin/tool"_s, std::nullopt, u"tool"_s},
        {std::nullopt, u"/home/alice/lib/libQt6Core.so.6"_s, std::nullopt, u"[scrubbed]"_s},
        {std::nullopt, u"/home/alice/lib/libqw.so"_s, std::nullopt, u"libqw.so"_s},
    };
    for (const Case& c : cases) {
        NativeCrashFrame frame;
        frame.filename = c.filename;
        frame.package = c.package;
        frame.module = u"/home/alice/x/mod"_s;
        frame.vars = {{u"script"_s, u"INT. HOUSE"_s}};
        frame.contextLine = u"line"_s;
        frame.preContext = {u"a"_s};
        NativeCrashEvent event;
        event.stacktrace = NativeCrashStackTrace{{frame}};
        const NativeCrashFrame scrubbed = S::scrub(event, {}, {}).stacktrace->frames[0];
        EXPECT_EQ(scrubbed.filename, c.expectedFile);
        EXPECT_EQ(scrubbed.package, c.expectedPackage) << c.package.value_or(u""_s).toStdString();
        EXPECT_EQ(scrubbed.module, u"~/x/mod"_s);
        EXPECT_TRUE(scrubbed.vars.isEmpty());
        EXPECT_EQ(scrubbed.contextLine, std::nullopt);
        EXPECT_TRUE(scrubbed.preContext.isEmpty());
    }
}

TEST(CrashScrubbingTest, BreadcrumbsKeepOnlyAllowedCategoriesAndData)
{
    NativeCrashBreadcrumb click{u"ui.click"_s};
    EXPECT_EQ(S::scrubBreadcrumb(click), std::nullopt);

    NativeCrashBreadcrumb device{u"device.event"_s};
    device.message = u"free"_s;
    device.origin = u"x"_s;
    device.data = QVariantMap{{u"k"_s, 1}};
    const auto scrubbedDevice = S::scrubBreadcrumb(device);
    ASSERT_TRUE(scrubbedDevice);
    EXPECT_EQ(scrubbedDevice->message, std::nullopt);
    EXPECT_EQ(scrubbedDevice->origin, std::nullopt);
    EXPECT_EQ(scrubbedDevice->data, std::nullopt);

    struct Case {
        QVariant ms;
        bool kept;
    };
    const Case cases[] = {{86'399'999, true}, {86'400'000, false}, {-1, false},
                          {true, false},      {u"5"_s, false},     {2.5, true}};
    for (const Case& c : cases) {
        NativeCrashBreadcrumb stall{u"app.stall"_s};
        stall.data = QVariantMap{{u"phase"_s, u"began"_s},
                                 {u"operation"_s, u"editing"_s},
                                 {u"running"_s, true},
                                 {u"ms"_s, c.ms},
                                 {u"title"_s, u"My Script"_s}};
        const auto scrubbed = S::scrubBreadcrumb(stall);
        ASSERT_TRUE(scrubbed);
        EXPECT_EQ(scrubbed->data->contains(u"ms"_s), c.kept) << c.ms.toString().toStdString();
        EXPECT_EQ(scrubbed->data->size(), c.kept ? 4 : 3);
    }
}

TEST(CrashScrubbingTest, AStallKeepsItsPhaseOnlyWhenItBeganOrEndedExactly)
{
    struct Case {
        QVariant phase;
        bool kept;
    };
    const Case cases[] = {{u"began"_s, true},   {u"ended"_s, true}, {u"Began"_s, false},  {u"ENDED"_s, false},
                          {u"ended "_s, false}, {u""_s, false},     {u"paused"_s, false}, {1, false}};
    for (const Case& c : cases) {
        NativeCrashBreadcrumb stall{u"app.stall"_s};
        stall.data = QVariantMap{{u"phase"_s, c.phase}, {u"running"_s, true}};
        const auto scrubbed = S::scrubBreadcrumb(stall);
        ASSERT_TRUE(scrubbed);
        const QVariantMap expected =
            c.kept ? QVariantMap{{u"phase"_s, c.phase}, {u"running"_s, true}} : QVariantMap{{u"running"_s, true}};
        EXPECT_EQ(scrubbed->data, expected) << c.phase.toString().toStdString();
    }
}

TEST(CrashScrubbingTest, DebugImagesAndEventBreadcrumbsAreScrubbedToo)
{
    NativeCrashEvent event;
    event.debugImages = {NativeCrashDebugImage{u"elf"_s, u"/home/alice/build/quirewell"_s, 0x1000, 0x10},
                         NativeCrashDebugImage{u"elf"_s, u"/home/alice/notes.txt"_s, 0, 0}};
    event.breadcrumbs = QList<NativeCrashBreadcrumb>{{u"ui.click"_s}, {u"started"_s}};

    const NativeCrashEvent scrubbed = S::scrub(event, {}, {});

    EXPECT_EQ(scrubbed.debugImages[0].codeFile, u"quirewell"_s);
    EXPECT_EQ(scrubbed.debugImages[1].codeFile, u"[scrubbed]"_s);
    ASSERT_TRUE(scrubbed.breadcrumbs);
    ASSERT_EQ(scrubbed.breadcrumbs->size(), 1);
    EXPECT_EQ(scrubbed.breadcrumbs->at(0).category, u"started"_s);
}
