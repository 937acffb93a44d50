// The list of registered resets.
#include "common/reset.h"

#include <vector>

namespace zq {
namespace {

struct Reset {
    ResetLayer layer;
    void (*reset)();
};

// Built on first use: registrations run during static initialisation, in any order of files.
std::vector<Reset>& resets() {
    static std::vector<Reset> list;
    return list;
}

void run(ResetLayer layer) {
    for (const Reset& r : resets())
        if (r.layer == layer) r.reset();
}

}  // namespace

ResetRegistration::ResetRegistration(ResetLayer layer, void (*reset)()) { resets().push_back({layer, reset}); }

void reset_platform() { run(ResetLayer::Platform); }
void reset_libraries() { run(ResetLayer::Library); }

}  // namespace zq
