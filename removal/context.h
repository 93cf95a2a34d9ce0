// What every removal step works on: the removal page's window and what the page owns
// (database with its plan, version record, text lookup, directory lists), the request
// the run carries out, the record of what the steps did, and the values the steps of
// one run hand on to each other. The page builds one when the removal starts and gives
// it to each step family, so every family runs, and is tested, without a dialog.
#pragma once

#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "removal/outcome.h"
#include "scripts/database.h"
#include "scripts/request.h"
#include "ui/stringloader.h"

class RemovalContext {
public:
    // Everything named here belongs to the page (or a test) and outlives the context.
    // hwndPage owns the steps' message boxes and is the window a hook function gets.
    RemovalContext(HWND hwndPage, CUninstallDatabase& database, const COSVersion& os, CStringLoader& text,
                   const CTextList& systemDirs, const CTextList& driverDirs,
                   RemovalRequest request = RemovalRequest())
        : m_hwndPage(hwndPage),
          m_database(database),
          m_os(os),
          m_text(text),
          m_systemDirs(systemDirs),
          m_driverDirs(driverDirs),
          m_request(std::move(request)) {}
    RemovalContext(const RemovalContext&) = delete;
    RemovalContext& operator=(const RemovalContext&) = delete;

    HWND Page() const { return m_hwndPage; }
    CUninstallDatabase& Database() const { return m_database; }
    CComponentProfile& Plan() const { return m_database.plan; }
    const COSVersion& Os() const { return m_os; }
    CStringLoader& Text() const { return m_text; }
    // Full paths of the directories searched directly, and two levels deep, for the
    // files to delete.
    const CTextList& SystemDirs() const { return m_systemDirs; }
    const CTextList& DriverDirs() const { return m_driverDirs; }

    // What the user chose; a chosen printer that could not be deleted leaves it.
    const RemovalRequest& Request() const { return m_request; }
    void KeepPrinter(size_t position) { m_request = m_request.Without(position); }
    // The plan computed anew for the request (the plan build, and again when a chosen
    // printer stays).
    void BuildPlan() { m_database.BuildPlan(m_request); }
    // No printer of the family stays (the steps for family-wide parts may run).
    bool NoStayingPrinters() const { return m_database.nKeptPrinters == 0; }

    // What the steps did, item by item.
    CRemovalOutcome& Outcome() { return m_outcome; }
    const CRemovalOutcome& Outcome() const { return m_outcome; }

    // Files that the drivers still installed after the driver step use (driver, data,
    // configuration and dependent files of every environment), read while the spooler
    // still runs: the file step never deletes them from the driver directories. The
    // monitor and print-processor steps add the libraries of those the spooler kept.
    CTextList& UsedDriverFiles() { return m_usedDriverFiles; }
    const CTextList& UsedDriverFiles() const { return m_usedDriverFiles; }
    // The names of those drivers: an OEM INF that names one of them stays.
    CTextList& InstalledDrivers() { return m_installedDrivers; }
    const CTextList& InstalledDrivers() const { return m_installedDrivers; }
    // The spooler did not tell which files its drivers use (error: its answer): nothing
    // in the driver directories may then be taken for unused.
    void DriverFilesUnknown(DWORD error) { m_dwDriverFilesError = error ? error : ERROR_CAN_NOT_COMPLETE; }
    bool DriverFilesKnown() const { return m_dwDriverFilesError == ERROR_SUCCESS; }
    DWORD DriverFilesError() const { return m_dwDriverFilesError; }

private:
    HWND m_hwndPage;
    CUninstallDatabase& m_database;
    const COSVersion& m_os;
    CStringLoader& m_text;
    const CTextList& m_systemDirs;
    const CTextList& m_driverDirs;
    RemovalRequest m_request;
    CRemovalOutcome m_outcome;
    CTextList m_usedDriverFiles;
    CTextList m_installedDrivers;
    DWORD m_dwDriverFilesError = ERROR_SUCCESS;
};
