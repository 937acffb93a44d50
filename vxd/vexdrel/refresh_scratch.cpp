// The video BIOS's refresh scratch registers: for each chip group and mode width, a field that
// codes the refresh rate the BIOS's next mode set uses.
#include "vxd/vexdrel/crtc_access.h"
#include "vxd/vexdrel/device_state.h"
#include "vxd/vexdrel/refresh_internal.h"
#include "vxd/vexdrel/refresh_state.h"

namespace {

// A rate list, tested from the top: the first threshold the rate reaches gives the value; the
// last entry (threshold 0) is the value below every threshold.
struct Step {
    std::uint32_t rate;
    std::uint8_t value;
};

constexpr std::uint8_t kSecond = 0;  // the group's second scratch register
struct Field {
    std::uint8_t reg, shift, width;
};

struct Rule {
    std::uint32_t width1, width2;  // the one or two mode widths it applies to (0: any width)
    const Step* steps;
    Field field;
    bool split;  // the 800-wide code: bit 0 in CR52 bit 7, bits 1-2 in the second register's bits 0-1
};

// ChipId 0x80 and every chip no other group holds.
constexpr Step kA640[] = {{72, 1}, {0, 0}};
constexpr Step kA800[] = {{72, 3}, {60, 2}, {0, 4}};
constexpr Step kA1024[] = {{70, 7}, {60, 6}, {0, 5}};
constexpr Step kAOther[] = {{0, 7}};
constexpr Rule kGroupA[] = {
    {640, 640, kA640, {0x41, 0, 3}, false},   {800, 800, kA800, {0x41, 0, 3}, false},
    {1024, 1024, kA1024, {0x41, 0, 3}, false}, {0, 0, kAOther, {0x41, 0, 3}, false},
};
// 0x90, 0xA0, 0xB0.
constexpr Step kB[] = {{72, 3}, {60, 2}, {56, 1}, {0, 0}};
constexpr Rule kGroupB[] = {
    {640, 640, kB, {0x52, 0, 2}, false}, {800, 800, kB, {0x52, 2, 2}, false},
    {1024, 1152, kB, {0x52, 4, 2}, false}, {1280, 1280, kB, {0x52, 6, 2}, false},
};
// 0xC0, 0xD0, 0x881000, 0x881100, 0x888000, 0x889000, 0x88B000, 0x88F000 and class bit 1 chips.
constexpr Step kC640[] = {{85, 4}, {75, 2}, {72, 1}, {0, 0}};
constexpr Step kC800[] = {{85, 4}, {75, 3}, {72, 2}, {60, 1}, {0, 0}};
constexpr Step kC1024[] = {{100, 6}, {85, 5}, {75, 4}, {70, 3}, {60, 2}, {0, 0}};
constexpr Step kC1280[] = {{85, 7}, {75, 6}, {72, 5}, {60, 4}, {0, 0}};
constexpr Step kC1600[] = {{75, 3}, {60, 1}, {0, 0}};
constexpr Rule kGroupC[] = {
    {640, 640, kC640, {0x52, 4, 3}, false},     {800, 800, kC800, {0, 0, 0}, true},
    {1024, 1152, kC1024, {kSecond, 2, 3}, false}, {1280, 1280, kC1280, {kSecond, 5, 3}, false},
    {1600, 1600, kC1600, {0x52, 0, 3}, false},
};
// Class bit 0 or class bit 2 chips.
constexpr Step kD640[] = {{100, 5}, {85, 4}, {75, 3}, {70, 2}, {60, 1}, {0, 0}};
constexpr Step kD800[] = {{85, 4}, {75, 3}, {70, 2}, {60, 1}, {0, 0}};
constexpr Step kD1024[] = {{100, 6}, {85, 4}, {75, 3}, {70, 2}, {60, 1}, {0, 0}};
constexpr Rule kGroupD[] = {
    {640, 640, kD640, {0x52, 4, 3}, false},     {800, 800, kD800, {0, 0, 0}, true},
    {1024, 1152, kD1024, {kSecond, 2, 3}, false}, {1280, 1280, kD800, {kSecond, 5, 3}, false},
    {1600, 1600, kD800, {0x52, 0, 3}, false},
};

template <std::size_t N>
constexpr std::size_t count(const Rule (&)[N]) {
    return N;
}

std::uint8_t value_for(const Step* steps, std::uint32_t rate) {
    for (;; ++steps)
        if (steps->rate == 0 || rate >= steps->rate) return steps->value;
}

void write_field(std::uint8_t reg, std::uint8_t shift, std::uint8_t width, std::uint8_t value) {
    const std::uint8_t mask = static_cast<std::uint8_t>(((1u << width) - 1) << shift);
    UpdateCrtc(reg, static_cast<std::uint8_t>(~mask), static_cast<std::uint8_t>((value << shift) & mask));
}

void apply(const Rule* rules, std::size_t n, std::uint8_t second, std::uint32_t width, std::uint32_t rate) {
    for (std::size_t i = 0; i < n; ++i) {
        const Rule& rule = rules[i];
        if (rule.width1 != 0 && width != rule.width1 && width != rule.width2) continue;
        const std::uint8_t value = value_for(rule.steps, rate);
        if (rule.split) {
            write_field(0x52, 7, 1, value & 1);
            write_field(second, 0, 2, static_cast<std::uint8_t>(value >> 1));
        } else {
            write_field(rule.field.reg == kSecond ? second : rule.field.reg, rule.field.shift, rule.field.width, value);
        }
        return;
    }
}

}  // namespace

void ProgramRefreshScratch(std::uint32_t width, std::uint32_t rate) {
    const std::uint32_t id = Device.ChipId;
    const std::uint8_t cls = Device.ChipClass;
    UnlockExtendedCrtcWith(0xA0);
    if (id == 0x90 || id == 0xA0 || id == 0xB0) return apply(kGroupB, count(kGroupB), 0, width, rate);
    if (ChipIsOneOf({0xC0, 0xD0, 0x881000, 0x881100, 0x888000, 0x889000, 0x88B000, 0x88F000}) ||
        ((cls & kClassRegisterVariant) && !(cls & kClassTwoUnits))) {
        const bool cr41 = id == 0x881000 || id == 0x881100 || (cls & kClassRegisterVariant);
        return apply(kGroupC, count(kGroupC), cr41 ? 0x41 : 0x5B, width, rate);
    }
    if (cls & (kClassTwoUnits | kClassCommandBuffers)) {
        if ((cls & kClassTwoUnits) && Refresh.CallerDx != 0) width = Refresh.CallerDx;
        return apply(kGroupD, count(kGroupD), 0x41, width, rate);
    }
    apply(kGroupA, count(kGroupA), 0x41, width, rate);
}
