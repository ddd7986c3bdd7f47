# Sourced by the Wine test scripts: a throw-away Wine prefix with its background helpers already
# running, removed again when the script exits.

# Debian's 64-bit loader is not on PATH.
wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine64 || command -v wine)

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tidewillow-wine.XXXXXX")
# The menu builder off: shortcuts made in the prefix stay out of the user's own menus.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stop_wine() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT

# Wine's background helpers (wineserver, services, explorer) would inherit the output pipe of
# the first test and keep ctest waiting for ever: start them here, on null streams.
"$wine64" wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
"$wine64" wineboot </dev/null >/dev/null 2>&1
