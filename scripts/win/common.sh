# Shared by scripts/windows and scripts/test --windows: the Debian packages the Windows build
# needs, the source entries for `apt-get source`, and where the cross-built Qt lives.
# Sourced, not run.

win_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_cache=${MORVANE_WINDOWS_CACHE:-/var/cache/morvane-windows}
win_qt_version=6.4.2
win_triplet=x86_64-w64-mingw32

win_sudo=()
if [[ $(id -u) -ne 0 ]]; then
    win_sudo=(sudo)
fi

win_install_packages() {
    "$win_root/scripts/setup" --windows
}

# `apt-get source` needs a deb-src entry. Add one for exactly the archive apt already takes
# qt6-base-dev from, with the same options (signed-by and so on), so nothing new is trusted.
win_ensure_deb_src() {
    if apt-get source --print-uris qt6-base >/dev/null 2>&1; then
        return 0
    fi
    local uri
    uri=$(apt-cache policy qt6-base-dev | awk '/^ +[0-9]+ (https?|file):/ {print $2; exit}')
    if [[ -z $uri ]]; then
        echo "windows: cannot tell which archive qt6-base-dev comes from" >&2
        return 1
    fi
    win_write_deb_src "$uri" /etc/apt || return 1
    "$win_root/scripts/wait-for-apt" windows
    "${win_sudo[@]}" apt-get update -qq
}

# Writes deb-src entries for the archive URI, copied from the entries in APT_DIR (/etc/apt) that
# name it, into APT_DIR/sources.list.d/morvane-deb-src.sources (stanzas) and .list (one-line
# entries): the two forms cannot share a file, and only a form found gets one.
win_write_deb_src() {
    local uri=$1 apt_dir=$2
    local out_dir=$apt_dir/sources.list.d tmp f
    local out=$out_dir/morvane-deb-src
    tmp=$(mktemp)
    for f in "$out_dir"/*.sources; do
        [[ -e $f && $f != "$out.sources" ]] || continue
        # Copy every enabled deb822 stanza that names this archive, as deb-src.
        awk -v uri="$uri" '
            function flush() {
                if (n && types && uris && !disabled) { for (i = 1; i <= n; i++) print lines[i]; print "" }
                n = 0; types = uris = disabled = 0
            }
            /^[ \t]*$/ { flush(); next }
            /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) types = 1; lines[++n] = "Types: deb-src"; next }
            /^URIs:/ { u = $0; sub(/\/+$/, "", u); if (index(u, uri) || index(u, substr(uri, 1, length(uri) - 1))) uris = 1 }
            /^Enabled:[ \t]*no/ { disabled = 1 }
            { lines[++n] = $0 }
            END { flush() }' "$f" >>"$tmp"
    done
    for f in "$apt_dir/sources.list" "$out_dir"/*.list; do
        [[ -e $f && $f != "$out.list" ]] || continue
        # One-line entries: "deb [options] URI suite components".
        awk -v uri="$uri" '$1 == "deb" && index($0, uri) { $1 = "deb-src"; print }' "$f" >>"$tmp"
    done
    local one_line stanzas
    one_line=$(grep '^deb-src ' "$tmp" || true)
    stanzas=$(grep -v '^deb-src ' "$tmp" || true)
    rm -f "$tmp"
    if [[ -z $one_line && -z ${stanzas//[[:space:]]/} ]]; then
        echo "windows: found no source entry for $uri to copy as deb-src" >&2
        return 1
    fi
    if [[ -n $one_line ]]; then
        printf '%s\n' "$one_line" | "${win_sudo[@]}" tee "$out.list" >/dev/null
        "${win_sudo[@]}" chmod 644 "$out.list"
    fi
    if [[ -n ${stanzas//[[:space:]]/} ]]; then
        printf '%s\n' "$stanzas" | "${win_sudo[@]}" tee "$out.sources" >/dev/null
        "${win_sudo[@]}" chmod 644 "$out.sources"
    fi
}
