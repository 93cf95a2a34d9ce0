// The extra-information dialog, a quality-assurance view opened from the selection
// page: one category at a time of what the removal would take away for the printers
// selected now (the removal plan, or for one printer its driver's uninstall profile
// alone), and where the scripts' directory variables point.
//
// It changes nothing: what it lists is what a removal for the request would act on
// (CUninstallDatabase::ActionsFor), computed without touching the database.
#pragma once

#include <vector>

#include "platform/win.h"
#include "scripts/profile.h"
#include "scripts/request.h"
#include "ui/basedlg.h"
#include "ui/listview.h"

class CUninstallDatabase;

// Categories of the dialog, in the order of their buttons.
enum ExtraInfoCategory {
    EXTRA_DELETE_INI = 1,
    EXTRA_DELETE_LOAD_RUN,
    EXTRA_DRIVERS,
    EXTRA_FILES,
    EXTRA_HOOKS,
    EXTRA_MONITORS,
    EXTRA_REGISTRY,
    EXTRA_PRINT_PROCESSORS,
    EXTRA_SERVICES,
    EXTRA_SHORTCUTS,
    EXTRA_UNSELF_REGISTER,
    EXTRA_DIRECTORIES,
};

class CExtraInfoDlg : public CBaseDlg {
public:
    CExtraInfoDlg(CUninstallDatabase* pDatabase, const RemovalRequest& request);

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Shows the dialog (template 116) modally and returns its result (1 when closed).
    INT_PTR DoModal(HINSTANCE hInstance, HWND hOwner);

    int Category() const { return m_nCategory; }
    bool ProfileOnly() const { return m_bProfileOnly; }
    int Columns() const { return m_nColumns; }

private:
    void OnInitDialog(HWND hDlg);
    void OnCommand(HWND hDlg, WPARAM wParam);
    void FillList();
    // The source of the rows and the window title for it.
    const CComponentProfile& ChooseSource(CComponentProfile& found, char* title, size_t size) const;
    void InsertColumns(const char* const* names);
    void InsertRow(const char* const* cells, int nCells);
    void InsertEntries(const CComponentProfile& source);
    void InsertDirectories();

    CUninstallDatabase* m_pDatabase;
    RemovalRequest m_request;
    int m_nSelected;
    // What the removal would act on, computed once when the dialog opens.
    CComponentProfile m_actions;
    CListView m_list;
    int m_nColumns;
    bool m_bProfileOnly;
    int m_nCategory;
};
