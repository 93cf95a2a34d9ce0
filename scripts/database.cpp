#include "scripts/database.h"

#include <algorithm>
#include <cstring>
#include <string>

CUninstallDatabase::CUninstallDatabase()
    : bWin9x(FALSE),
      bRestartNeeded(FALSE),
      bUninstallScanner(FALSE),
      bUninstallFax(FALSE),
      bOfferSelection(TRUE),
      bRemoveOemInf(FALSE),
      nRemovedPrinters(0),
      nKeptPrinters(0),
      // Nothing is planned yet, so the Guise program stays.
      bKeepGuise(TRUE),
      nOemInfMatchLine(0) {
    // osVersion is the last member, so it is read only once everything is built.
    bWin9x = osVersion.IsWin9x();
    ClearText(szScannerProductCode);
    ClearText(szFaxProductCode);
    ClearText(szOemInfMatchText);
}

void CUninstallDatabase::NormalizeProfiles() {
    std::stable_sort(profiles.begin(), profiles.end(), [](const CComponentProfile& a, const CComponentProfile& b) {
        return LessNoCase(a.szName, b.szName);
    });
    auto last = std::unique(profiles.begin(), profiles.end(), [](const CComponentProfile& a, const CComponentProfile& b) {
        return EqualsNoCase(a.szName, b.szName);
    });
    profiles.erase(last, profiles.end());
}

void CUninstallDatabase::Normalize() {
    NormalizeProfiles();
    for (int i = 0; i < LIST_COUNT; ++i) {
        keep.List(i).Sort();
        keep.List(i).Unique();
        plan.List(i).Sort();
        plan.List(i).Unique();
    }
}

bool CUninstallDatabase::FindProfile(const char* name, CComponentProfile& target) const {
    target.Clear();
    if (name == nullptr) return false;
    for (const CComponentProfile& profile : profiles) {
        if (EqualsNoCase(profile.szName, name)) {
            target = profile;
            return true;
        }
    }
    return false;
}

bool CUninstallDatabase::FindManufacturerProfile(const char* driverName, CComponentProfile& target) const {
    target.Clear();
    if (driverName == nullptr) return false;
    std::string word = FirstWord(driverName);
    const CComponentProfile* match = nullptr;
    for (const CComponentProfile& profile : profiles) {
        if (profile.bManufacturer && EqualsNoCase(FirstWord(profile.szName).c_str(), word.c_str())) match = &profile;
    }
    if (match == nullptr) return false;
    target = *match;
    return true;
}

int CUninstallDatabase::CountCandidatePrinters() const {
    int n = 0;
    for (const InstalledPrinter& p : printers)
        if (!p.bForeign && !p.bRemoved && p.bOffered) ++n;
    return n;
}
