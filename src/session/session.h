#pragma once

// The token store's header of old, still included by tests/ui/projectrow_test.cpp and
// bench/uistall.cpp; new code includes session/tokenstore.h.
#include "session/tokenstore.h"
