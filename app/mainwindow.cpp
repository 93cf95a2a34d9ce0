#include "app/main_dlg.h"
#include "app/startup.h"

INT_PTR RunMainWindow(HINSTANCE instance) {
    // However the window's loop ends, the main window's spooler duty starts a spooler
    // the removal stopped again when the application object ends.
    CMainDlg application;
    return application.DoModal(instance);
}
