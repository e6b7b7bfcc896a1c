#!/usr/bin/env bash
# Gathers the cross-built programs with the DLLs and Qt plugins they need into a folder, then
# makes the installer (NSIS) and the portable zip from it.
#
#   scripts/win/package.sh BUILD_DIR QT_PREFIX OUT_DIR VERSION
#
# DLLs are found by following the programs' imports through the cross-built Qt, its
# dependencies and the mingw runtime; whatever is not found there is the system's own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$(realpath "$1") qt=$(realpath "$2") out=$(realpath -m "$3") version=$4
name=morvane-$version
stage=$out/$name
rm -rf "$stage" && mkdir -p "$stage"

programs=(app/morvane.exe programs/morvane-eval.exe sim/morvane-sim.exe programs/morvane-demo.exe)
[[ -f $build/programs/morvane-sync.exe ]] && programs+=(programs/morvane-sync.exe)
# The window needs the windows platform and style; morvane-demo runs offscreen; the register
# takes SQLite, the lab register PostgreSQL.
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
    sqldrivers/qsqlite.dll)
[[ -f $qt/plugins/sqldrivers/qsqlpsql.dll && -f $build/programs/morvane-sync.exe ]] &&
    plugins+=(sqldrivers/qsqlpsql.dll)

search=()
for dir in "$qt/bin" "$qt/deps/bin"; do
    [[ -d $dir ]] && search+=("$dir")
done
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    search+=("$(dirname "$("$win_triplet-g++-posix" -print-file-name=$dll)")")
done

for program in "${programs[@]}"; do
    cp "$build/$program" "$stage/"
done
for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/$plugin"
done

# Every DLL the programs and plugins import, and what those import in turn.
imports() { "$win_triplet-objdump" -p "$1" | awk '/DLL Name:/ {print $3}'; }
declare -A seen=()
queue=("$stage"/*.exe)
for plugin in "${plugins[@]}"; do queue+=("$stage/$plugin"); done
while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n ${seen[$key]:-} ]] && continue
        seen[$key]=1
        for dir in "${search[@]}"; do
            found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
            if [[ -n $found ]]; then
                cp "$found" "$stage/"
                queue+=("$stage/$(basename "$found")")
                break
            fi
        done
    done < <(imports "$file")
done

mkdir -p "$stage/data/morvane"
cp "$win_root"/data/{baseline,first,second}.bmp "$stage/data/morvane/"
[[ -f $build/programs/morvane-sync.exe ]] && cp "$win_root/lab/lab_roles.sql" "$stage/data/morvane/"
cp "$win_root/LICENSE" "$stage/LICENSE.txt"
# The simulator's document, which its --help names, and the example series of the README.
cp "$win_root/sim/README.md" "$stage/README.sim.md"
mkdir -p "$stage/examples"
cp "$win_root/docs/example-series.csv" "$stage/examples/"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs "$win_triplet-strip" --strip-unneeded

# The installer lists its files one by one, so that the uninstaller removes exactly those.
list=$out/files.nsh
in_windows() { echo "$1" | tr / '\\'; }
{
    echo '!macro MorvaneInstallFiles'
    (cd "$stage" && find . -type f | sort) | while read -r file; do
        rel=${file#./}
        dir=$(dirname "$rel")
        [[ $dir == . ]] && dir= || dir=\\$(in_windows "$dir")
        printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$dir" "$stage/$rel"
    done
    echo '!macroend'
    echo '!macro MorvaneRemoveFiles'
    (cd "$stage" && find . -type f | sort) | while read -r file; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(in_windows "${file#./}")"
    done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(in_windows "${dir#./}")"
    done
    echo '!macroend'
} >"$list"

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -DVERSION="$version" -DFILES="$list" -DSIZE_KB="$size_kb" \
    -DICON="$win_root/data/icons/morvane.ico" -DOUTFILE="$out/$name-setup.exe" \
    "$win_root/scripts/win/morvane.nsi"
rm -f "$out/$name-portable.zip"
(cd "$out" && zip -qr9 "$name-portable.zip" "$name")
echo "windows: $(du -k "$out/$name-setup.exe" | cut -f1) KiB installer, $(du -k "$out/$name-portable.zip" | cut -f1) KiB zip, $size_kb KiB installed ($(find "$stage" -name '*.dll' | wc -l) DLLs)"
