/*
 * Runs whole texts through withPlatformWords and compares the results, covering each replaced
 * phrase, the words that must be left alone and the edges at which a word ends.
 */
#include "platform/PlatformWords.h"

#include <gtest/gtest.h>

namespace {
struct WordCase {
    const char* text;
    const char* expected;
};
} // namespace

TEST(PlatformWords, MapsTheOtherDesktopsWordsToThisOnes)
{
    // A longer phrase wins over a word inside it: "This Mac" becomes "This Computer" with its
    // capital, where "Mac" alone gives "computer". "macOS" and "Keychain" change only when they
    // stand together. "ÉMac" shows that a letter outside ASCII also joins a word, while an
    // apostrophe, hyphen or bracket ends it.
    const WordCase cases[] = {
        // each mapping of the table
        {"Scripts on this Mac", "Scripts on this computer"},
        {"This Mac", "This Computer"},
        {"Copy it to your Mac.", "Copy it to your computer."},
        {"Saved in the macOS Keychain.", "Saved in the system keyring."},
        {"Show in Finder", "Show in file manager"},
        {"Keep in Dock", "Keep in taskbar"},
        // whole words only, and case as written
        {"MacBook", "MacBook"},
        {"Machine learning", "Machine learning"},
        {"iMac", "iMac"},
        {"Docked", "Docked"},
        {"Finders", "Finders"},
        {"MAC address", "MAC address"},
        {"macOS", "macOS"},
        {"Keychain", "Keychain"},
        {"ÉMac", "ÉMac"},
        // word edges that are not letters
        {"the Mac's disk", "the computer's disk"},
        {"Mac", "computer"},
        {"(Finder)", "(file manager)"},
        {"Mac-only", "computer-only"},
        {"your other Macs and the web", "your other computers and the web"},
        // longest phrase first, several in one text, replaced text left alone
        {"This Mac and this Mac, not a Mac", "This Computer and this computer, not a computer"},
        {"Open Finder from the Dock on this Mac", "Open file manager from the taskbar on this computer"},
        {"", ""},
        {"Nothing to change here.", "Nothing to change here."},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(withPlatformWords(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
