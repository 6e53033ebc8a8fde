#pragma once

#include <QString>

namespace QwTest {

// The repository's root folder, for fixtures kept beside the tests.
QString sourceDir();

// A folder under the build tree where tests leave pictures and files for people to look at.
QString artifactDir();

} // namespace QwTest
