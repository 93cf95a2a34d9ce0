// The duty to start the print spooler again that a removal takes on when it stops it.
// The main window owns it: however the window ends (the removal's own spooler start,
// Exit, Escape, a close from outside), a spooler the removal stopped is started again.
#pragma once

#include "core/spooler.h"

class CSpoolerRestartDuty {
public:
    CSpoolerRestartDuty() = default;
    ~CSpoolerRestartDuty() { Fulfil(); }
    CSpoolerRestartDuty(const CSpoolerRestartDuty&) = delete;
    CSpoolerRestartDuty& operator=(const CSpoolerRestartDuty&) = delete;

    // The removal stopped the spooler.
    void Take() { m_bOwed = true; }
    // The spooler runs again.
    void Release() { m_bOwed = false; }
    bool Owed() const { return m_bOwed; }
    // Starts the spooler when it is owed; true when nothing is owed any more.
    bool Fulfil() {
        if (m_bOwed && StartSpooler()) m_bOwed = false;
        return !m_bOwed;
    }

private:
    bool m_bOwed = false;
};
