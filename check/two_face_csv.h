// A two-face series as text, for evaluating one away from the tracker:
//
//   # comment lines start with '#'; blank lines are skipped
//   target,face,distance,distance_sd,hz,hz_sd,v,v_sd
//   near,1,2000.1234,0.0020,50.1234,0.0003,140.2345,0.0004
//   near,2,2000.1236,0.0020,250.1230,0.0003,259.7650,0.0004
//
// One line per measurement in the order taken; face 1 is the front, 2 the back face, whose
// angles are the tracker's raw reading (Hz about the front's + 200 gon, V about 400 gon - the
// front's). Numbers with a full stop, mm and gon; a UTF-8 byte-order mark at the start is
// skipped.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "check/two_face.h"

namespace check::two_face {

inline constexpr const char* kSeriesHeader = "target,face,distance,distance_sd,hz,hz_sd,v,v_sd";

// True when the first line that is not blank or a comment starts with "target," (a two-face
// series rather than an additive-constant one).
bool IsTwoFaceCsv(std::string_view text);

// The series, or nullopt with an error naming the line (counted from 1) and the field.
std::optional<Series> ReadSeriesCsv(std::istream& in, std::string* error);

// The series as the text ReadSeriesCsv reads, values with every digit they need.
std::string WriteSeriesCsv(const Series& series);

}  // namespace check::two_face
