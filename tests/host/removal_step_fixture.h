// A removal context on a fresh simulated machine, for the tests of one step family:
// the machine of a version preset, its version record, a database with an empty plan.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/version.h"
#include "platform/sim/machine.h"
#include "removal/context.h"
#include "scripts/database.h"
#include "support/sim_fixtures.h"

class RemovalStepTest : public ::testing::Test {
protected:
    void SetUp() override { UseVersion("10"); }

    // A fresh machine of that preset with a fresh context on it.
    void UseVersion(const std::string& version) {
        machine_ = &fixtures::UseMachine(version);
        os_ = std::make_unique<COSVersion>();
        database_ = std::make_unique<CUninstallDatabase>();
        UsePage(nullptr);
    }
    // A fresh context whose message boxes that window owns.
    void UsePage(HWND page) {
        context_ = std::make_unique<RemovalContext>(page, *database_, *os_, text_, systemDirs_, driverDirs_);
    }

    vsim::Machine& M() { return *machine_; }
    CComponentProfile& Plan() { return database_->plan; }
    bool KeyExists(const std::string& path) { return M().registry.Exists(path); }

    vsim::Machine* machine_ = nullptr;
    std::unique_ptr<COSVersion> os_;
    std::unique_ptr<CUninstallDatabase> database_;
    CStringLoader text_;
    CTextList systemDirs_;
    CTextList driverDirs_;
    std::unique_ptr<RemovalContext> context_;
};
