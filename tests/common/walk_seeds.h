// What the seeded walks share: the seeds to run (1-5, or first,count from an environment
// variable) and the report of a failed walk (the seed, the failure and every step taken).
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<unsigned> WalkSeeds(const char* variable) {
    std::vector<unsigned> seeds = {1, 2, 3, 4, 5};
    if (const char* env = std::getenv(variable)) {
        unsigned first = 0, count = 0;
        char comma = 0;
        std::istringstream in(env);
        if (in >> first >> comma >> count && comma == ',' && count > 0) {
            seeds.clear();
            for (unsigned i = 0; i < count; ++i) seeds.push_back(first + i);
        }
    }
    return seeds;
}

inline std::string WalkReport(const char* walk, unsigned seed, const std::string& failure,
                              const std::vector<std::string>& steps) {
    std::ostringstream out;
    out << walk << ", seed " << seed << ": at step " << steps.size() << ", " << failure << "\nsteps:\n";
    for (std::size_t i = 0; i < steps.size(); ++i) out << "  " << i + 1 << ". " << steps[i] << "\n";
    return out.str();
}
