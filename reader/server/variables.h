// The variables a recorder reports to its web pages, answered from the
// recording being replayed.
#pragma once

#include <string>

#include "zefreader.h"

// The value of the named variable for the recording open in info, or
// "Undefined" for a name the recorder does not know.
std::string variable_value(const std::string& name, FrameInfo* info);
