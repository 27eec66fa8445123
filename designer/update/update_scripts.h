#pragma once

// The two shell scripts of the Linux installation. Fixed texts: every value reaches them as a
// positional argument and is quoted at each use, so nothing from outside is ever shell code.

namespace tmsl {

// Runs as the user, detached, after the studio asked to close:
// $1 pkexec, $2 pid, $3 package, $4 digest, $5 staging folder, $6 relaunch (0|1), $7 install script.
inline constexpr char kUpdateLaunchScript[] = R"SH(PKEXEC=$1
PID=$2
PACKAGE=$3
DIGEST=$4
STAGING=$5
RELAUNCH=$6
SCRIPT=$7
WAIT_TRIES=600
LOG="$STAGING/install.log"
"$PKEXEC" /bin/sh -c "$SCRIPT" tamsel-update "$PID" "$PACKAGE" "$DIGEST" >"$LOG" 2>&1
STATUS=$?
TRIES=0
while kill -0 "$PID" 2>/dev/null && [ "$TRIES" -lt "$WAIT_TRIES" ]; do
    sleep 0.2
    TRIES=$((TRIES + 1))
done
if [ "$STATUS" -eq 0 ]; then
    rm -rf -- "$STAGING"
else
    {
        printf 'pkexec exit status %s\n' "$STATUS"
        tail -n 20 -- "$LOG" 2>/dev/null
    } >"$STAGING/update-failed.txt"
fi
if [ "$RELAUNCH" = 1 ]; then
    nohup /usr/bin/tamsel-studio >/dev/null 2>&1 </dev/null &
fi
exit 0
)SH";

// Runs as root through pkexec: $1 pid, $2 package, $3 digest. The package is copied into a
// private folder first and only the copy is checked and installed, so the user-writable original
// can change nothing after the checks. Root never writes into the staging folder.
inline constexpr char kUpdateInstallScript[] = R"SH(set -eu
umask 077
APT_GET=/usr/bin/apt-get
DPKG_QUERY=/usr/bin/dpkg-query
WAIT_TRIES=600
refuse() {
    printf '%s\n' "$1" >&2
    exit 1
}
[ "$#" -eq 3 ] || refuse "usage: tamsel-update PID PACKAGE DIGEST"
pid=$1
package=$2
digest=$3
case "$pid" in
    '' | *[!0-9]*) refuse "invalid process id" ;;
esac
case "$digest" in
    *[!0-9a-f]*) refuse "invalid digest" ;;
esac
[ "${#digest}" -eq 64 ] || refuse "invalid digest"
if [ -L "$package" ]; then
    refuse "the package is a symbolic link"
fi
[ -f "$package" ] || refuse "the package is not a regular file"
work=$(mktemp -d /tmp/tamsel-update.XXXXXX)
trap 'rm -rf -- "$work"' EXIT
trap 'exit 1' HUP INT TERM
copy="$work/package.deb"
cp -P -- "$package" "$copy"
# The original may have been swapped for a link after the test above; the copy cannot be.
if [ -L "$copy" ] || [ ! -f "$copy" ]; then
    refuse "the package is a symbolic link"
fi
sum=$(sha256sum <"$copy")
sum=${sum%% *}
[ "$sum" = "$digest" ] || refuse "the package does not match the release"
name=$(dpkg-deb --field "$copy" Package 2>/dev/null) || name=
[ "$name" = tamsel-studio ] || refuse "not a Tamsel Studio package"
arch=$(dpkg-deb --field "$copy" Architecture 2>/dev/null) || arch=
[ "$arch" = "$(dpkg --print-architecture)" ] || refuse "the package is for another architecture"
version=$(dpkg-deb --field "$copy" Version 2>/dev/null) || version=
installed=$("$DPKG_QUERY" --show --showformat='${Version}' tamsel-studio 2>/dev/null) || installed=
if [ -n "$installed" ]; then
    dpkg --compare-versions "$version" gt "$installed" ||
        refuse "the package is not newer than the installed version"
fi
chmod 755 "$work"
chmod 644 "$copy"
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -le "$WAIT_TRIES" ] || refuse "Tamsel Studio did not exit"
    sleep 0.2
done
status=0
DEBIAN_FRONTEND=noninteractive "$APT_GET" --yes --no-remove install "$copy" || status=$?
exit "$status"
)SH";

} // namespace tmsl
