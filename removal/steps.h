// The operations the removal sequencer calls, one entry per step operation. The
// default table binds each to its step family; a null entry is a step whose family is
// not part of this build, and the sequencer shows it as missing rather than done.
// Tests give the sequencer a table of their own to watch the order of the steps.
#pragma once

#include "removal/context.h"

struct RemovalSteps {
    // Printers chosen for removal, with their jobs and registry traces; a new default.
    void (*RemoveSelectedPrinters)(RemovalContext&) = nullptr;
    // The family's drivers of one spooler environment (null: the local default).
    void (*RemoveDrivers)(RemovalContext&, const char* environment) = nullptr;
    // Notes the files the drivers still installed use, while the spooler runs.
    void (*CollectUsedDriverFiles)(RemovalContext&) = nullptr;
    void (*RemoveMonitors)(RemovalContext&, const char* server, const char* environment) = nullptr;
    void (*RunHooks)(RemovalContext&) = nullptr;
    void (*RemovePrintProcessors)(RemovalContext&, const char* server, const char* environment) = nullptr;
    void (*RemoveServices)(RemovalContext&) = nullptr;
    void (*AddOemDirectories)(RemovalContext&) = nullptr;
    void (*RemoveShortcuts)(RemovalContext&) = nullptr;
    void (*RemoveIniEntries)(RemovalContext&) = nullptr;
    void (*RemoveLoadRunEntries)(RemovalContext&) = nullptr;
    void (*RemoveFiles)(RemovalContext&) = nullptr;
    void (*RemoveRegistryEntries)(RemovalContext&) = nullptr;
    // The end message or the restart question.
    void (*CompleteRemoval)(RemovalContext&) = nullptr;
};

// The program's table: every step bound to its family.
const RemovalSteps& DefaultRemovalSteps();
