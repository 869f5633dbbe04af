// The grid API's four move rules under the names pathbench's terrain and
// field tables print.
#pragma once

#include "grid/corvath_grid.h"

namespace pathbench {

struct MoveRuleName {
  corvath_move_rule rule;
  const char* name;
};

inline constexpr MoveRuleName kMoveRules[] = {{CORVATH_RULE_PASS_CORNER, "pass-corner"},
                                              {CORVATH_RULE_NO_CORNER_CUT, "no-corner-cut"},
                                              {CORVATH_RULE_FOUR_WAY, "four-way"},
                                              {CORVATH_RULE_FREE_DIAGONAL, "free-diagonal"}};

}  // namespace pathbench
