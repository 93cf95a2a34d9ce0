// Host declarations: windows operations.
#pragma once

#include "base.h"
