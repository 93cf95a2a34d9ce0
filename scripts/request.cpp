#include "scripts/request.h"

#include <algorithm>

bool ShortcutsGoFor(int nListed, int nChosen) {
    int perChosen = nChosen > 0 ? nListed / nChosen : nListed;
    return perChosen / 2 <= 1;
}

RemovalRequest::RemovalRequest(std::vector<size_t> chosen, int nListed, int nModelVariant)
    : m_chosen(std::move(chosen)), m_nListed(nListed), m_nModelVariant(nModelVariant) {
    std::sort(m_chosen.begin(), m_chosen.end());
    m_chosen.erase(std::unique(m_chosen.begin(), m_chosen.end()), m_chosen.end());
    m_bShortcuts = ShortcutsGoFor(m_nListed, ChosenCount());
}

bool RemovalRequest::Chooses(size_t position) const {
    return std::binary_search(m_chosen.begin(), m_chosen.end(), position);
}

RemovalRequest RemovalRequest::Without(size_t position) const {
    RemovalRequest out = *this;
    out.m_chosen.erase(std::remove(out.m_chosen.begin(), out.m_chosen.end(), position), out.m_chosen.end());
    // The shortcut decision was the user's selection; a printer that stays does not change it.
    return out;
}

bool RemovalRequest::operator==(const RemovalRequest& other) const {
    return m_chosen == other.m_chosen && m_nListed == other.m_nListed && m_nModelVariant == other.m_nModelVariant &&
           m_bShortcuts == other.m_bShortcuts;
}
