#!/usr/bin/env bash
# Records the committed sessions from the simulator, with the real dialog, through the tap:
#   tests/replay/record_sessions.sh BUILD_DIR
# The golden logs beside them must then be regenerated and reviewed (see replay_test.cpp).
set -euo pipefail
build=${1:?usage: record_sessions.sh BUILD_DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
record="$build/tests/replay/morvane_record_session"
sim="$build/sim/morvane-sim"
out="$here/sessions"
common=(--measure-time 100)

"$record" --sim "$sim" --script whole-check --out "$out/whole_check.session" -- "${common[@]}" \
    --seed 7 --additive-error 0.003 --position-rate 1 --status-period 2
"$record" --sim "$sim" --script failures --out "$out/failures.session" -- "${common[@]}" \
    --seed 11 --position-rate 1 --status-period 0 --fail 49=5 --error-for 63=17 --fail 7=3
"$record" --sim "$sim" --script reconnect --out "$out/reconnect.session" -- "${common[@]}" \
    --seed 5 --position-rate 0 --status-period 0 --close-after 15 --close-mid-packet
"$record" --sim "$sim" --script connect-measure --out "$out/lying_size.session" -- \
    "${common[@]}" --seed 3 --position-rate 0 --status-period 3 --reflectors 30 --long-names \
    --lying-size measurement=100
