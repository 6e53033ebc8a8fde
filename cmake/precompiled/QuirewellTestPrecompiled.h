// The test programs' precompiled header: the areas' one, GoogleTest and Qt's test library, which nearly
// every test file includes.
#pragma once

#include "QuirewellPrecompiled.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
