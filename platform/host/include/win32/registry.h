// Host declarations: registry operations.
#pragma once

#include "base.h"
