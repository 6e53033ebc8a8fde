#pragma once

// The values of usage events live with the capture interface, below the areas that send events.
#include "platform/NativeAnalytics.h"
