// Operations whose simulation has not landed yet answer "not implemented", as an
// unimplemented export does. A real definition elsewhere replaces each of these.
#include "platform/win.h"

#define VSIM_PENDING __attribute__((weak))

