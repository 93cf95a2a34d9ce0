// Host declarations: services operations.
#pragma once

#include "base.h"
