#pragma once

// The side panel that shows the panes lives below the window area, with the enumeration of its panes.
#include "navigator/InspectorPane.h"
