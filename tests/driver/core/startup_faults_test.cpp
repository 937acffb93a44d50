// Start-up under failures: the library attach, DriverInit and a first surface node run once for
// every failable call they make, with that call failing. Each run must report the failure where
// the library reports one (DriverInit answers 0 without a record; a surface node is refused),
// fall back to the default where a setting cannot be read, and leave no heap, block or registry
// key behind once the library is detached.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/core/driver_options.h"
#include "driver/core/surface_node.h"
#include "platform/fault/control.h"
#include "tests/common/fault_loop.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

constexpr const char* kSettings = "Display\\Settings";

// Settings stored for the start-up, each with what it reads as when its read fails.
struct StoredSetting {
    const char* name;  // the registry value
    bool (*reads_default)(SharedDriverData* sd);
};
const StoredSetting kStored[] = {
    {"Current Setting", [](SharedDriverData* sd) { return (sdd::DriverOptions.get(sd) & opt::Vsync) != 0; }},
    {"TM", [](SharedDriverData* sd) { return sdd::Tm.get(sd) == 64; }},
    {"AVCT", [](SharedDriverData* sd) { return sdd::Avct.get(sd) == 5; }},
    {"NK", [](SharedDriverData* sd) { return (sdd::DriverOptions.get(sd) & opt::NK) == 0; }},
    {"YUVColorAdjust", [](SharedDriverData* sd) { return sdd::YuvColorAdjust.get(sd) == 0; }},
    // The default 0, and the 32-bit RGB format that the Direct3D rules hide by default.
    {"TFM", [](SharedDriverData* sd) { return sdd::Tfm.get(sd) == 0x8; }},
};

void StoreSettings() {
    win32::registry_set_string(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnwell\\Korv\\Options\\Wait for Vertical Blank",
                               "Current Setting", "0");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, kSettings, "TM", "100");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, kSettings, "AVCT", "7");
    win32::registry_set_string(HKEY_CURRENT_CONFIG, kSettings, "NK", "ON");
    win32::registry_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zq\\ZqCOLOR", "YUVColorAdjust", REG_BINARY,
                        {0x11, 0x22, 0x33, 0x44});
    win32::registry_set_dword(HKEY_CURRENT_CONFIG, kSettings, "TFM", 0x55AA);
}

// Calls of DriverInit's later steps that are not registry reads: the process scans and the scheme.
bool LaterStepCall(const std::string& failed) {
    for (const char* c : {"CreateToolhelp32Snapshot [handle]", "CreateDCA(DISPLAY) [handle]", "GetModuleFileNameA [service]"})
        if (failed == c) return true;
    return false;
}

class StartupFaults : public DriverFixture {
protected:
    // The display driver runs throughout, as it does while processes load and unload the library.
    void SetUp() override {
        DriverFixture::SetUp();
        display16::start(setup);
        sd = display16::record();
    }
    void Fresh() {
        Pacing = FramePacingState{};
        GlobalDriverData = nullptr;
    }

    // Attach, DriverInit, one surface node, detach; checks what the caller saw.
    void Run() {
        DllEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
        const bool have_surface_heap = SurfaceHeap != nullptr;
        const std::vector<std::uint8_t> record_before(sd->bytes, sd->bytes + sizeof(SharedDriverData));
        const DWORD bound = DriverInit(display16::record_16_16());
        const fault::FailedCall* failed = InjectedFault();
        const std::string call = failed ? failed->call : "";
        const std::string detail = failed ? failed->detail : "";

        if (call == "MapSL") {
            EXPECT_EQ(bound, 0u);
            EXPECT_EQ(GlobalDriverData, nullptr);
            EXPECT_TRUE(std::equal(record_before.begin(), record_before.end(), sd->bytes)) << "record written";
        } else {
            EXPECT_EQ(bound, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(sd)));
            EXPECT_EQ(sdd::RecordSize.get(sd), 1172u);
            // A read that failed costs its one setting (it reads as its default), no other.
            int defaults = 0;
            for (const StoredSetting& s : kStored) {
                // The program's scheme, applied last, decides the vertical blank whatever "Current
                // Setting" said (the reader's own default is pinned by the registry-option tests).
                if (std::strcmp(s.name, "Current Setting") == 0) continue;
                const bool is_default = s.reads_default(sd);
                defaults += is_default;
                if (call == "RegQueryValueExA") {
                    EXPECT_EQ(is_default, detail == s.name) << s.name;
                }
            }
            if (call == "RegOpenKeyExA") {
                EXPECT_LE(defaults, 1);
            } else if (call != "RegQueryValueExA") {
                EXPECT_EQ(defaults, 0);
            }
        }

        const std::uint64_t allocations = fault::call_count(fault::Kind::Allocation);
        SurfaceNode* node = AllocSurfaceNode();
        if (!have_surface_heap) {
            EXPECT_EQ(node, nullptr);
            EXPECT_EQ(fault::call_count(fault::Kind::Allocation), allocations) << "no heap to ask";
        } else {
            const fault::FailedCall* now = InjectedFault();
            EXPECT_EQ(node == nullptr, now && now->call == "HeapAlloc");
        }
        DllEntry(nullptr, DLL_PROCESS_DETACH, nullptr);
        EXPECT_EQ(DllAttachCount(), 0);
    }
};

TEST_F(StartupFaults, EveryFailableCallOfTheStartUpFailsInTurn) {
    StoreSettings();
    const auto failed = RunFaultLoop([this] { Fresh(); }, [this] { Run(); });
    // Two heaps, the record's address, the settings (a key and a value each), the first node.
    ASSERT_GE(failed.size(), 6u);
    EXPECT_EQ(failed[0], "HeapCreate [allocation]");
    EXPECT_EQ(failed[1], "HeapCreate [allocation]");
    EXPECT_EQ(failed[2], "MapSL [handle]");
    EXPECT_EQ(failed.back(), "HeapAlloc [allocation]");
    for (std::size_t i = 3; i + 1 < failed.size(); ++i)
        EXPECT_TRUE(failed[i].find("[registry]") != std::string::npos || LaterStepCall(failed[i])) << failed[i];
    for (const StoredSetting& s : kStored) {
        const std::string query = std::string("RegQueryValueExA(") + s.name + ") [registry]";
        EXPECT_NE(std::find(failed.begin(), failed.end(), query), failed.end()) << query;
    }
}

TEST_F(StartupFaults, EachAllocationFailsInTurn) {
    StoreSettings();
    const auto failed = RunFaultLoop([this] { Fresh(); }, [this] { Run(); }, fault::Kind::Allocation);
    EXPECT_EQ(failed, (std::vector<std::string>{"HeapCreate [allocation]", "HeapCreate [allocation]",
                                                "HeapAlloc [allocation]"}));
}

}  // namespace
