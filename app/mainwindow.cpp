#include "app/startup.h"

// The main wizard window is not part of the program yet: report that it cannot be
// created, as the modal dialog call does.
INT_PTR RunMainWindow(HINSTANCE) { return -1; }
