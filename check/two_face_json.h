// The two-face check's judgement as one JSON object, for scripts and lab systems: the kind,
// the decision and its rule, every target's error with its parts, uncertainties and
// tolerance, and the split into the angle system's errors (null where there is none).
// Numbers unrounded; lengths in mm, angles in gon.
#pragma once

#include <string>

#include "check/two_face.h"

namespace check::two_face {

std::string JudgementJson(const Result& result);

}  // namespace check::two_face
