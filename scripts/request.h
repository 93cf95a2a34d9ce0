// What the user asked the removal to take: the printers chosen, how many rows the
// selection offered, and the printer-model variant they were listed under. The
// selection page, a command-line filter with NOPICK and a script's NOPICK each make one;
// the removal then only reads it. Made from the same selection, it is the same value,
// however often it is made.
#pragma once

#include <cstddef>
#include <vector>

#include "core/installed_printer.h"

// Whether the shortcut and program-group step runs for a selection of nChosen printers
// out of nListed rows: the rows per chosen printer, halved, is at most 1 (no choice
// counts as one row each). So a removal of most of a small family takes the shortcuts
// along, and one printer out of many leaves them to the printers that stay.
bool ShortcutsGoFor(int nListed, int nChosen);

class RemovalRequest {
public:
    RemovalRequest() = default;
    // chosen: positions in the installed-printer list (sorted and made unique here).
    RemovalRequest(std::vector<size_t> chosen, int nListed, int nModelVariant);

    // The printers chosen, as positions in the installed-printer list, ascending.
    const std::vector<size_t>& Chosen() const { return m_chosen; }
    bool Chooses(size_t position) const;
    int ChosenCount() const { return static_cast<int>(m_chosen.size()); }
    // Rows the selection listed (0 when no selection was shown).
    int Listed() const { return m_nListed; }
    // 0 none, 1 "/RL", 2 "/A3", 3 "/A4".
    int ModelVariant() const { return m_nModelVariant; }
    // Decided once, from the counts above.
    bool RemovesShortcuts() const { return m_bShortcuts; }

    // The same request with one printer no longer chosen: a printer that could not be
    // deleted stays, and what it uses is kept for it.
    RemovalRequest Without(size_t position) const;

    bool operator==(const RemovalRequest& other) const;
    bool operator!=(const RemovalRequest& other) const { return !(*this == other); }

private:
    std::vector<size_t> m_chosen;
    int m_nListed = 0;
    int m_nModelVariant = 0;
    bool m_bShortcuts = true;
};
