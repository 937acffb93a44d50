// ApplyAppRules: the format mask and per-application bits that the names of the running programs
// ask for. Every process of the system is looked at, not only the one that loads the library.
#include <cstring>

#include "driver/d3d/driver_data.h"
#include "platform/win32/win32.h"

namespace {

enum class Field { TfmSet, TfmClear, AppCompat, AppCompat2 };

struct ProcessRule {
    const char* name;
    Field field;
    std::uint32_t bits;
    bool stop;  // a match ends the whole scan
};

constexpr ProcessRule kProcessRules[] = {
    {"UNREAL.EXE", Field::TfmSet, 0x400, true},
    {"MOTO.EXE", Field::TfmSet, 0x400, true},
    {"FORSAKEN.EXE", Field::TfmSet, 0x3E8, true},
    {"FORSAKENHW.EXE", Field::TfmSet, 0x3E8, true},
    {"BIKE.EXE", Field::TfmSet, 0x3E8, true},
    {"FALCON4.EXE", Field::TfmSet, 0x3E8, true},
    {"BASEBALL2000.EXE", Field::TfmSet, 0x3E8, true},
    {"BASEBALL3D.EXE", Field::TfmSet, 0x3E8, true},
    {"DCT.EXE", Field::TfmClear, 0x8, true},
    {"3DMARK.EXE", Field::TfmSet, 0x18, true},
    {"F22D3DGI.EXE", Field::TfmSet, 0x140, true},
    {"HEROIN.EXE", Field::AppCompat, 0x2000, true},
    {"EAW.EXE", Field::AppCompat, 0x400000, true},
    {"UNREALTOURNAMENT.EXE", Field::AppCompat2, 0x80, false},
    {"CLIENT.EXE", Field::AppCompat2, 0x100, false},
};

constexpr std::uint32_t kHiddenByDefault = 0x8;  // the 32-bit RGB format

void apply(SharedDriverData* sd, const ProcessRule& r) {
    switch (r.field) {
        case Field::TfmSet: sdd::Tfm.set_bits(sd, r.bits); break;
        case Field::TfmClear: sdd::Tfm.clear_bits(sd, r.bits); break;
        case Field::AppCompat: sdd::AppCompatFlags.set_bits(sd, r.bits); break;
        case Field::AppCompat2: sdd::AppCompatFlags2.set_bits(sd, r.bits); break;
    }
}

// The part of a path after its last backslash.
const char* file_part(const char* path) {
    const int n = lstrlenA(path);
    for (int i = n; i > 0; --i)
        if (path[i - 1] == '\\') return path + i;
    return path;
}

// Applies the first rule whose name is `name`; true when that rule ends the scan.
bool apply_rules_for(SharedDriverData* sd, const char* name) {
    for (const ProcessRule& r : kProcessRules)
        if (lstrcmpiA(name, r.name) == 0) {
            apply(sd, r);
            return r.stop;
        }
    return false;
}

}  // namespace

void ApplyAppRules(SharedDriverData* sd) {
    sdd::AppCompatFlags.clear_bits(sd, 0x400000);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    sdd::Tfm.set_bits(sd, kHiddenByDefault);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        entry.szExeFile[kMaxPathChars - 1] = '\0';
        if (apply_rules_for(sd, file_part(entry.szExeFile))) break;
    }
    CloseHandle(snapshot);
}
