// Closing the family's sibling programs, whose windows would keep their files in use.
#pragma once

// Closes the spooler helper's window and waits a second; false when it has none.
bool CloseSpoolProcessWindow();
// Asks every sibling program to close (by window class, then by broadcast message).
bool CloseSiblingPrograms();
