// The judgement as one JSON object, for scripts and lab systems (morvane-eval --json). Numbers
// unrounded: the shortest text that reads back as the same double; null for a figure there
// is none of (a new compensation without a decision, a budget term not included, a check in
// no register).
//
//   deviation              the text report's deviation k, mm
//   error_scale            the part of an additive-constant error that k shows
//   corrected_deviation    k / error_scale, mm
//   u_tracker              standard uncertainty of the corrected deviation from the tracker's
//                          standard deviations alone, mm
//   standard_uncertainty   u, all terms, mm
//   expanded_uncertainty   U = coverage_factor * u, mm
//   coverage_factor        2
//   decision               "OK", "NOT OK" or "No decision"
//   rule                   "simple" or "guarded"
//   guard_band             w, mm (U under guarded acceptance, 0 under simple)
//   new_compensation       current compensation + corrected deviation, mm, or null
//   report_verdict         the text report's "OK" or "NOT OK"
//   certificate_number     the certificate's number, or null
//   close_call, risk       the interval reaches across a limit; the chance the decision is wrong
//   largest_contributor    the source of most of u, in words
//   reflector_centring_mm, target_stability_mm   the lab's budget terms, or null
//   advice                 what to do
#pragma once

#include <optional>
#include <string>

#include "check/judgement.h"

namespace check {

std::string JudgementJson(const Judgement& judgement,
                          const std::optional<std::string>& certificateNumber,
                          const JudgementSettings& settings);

}  // namespace check
