// The table of level terms that the line fits of both quantisers sum.
#include "codec/numeric.h"

namespace {

struct LevelTermTableHolder {
    LevelTerm terms[kMaxLevelCount + 1][kMaxLevelCount + 1];
    LevelTermTableHolder() : terms{} {
        for (int levelCount = 1; levelCount <= kMaxLevelCount; ++levelCount) {
            for (int level = 0; level <= levelCount; ++level) {
                double u = static_cast<double>(level) / levelCount;
                terms[levelCount][level] = {(1 - u) * (1 - u), u * u, (1 - u) * u, u};
            }
        }
    }
};

}  // namespace

const LevelTerm (&LevelTermTable())[kMaxLevelCount + 1][kMaxLevelCount + 1] {
    static const LevelTermTableHolder holder;
    return holder.terms;
}
