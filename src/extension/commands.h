// The handlers of the dispatch table, grouped by what they work on.
#pragma once

#include "extension/dispatcher.h"

namespace kestavo::commands {

// Screen commands: starting, closing and embedding Google Earth.
void GeStart(Command& c);
void GeClose(Command& c);

// Display commands.
void GeSetTilt(Command& c);
void GeAddTilt(Command& c);

}  // namespace kestavo::commands
