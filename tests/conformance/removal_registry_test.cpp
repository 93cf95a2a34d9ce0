#include <memory>
// The registry step on the system's registry: a key tree deleted by a Deltree item, a
// value deleted with its key kept, and a key with subkeys kept by a plain item. Every
// key lies below this test's scratch key of HKEY_CURRENT_USER.
#include <string>

#include "core/handles.h"
#include "core/version.h"
#include "removal/context.h"
#include "removal/registry.h"
#include "scripts/database.h"
#include "support/conformance.h"
#include "ui/stringloader.h"

namespace {

class RemovalRegistry : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        ctx_ = std::make_unique<RemovalContext>(nullptr, database_, os_, text_, systemDirs_, driverDirs_);
    }

    // Creates a key below the scratch key, with a string value when a name is given.
    void Create(const std::string& sub, const char* valueName = nullptr) {
        CRegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (ScratchKey() + "\\" + sub).c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr));
        if (valueName) {
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), valueName, 0, REG_SZ,
                                                    reinterpret_cast<const BYTE*>("1"), 2));
        }
    }
    // Whether the key exists; "" is the scratch key itself.
    bool KeyExists(const std::string& sub) {
        const std::string path = sub.empty() ? ScratchKey() : ScratchKey() + "\\" + sub;
        CRegKey key;
        return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
    }
    bool ValueExists(const std::string& sub, const char* valueName) {
        CRegKey key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (ScratchKey() + "\\" + sub).c_str(), 0, KEY_READ, key.Receive()) !=
            ERROR_SUCCESS)
            return false;
        return RegQueryValueExA(key.Get(), valueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    // The item for a key below the scratch key, as a script writes it.
    std::string Item(const std::string& sub, const std::string& rest) {
        return "HKCU,\"" + ScratchKey() + "\\" + sub + "\"," + rest;
    }

    CUninstallDatabase database_;
    COSVersion os_;
    CStringLoader text_;
    CTextList systemDirs_, driverDirs_;
    std::unique_ptr<RemovalContext> ctx_;
};

TEST_F(RemovalRegistry, ATreeAndAValueAreDeletedAndAKeyWithSubkeysStays) {
    Create("Tree\\A\\A1\\A11", "x");
    Create("Tree\\A\\A2");
    Create("Tree\\B", "y");
    Create("Settings", "Window");
    Create("Settings", "Other");
    Create("Parent\\Child");
    CTextList& items = database_.plan.RegistryKeys;
    ASSERT_TRUE(items.PushBack(Item("Tree", "\"\",1")));
    ASSERT_TRUE(items.PushBack(Item("Settings", "\"Window\"")));
    ASSERT_TRUE(items.PushBack(Item("Parent", "\"\",0")));

    RemoveRegistryEntries(*ctx_);

    EXPECT_FALSE(KeyExists("Tree"));
    EXPECT_TRUE(KeyExists("Settings"));
    EXPECT_FALSE(ValueExists("Settings", "Window"));
    EXPECT_TRUE(ValueExists("Settings", "Other"));
    EXPECT_TRUE(KeyExists("Parent\\Child"));
}

TEST_F(RemovalRegistry, DeleteKeyTreeSaysWhetherTheKeyWent) {
    Create("Tree\\A\\A1");
    Create("Tree\\B");
    EXPECT_TRUE(DeleteKeyTree(HKEY_CURRENT_USER, (ScratchKey() + "\\Tree").c_str()));
    EXPECT_FALSE(KeyExists("Tree"));
    EXPECT_TRUE(KeyExists(""));
    EXPECT_FALSE(DeleteKeyTree(HKEY_CURRENT_USER, (ScratchKey() + "\\Tree").c_str()));
}

}  // namespace
