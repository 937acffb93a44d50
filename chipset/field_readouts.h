// The texts of the main form's read-outs, made from the register images.
#pragma once

#include <cstdint>
#include <string>

#include "chipset/register_fields.h"

std::string Hex2(std::uint8_t value);                  // two upper-case hexadecimal digits
std::string ValueWithFraction(std::uint32_t value);    // 1080 -> "1.080"

std::string VendorText(const RegisterField&);
std::string RevisionText(const RegisterField&);
std::string SubsystemVendorText(const RegisterField&);
std::string SubsystemText(const RegisterField&);
std::string DevicesText(const RegisterField&);
std::string SubClassText(const RegisterField&);
std::string BaseClassText(const RegisterField&);
std::string ApertureTableText(const RegisterField&);
std::string BiosScratchPadText(const RegisterField&);
std::string RevisionSteppingText(const RegisterField&);
std::string AgpRevisionText(const RegisterField&);
std::string LatencyTimerText(const RegisterField& f);      // the whole byte, " PCI clocks"
std::string RefreshRateText(const RegisterField& f);       // v x 270 with a fraction, " ms"
std::string SamplingWindowText(const RegisterField& f);    // v x 4, " ms"
std::string QWordThresholdText(const RegisterField& f);    // v x 215, " QWs"
std::string ThrottleTimeText(const RegisterField& f);      // v x sampling window, fraction, " sec"
std::string MonitoringWindowText(const RegisterField& f);  // v x 16, " CLKs"
std::string QWordMaximumText(const RegisterField& f);      // v, " QWs"
