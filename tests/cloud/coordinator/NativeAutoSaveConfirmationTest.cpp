// The questions asked before a script moves between this computer and the cloud, and the save panel's texts.
#include "cloud/coordinator/NativeAutoSaveConfirmation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The two cases differ in one thing, whether the script has a file on this computer. With one, the
// text gains the sentence about the Trash; without one, it must not mention the Trash at all.
TEST(NativeAutoSaveConfirmation, turningOnSaysWhereTheScriptGoesAndWhetherAFileGoesToTheTrash)
{
    struct Case {
        bool hasFile;
        QString informative;
    };
    const Case cases[] = {
        {true,
         u"It moves to Quirewell Cloud and saves itself as you type, encrypted so only you can read it. It opens "
         "on your other computers and on the web. The file on this computer goes to the Trash. An encrypted "
         "copy also stays on this computer."_s},
        {false,
         u"It moves to Quirewell Cloud and saves itself as you type, encrypted so only you can read it. It "
         "opens on your other computers and on the web. An encrypted copy also stays on this computer."_s},
    };
    for (const Case& c : cases) {
        // The name carries its own straight quotes. They must come through as typed inside the
        // curly quotes the title puts round it, neither escaped nor swapped.
        const NativeCloudAlert alert = NativeAutoSaveConfirmation::turningOn(u"The \"Mac\" Heist"_s, c.hasFile);

        // Comparing the whole alert pins the order of the buttons too: the action comes first and
        // Cancel second.
        EXPECT_EQ(alert,
                  (NativeCloudAlert{u"Turn on AutoSave for \u201CThe \"Mac\" Heist\u201D?"_s,
                                    c.informative,
                                    u"icloud"_s,
                                    {u"Turn On AutoSave"_s, u"Cancel"_s}}));
    }
}

TEST(NativeAutoSaveConfirmation, turningOffAsksForAPlaceNext)
{
    const NativeCloudAlert alert = NativeAutoSaveConfirmation::turningOff(u"Pilot"_s);
    // Only the suggested file name gains the extension: "Pilot on a Mac" becomes "Pilot on a
    // Mac.qwg", while the prompt keeps the bare name and the folder passes through unchanged.
    const NativeCloudSavePanel panel =
        NativeAutoSaveConfirmation::location(u"Pilot on a Mac"_s, u"/home/w/Screenplays"_s);

    EXPECT_EQ(alert,
              (NativeCloudAlert{u"Turn off AutoSave for \u201CPilot\u201D?"_s,
                                u"It becomes a file on this computer, saved when you choose Save, and is removed "
                                "from Quirewell Cloud. Your other devices won't see changes you make here. "
                                "Next, choose where to keep the file."_s,
                                u"laptopcomputer"_s,
                                {u"Choose Location\u2026"_s, u"Cancel"_s}}));
    EXPECT_EQ(
        panel,
        (NativeCloudSavePanel{u"Pilot on a Mac.qwg"_s, u"/home/w/Screenplays"_s,
                              u"Choose where to keep \u201CPilot on a Mac\u201D on this computer."_s, u"Save Here"_s}));
}
