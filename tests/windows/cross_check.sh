#!/usr/bin/env bash
# One check of the Windows build against the Linux build, run by CTest in the Windows build:
#
#   cross_check.sh CHECK LINUX_BUILD WINDOWS_BUILD SOURCE_DIR WINE_RUN...
#
#   eval         morvane-eval.exe writes the Linux report's bytes (but for the time line) and
#                ends with its exit code, for an OK, a NOT OK and two refused inputs
#   demo         morvane-demo.exe against morvane-sim on the Linux side prints what the Linux
#                demo prints (but for the time line, the working folder and the port)
#   window       morvane.exe's window under wine, on Xvfb, sends the seven start-up commands
#                of the Linux window to the Linux simulator when its Connect is clicked
#   certificate  morvane-eval.exe --pdf makes a certificate whose text (read by poppler on
#                the Linux side) is the Linux one's
#   installer    the installer installs silently into the folder given, the programs answer
#                --version there, and the silent uninstall leaves nothing of them
#   paths        a folder named with letters outside ASCII (one outside every Western code
#                page) reaches the file system as named from each program's command line,
#                and a message that names it reads as named on a pipe and on a console
#
# WINE_RUN is the build's emulator (scripts/win/wine-run DLLDIRS... --). Exit 77: the check
# cannot run here (CTest shows it as skipped).
set -euo pipefail

check=$1 linux=$2 windows=$3 source=$4
shift 4
wine_run=("$@")
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
# Everything below uses absolute paths; the programs run in a private runtime folder and home,
# so that nothing a user left (a register, remembered entries) takes part.
cd "$tmp"
export XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The six-entry example series of the check's tests, OK with 0.0150 mm.
ok_series() {
    cat <<'CSV'
distance,distance_sd,hz,hz_sd,v,v_sd
2512.3456,0.0021,12.3456,0.0003,100.0123,0.0004
3104.5690,0.0024,212.3391,0.0003,99.9871,0.0004
8118.2514,0.0031,305.1120,0.0002,100.0046,0.0003
2501.3390,0.0020,305.1178,0.0004,100.0151,0.0005
2512.3461,0.0022,12.3458,0.0003,100.0122,0.0004
3104.5686,0.0023,212.3389,0.0003,99.9870,0.0004
CSV
}

without_time() { grep -av '^Time: ' "$1" || true; }

# Runs morvane-eval of both builds in folders of their own; compares exit code, output and
# report.
compare_eval() {
    local name=$1 series=$2
    shift 2
    local side
    for side in linux windows; do
        mkdir -p "$tmp/$name/$side"
        printf '%s\n' "$series" >"$tmp/$name/$side/series.csv"
    done
    local linux_rc=0 windows_rc=0
    (cd "$tmp/$name/linux" && "$linux/programs/morvane-eval" series.csv "$@" >out 2>err) ||
        linux_rc=$?
    (cd "$tmp/$name/windows" &&
        "${wine_run[@]}" "$windows/programs/morvane-eval.exe" series.csv "$@" >out 2>err) ||
        windows_rc=$?
    [[ $linux_rc == "$windows_rc" ]] || fail "$name: exit code $windows_rc, on Linux $linux_rc"
    cmp -s "$tmp/$name/linux/out" "$tmp/$name/windows/out" ||
        fail "$name: standard output differs: $(diff "$tmp/$name/linux/out" "$tmp/$name/windows/out")"
    cmp -s "$tmp/$name/linux/err" "$tmp/$name/windows/err" ||
        fail "$name: standard error differs: $(diff "$tmp/$name/linux/err" "$tmp/$name/windows/err")"
    local report=protocol_file.txt
    if [[ -f $tmp/$name/linux/$report || -f $tmp/$name/windows/$report ]]; then
        cmp -s <(without_time "$tmp/$name/linux/$report") \
            <(without_time "$tmp/$name/windows/$report") || fail "$name: the reports differ"
        grep -aq $'^Time: .*\r$' "$tmp/$name/windows/$report" ||
            fail "$name: the Windows report has no time line ending in CR LF"
    fi
    echo "$name: exit code $windows_rc, output and report alike"
}

check_eval() {
    local texts=(--compensation 0.0150 --ip 127.0.0.1 --product "Demo tracker" --serial 4711
        --target "Ball 1.5in" --target-serial R-17 --temperature $'21.5 \xc2\xb0C')
    compare_eval ok "$(ok_series)" "${texts[@]}"
    compare_eval not_ok "$(ok_series | sed 's/^2501\.3390,/2501.3500,/')" "${texts[@]}"
    compare_eval bad_header "$(ok_series | sed '1s/hz_sd/hz_sigma/')" "${texts[@]}"
    compare_eval bad_compensation "$(ok_series)" --compensation abc
}

check_certificate() {
    command -v pdftotext >/dev/null || { echo "no pdftotext (poppler-utils)"; exit 77; }
    compare_eval certificate "$(ok_series)" --compensation 0.0150 --pdf certificate.pdf
    local side
    for side in linux windows; do
        # The text in reading order; glyph positions may differ by a fraction of a point. The
        # two programs ran one after the other: the lines that carry the minute they ran in
        # (the dates, the footer's time line) may differ.
        # Compared word by word: where a paragraph wraps follows each system's font metrics.
        pdftotext "$tmp/certificate/$side/certificate.pdf" - |
            grep -v -E 'Time: |UTC[+-][0-9]{2}:[0-9]{2}$|text report of ' |
            tr -s ' \n\f' '\n\n\n' >"$tmp/certificate/$side.txt"
    done
    [[ -s $tmp/certificate/windows.txt ]] || fail "the Windows certificate has no text"
    cmp -s "$tmp/certificate/linux.txt" "$tmp/certificate/windows.txt" ||
        fail "certificate text differs: $(diff "$tmp/certificate/linux.txt" "$tmp/certificate/windows.txt")"
    echo "certificate: $(wc -l <"$tmp/certificate/windows.txt") words of text alike"
}

# Starts the Linux simulator; sets sim_port. Arguments go to the simulator.
start_sim() {
    local log=$1
    shift
    "$linux/sim/morvane-sim" "$@" </dev/null >"$log.out" 2>"$log.err" &
    pids+=($!)
    local i
    for ((i = 0; i < 100; i++)); do
        sim_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log.out")
        [[ -n $sim_port ]] && return 0
        sleep 0.05
    done
    fail "the simulator did not start: $(cat "$log.err")"
}

stop_last_sim() {
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
}

check_demo() {
    local sim=(--additive-error 0.002 --seed 3 --noise 0.0004,0.0001,0.0001)
    mkdir -p "$tmp/linux" "$tmp/windows"
    start_sim "$tmp/sim-linux" --listen 127.0.0.1:0 "${sim[@]}"
    local port=$sim_port rc=0
    "$linux/programs/morvane-demo" --address "127.0.0.1:$port" --expected-error 0.002 \
        --workdir "$tmp/linux" >"$tmp/linux.out" 2>"$tmp/linux.err" || rc=$?
    [[ $rc == 0 ]] || fail "the Linux demo ended with $rc: $(cat "$tmp/linux.err")"
    stop_last_sim
    # A fresh simulator on the same port: the same measurements, the same address printed.
    start_sim "$tmp/sim-windows" --listen "127.0.0.1:$port" "${sim[@]}"
    "${wine_run[@]}" "$windows/programs/morvane-demo.exe" --address "127.0.0.1:$port" \
        --expected-error 0.002 --workdir "$tmp/windows" >"$tmp/windows.out" 2>"$tmp/windows.err" ||
        rc=$?
    [[ $rc == 0 ]] || fail "the Windows demo ended with $rc: $(cat "$tmp/windows.err")"
    local side
    for side in linux windows; do
        # The working folder as each system spells it.
        sed -e "s#Z:$tmp/$side#WORKDIR#g; s#$tmp/$side#WORKDIR#g" -e 's/^Time: .*/Time: -/' \
            "$tmp/$side.out" >"$tmp/$side.masked"
    done
    grep -q 'found within three standard deviations' "$tmp/windows.masked" ||
        fail "the Windows demo did not find the error: $(cat "$tmp/windows.out")"
    cmp -s "$tmp/linux.masked" "$tmp/windows.masked" ||
        fail "the demos printed differently: $(diff "$tmp/linux.masked" "$tmp/windows.masked")"
    echo "demo: $(wc -l <"$tmp/windows.out") lines alike, the protocol among them"
}

# Clicks Connect in the program's window on this X display and keeps the simulator's trace.
connect_window() {
    local side=$1
    shift
    start_sim "$tmp/sim-$side" --listen 127.0.0.1:0 --verbose
    "$@" --address "127.0.0.1:$sim_port" >"$tmp/$side.out" 2>&1 &
    pids+=($!)
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Morvane$' | head -n1) ||
        fail "$side: no window appeared: $(cat "$tmp/$side.out")"
    sleep 1
    # The centre of Connect: dialog units (118, 24) in the pinned 11 px DejaVu Sans.
    xdotool mousemove --window "$window" 204 37 click 1
    local i
    for ((i = 0; i < 200; i++)); do
        (($(grep -c '^recv ' "$tmp/sim-$side.err") >= 7)) && break
        sleep 0.1
    done
    sleep 0.5
    xwd -root -silent >"$windows/window-$side.xwd" 2>/dev/null || true
    grep '^recv ' "$tmp/sim-$side.err" | head -n7 >"$tmp/$side.commands"
    kill "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
    stop_last_sim
}

check_window() {
    if [[ -z ${DISPLAY:-} ]]; then
        command -v xvfb-run >/dev/null || { echo "no xvfb-run"; exit 77; }
        exec xvfb-run -a -s "-screen 0 1280x900x24" bash "${BASH_SOURCE[0]}" window \
            "$linux" "$windows" "$source" "${wine_run[@]}"
    fi
    command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }
    # A wine prefix of its own, without the suite's registers and settings.
    export MORVANE_WINEPREFIX=$tmp/prefix
    connect_window linux env QT_QPA_PLATFORM=xcb "$linux/app/morvane"
    connect_window windows "${wine_run[@]}" "$windows/app/morvane.exe"
    (($(wc -l <"$tmp/windows.commands") == 7)) ||
        fail "the window sent $(wc -l <"$tmp/windows.commands") commands: $(cat "$tmp/windows.out")"
    cmp -s "$tmp/linux.commands" "$tmp/windows.commands" ||
        fail "the start-up commands differ: $(diff "$tmp/linux.commands" "$tmp/windows.commands")"
    echo "window: the seven start-up commands alike:"
    cat "$tmp/windows.commands"
}

check_installer() {
    local version setup
    version=$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
    setup=$windows/dist/morvane-$version-setup.exe
    [[ -f $setup ]] || { echo "no installer made yet (scripts/windows makes it)"; exit 77; }
    # A prefix of its own: nothing of the suite's programs may help the installed ones.
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    wine wineboot --init >/dev/null 2>&1
    local folder='C:\Morvane test'
    local unix=$WINEPREFIX/drive_c/Morvane\ test
    # Typed as on Windows: /D= last and unquoted, spaces and all (cmd passes the line as it is;
    # an argument of wine's own would arrive quoted, which the installer does not take).
    cp "$setup" "$WINEPREFIX/drive_c/setup.exe"
    wine cmd /c "C:\setup.exe /S /D=$folder" || fail "the silent install ended with $?"
    wineserver -w
    [[ -d $unix ]] || fail "nothing was installed into $folder"
    local program line
    for program in morvane morvane-eval morvane-sim morvane-demo; do
        line=$(wine "$folder\\$program.exe" --version) || fail "$program --version ended with $?"
        [[ $line == "$program $version" ]] || fail "$program --version said \"$line\""
        echo "installed $program answers: $line"
    done
    [[ -f $unix/data/morvane/baseline.bmp && -f $unix/platforms/qwindows.dll ]] ||
        fail "the pictures or the windows platform plugin are missing"
    local shortcut
    shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Morvane/Morvane.lnk')
    [[ -n $shortcut ]] || fail "no Start-menu entry"
    wine "$folder\\Uninstall.exe" /S || fail "the silent uninstall ended with $?"
    wineserver -w
    sleep 1  # the uninstaller finishes in a copy of itself
    wineserver -w
    [[ ! -e $unix ]] || fail "the uninstall left: $(find "$unix")"
    wineserver -k || true
    echo "installer: $(du -k "$setup" | cut -f1) KiB, silent install, --version, uninstall"
}

# A folder whose name no ANSI code page of the West spells whole ("Prüfung Δ"), named in
# Windows' form on each program's command line: every file lands there, read and written as
# named. (morvane-sim takes no file names.)
check_paths() {
    # Wine reads the Linux side's arguments in the locale's encoding.
    export LC_ALL=C.UTF-8
    local dir="$tmp/Prüfung Δ"
    mkdir -p "$dir/demo"
    local win="Z:${dir//\//\\}" rc=0
    ok_series >"$dir/series.csv"

    "${wine_run[@]}" "$windows/programs/morvane-eval.exe" "$win\\series.csv" \
        --compensation 0.0150 --out "$win\\report.txt" --pdf "$win\\certificate.pdf" \
        >"$tmp/eval.out" 2>&1 || rc=$?
    [[ $rc == 0 ]] || fail "morvane-eval ended with $rc: $(cat "$tmp/eval.out")"
    [[ -s $dir/report.txt && -s $dir/certificate.pdf ]] ||
        fail "morvane-eval wrote no report or certificate into $dir: $(ls "$dir")"

    # A message naming the folder reads as named: its UTF-8 bytes on a pipe, as on Linux, and
    # its own letters on a console (wine opens one on a terminal; it draws blanks as cursor
    # moves, so the letters are looked for, not the line).
    local missing="$win\\missing.csv"
    local refused=0
    "${wine_run[@]}" "$windows/programs/morvane-eval.exe" "$missing" --compensation 0.0150 \
        >/dev/null 2>"$tmp/missing.err" || refused=$?
    [[ $refused == 2 ]] || fail "morvane-eval of a missing series ended with $refused"
    [[ $(cat "$tmp/missing.err") == "morvane-eval: cannot open $missing" ]] ||
        fail "a pipe got $(od -c "$tmp/missing.err")"
    if command -v script >/dev/null; then
        script -qec "$(printf '%q ' "${wine_run[@]}" "$windows/programs/morvane-eval.exe" \
            "$missing" --compensation 0.0150)" /dev/null </dev/null >"$tmp/console.out" 2>&1 ||
            true
        local shown
        shown=$(sed -e 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$tmp/console.out")
        [[ $shown == *Prüfung*Δ*missing.csv* ]] || fail "a console showed $shown"
    fi

    start_sim "$tmp/sim-paths" --listen 127.0.0.1:0
    "${wine_run[@]}" "$windows/programs/morvane-demo.exe" --address "127.0.0.1:$sim_port" \
        --workdir "$win\\demo" --record "$win\\demo.session" --register "$win\\register.sqlite" \
        >"$tmp/demo.out" 2>&1 || rc=$?
    stop_last_sim
    [[ $rc == 0 ]] || fail "morvane-demo ended with $rc: $(cat "$tmp/demo.out")"
    [[ -s $dir/demo/protocol_file.txt && -s $dir/demo.session && -s $dir/register.sqlite ]] ||
        fail "morvane-demo left no report, record or register in $dir: $(ls -R "$dir")"

    # The demo's check, from the register it kept there.
    "${wine_run[@]}" "$windows/programs/morvane-eval.exe" --register "$win\\register.sqlite" \
        --check 1 --out "$win\\again.txt" >"$tmp/again.out" 2>&1 || rc=$?
    [[ $rc == 0 || $rc == 1 ]] || fail "morvane-eval --check ended with $rc: $(cat "$tmp/again.out")"
    cmp -s "$dir/demo/protocol_file.txt" "$dir/again.txt" ||
        fail "the stored check's report differs from the demo's"

    # The window on an X server and in a wine prefix of its own (wine keeps Qt's variables
    # from the program, so it cannot be sent off screen), closed once it has painted.
    command -v xvfb-run >/dev/null || { echo "no xvfb-run"; exit 77; }
    MORVANE_WINEPREFIX=$tmp/prefix MORVANE_EXIT_WHEN_IDLE=1 timeout 120 \
        xvfb-run -a -s "-screen 0 1280x900x24" \
        "${wine_run[@]}" "$windows/app/morvane.exe" --register "$win\\window.sqlite" \
        --record "$win\\window.session" >"$tmp/window.out" 2>&1 || rc=$?
    # That prefix's server ended, so that the prefix can be removed with the rest.
    WINEPREFIX=$tmp/prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$tmp/prefix wineserver -w 2>/dev/null || true
    [[ $rc == 0 ]] || fail "morvane ended with $rc: $(cat "$tmp/window.out")"
    [[ -s $dir/window.sqlite && -f $dir/window.session ]] ||
        fail "morvane made no register or record in $dir: $(ls "$dir")"

    if [[ -f $windows/programs/morvane-sync.exe ]]; then
        # 3: the register was read and the lab, on a closed port, not reached; a register not
        # found would be 1.
        "${wine_run[@]}" "$windows/programs/morvane-sync.exe" --register "$win\\register.sqlite" \
            --lab "host=127.0.0.1 port=1 dbname=lab user=laptop" >"$tmp/sync.out" 2>&1 || rc=$?
        [[ $rc == 3 ]] || fail "morvane-sync ended with $rc: $(cat "$tmp/sync.out")"
    fi
    echo "paths: every file in $dir, as named: $(cd "$dir" && ls | tr '\n' ' ')"
}

case $check in
    eval) check_eval ;;
    certificate) check_certificate ;;
    demo) check_demo ;;
    window) check_window ;;
    installer) check_installer ;;
    paths) check_paths ;;
    *) fail "unknown check $check" ;;
esac
