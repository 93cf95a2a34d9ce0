// Host declarations: spooler operations.
#pragma once

#include "base.h"
