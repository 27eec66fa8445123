#!/bin/sh
# Runs CMD... against a real gnome-keyring on a private session bus, in a throw-away home:
#   tests/support/run-with-keyring.sh CMD...
# The bus, the daemon and the folders go away with the command. Exits 77 (skip) only when a needed
# program is not installed (tools/setup installs them); a keyring that starts but cannot store and
# give back a probe secret fails loudly.
set -eu

for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run-with-keyring: $tool is not installed (tools/setup installs it); keyring tests skipped" >&2
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/home" "$scratch/runtime"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime" QTKEYCHAIN_BACKEND=libsecret TMSL_KEYRING_SESSION=1
# qtkeychain picks KWallet on a KDE desktop; the private bus has only the Secret Service.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID

# With --unlock the daemon reads the password from standard input and creates the login keyring
# when it is missing, so no prompt appears.
status=0
dbus-run-session -- sh -c '
  if ! printf %s test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "run-with-keyring: gnome-keyring-daemon did not start" >&2
    exit 1
  fi
  if ! printf %s tamsel-probe | secret-tool store --label="Tamsel keyring probe" tamsel-probe 1 ||
     [ "$(secret-tool lookup tamsel-probe 1)" != tamsel-probe ]; then
    echo "run-with-keyring: the keyring does not store and give back a probe secret" >&2
    exit 1
  fi
  secret-tool clear tamsel-probe 1
  exec "$@"' sh "$@" || status=$?
exit "$status"
