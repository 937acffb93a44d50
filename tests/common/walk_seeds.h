// The seeds of a seeded walk: 1-5, or `count` seeds from `first` when the environment variable
// named holds "first,count".
#pragma once

#include <cstdlib>
#include <sstream>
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
