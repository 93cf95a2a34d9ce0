// Host declarations: system operations.
#pragma once

#include "base.h"
