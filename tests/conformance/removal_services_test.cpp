// The service step on the real service control manager: a harmless service of the
// test's own (created, never started) is deleted through RemoveServices, which sets
// the restart flag; a second run finds it no more and leaves the flag alone.
#include <memory>
#include <string>

#include "core/version.h"
#include "removal/services.h"
#include "scripts/database.h"
#include "support/conformance.h"

namespace {

const char kService[] = "VuinstRemovalTestService";

class RemovalServices : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        os_ = std::make_unique<COSVersion>();
        database_ = std::make_unique<CUninstallDatabase>();
        context_ = std::make_unique<RemovalContext>(nullptr, *database_, *os_, text_, systemDirs_, driverDirs_);
        database_->plan.Services.PushBack(kService);
    }
    void TearDown() override {
        // Whatever the test got to, the service does not stay.
        if (SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
            if (SC_HANDLE service = OpenServiceA(manager, kService, SERVICE_ALL_ACCESS)) {
                DeleteService(service);
                CloseServiceHandle(service);
            }
            CloseServiceHandle(manager);
        }
        Conformance::TearDown();
    }

    // Creates the service (stopped, started on demand only) and closes its handle.
    void CreateTestService() {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
        ASSERT_NE(nullptr, manager) << GetLastError();
        char binary[MAX_PATH] = {};
        ASSERT_NE(0u, GetSystemDirectoryA(binary, MAX_PATH));
        std::string path = std::string(binary) + "\\svchost.exe";
        SC_HANDLE service = CreateServiceA(manager, kService, "VUINST removal test service", SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                           path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        DWORD error = GetLastError();
        if (service) CloseServiceHandle(service);
        CloseServiceHandle(manager);
        ASSERT_NE(nullptr, service) << error;
    }

    // The error with which the service does not open; 0 when it opens.
    static DWORD OpenError() {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) return GetLastError();
        SC_HANDLE service = OpenServiceA(manager, kService, SERVICE_QUERY_STATUS);
        DWORD error = service ? 0 : GetLastError();
        if (service) CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return error;
    }

    std::unique_ptr<COSVersion> os_;
    std::unique_ptr<CUninstallDatabase> database_;
    std::unique_ptr<RemovalContext> context_;
    CStringLoader text_;
    CTextList systemDirs_, driverDirs_;
};

TEST_F(RemovalServices, ServiceIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(CreateTestService());
    ASSERT_EQ(0u, OpenError());
    RemoveServices(*context_);
    EXPECT_TRUE(context_->Outcome().RestartNeeded());
    ASSERT_EQ(1u, context_->Outcome().Entries().size());
    EXPECT_EQ(ItemFate::Removed, context_->Outcome().Entries()[0].fate);
    // Stopped and no longer open anywhere, the service is gone at once.
    EXPECT_EQ(DWORD(ERROR_SERVICE_DOES_NOT_EXIST), OpenError());

    // A service that is not there is nothing to do and nothing to record.
    context_->Outcome().Clear();
    RemoveServices(*context_);
    EXPECT_FALSE(context_->Outcome().RestartNeeded());
    EXPECT_TRUE(context_->Outcome().Entries().empty());
}

}  // namespace
