#include "app/main_dlg.h"
#include "app/startup.h"
#include "core/globals.h"
#include "core/spooler.h"

INT_PTR RunMainWindow(HINSTANCE instance) {
    CMainDlg application;
    INT_PTR result = application.DoModal(instance);
    // However the window's loop ended, a spooler the removal stopped is not left down.
    if (g_bRemovalStoppedSpooler && StartSpooler()) g_bRemovalStoppedSpooler = 0;
    return result;
}
