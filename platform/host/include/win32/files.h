// Host declarations: files operations.
#pragma once

#include "base.h"
