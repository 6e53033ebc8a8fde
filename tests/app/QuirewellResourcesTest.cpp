/*
 * Checks the search for the resource bundle in a temporary folder: candidateDirectories() derives
 * places from the program's path, and findBundle() returns the first that holds the bundle, or
 * nothing.
 */
#include "app/QuirewellResources.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(QuirewellResources, findsTheBundleInTheFirstCandidateThatHoldsIt)
{
    QTemporaryDir root;
    // This folder exists without a bundle in it, so it must be passed over.
    QDir(root.path()).mkpath(QStringLiteral("share/quirewell"));
    QDir(root.path()).mkpath(QStringLiteral("bin/QuirewellMac_QuirewellMac.bundle"));
    const QStringList candidates =
        QuirewellResources::candidateDirectories(root.filePath(QStringLiteral("bin/quirewell")));

    const auto found = QuirewellResources::findBundle(candidates);

    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, root.filePath(QStringLiteral("bin/QuirewellMac_QuirewellMac.bundle")));

    // Now both places hold the bundle, and share/quirewell wins over bin with the same list.
    QDir(root.path()).mkpath(QStringLiteral("share/quirewell/QuirewellMac_QuirewellMac.bundle"));
    EXPECT_EQ(QuirewellResources::findBundle(candidates),
              root.filePath(QStringLiteral("share/quirewell/QuirewellMac_QuirewellMac.bundle")));
}

TEST(QuirewellResources, noBundleAnywhereGivesNothing)
{
    QTemporaryDir root;

    EXPECT_FALSE(QuirewellResources::findBundle(
        QuirewellResources::candidateDirectories(root.filePath(QStringLiteral("bin/quirewell")))));
}
