#!/usr/bin/env bash
# The demo's environment keeps a sign-in across a restart: a token kept in one run of
# scripts/with-keyring (its own D-Bus session and keyring daemon) is read back in the next, from the
# same data folder, with no "secure storage is not available" fallback.
set -euo pipefail
probe=$1
with_keyring=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
kept=$("$with_keyring" "$probe" "$data/settings.json" keep "token-$$")
read=$("$with_keyring" "$probe" "$data/settings.json" read)
echo "kept: $kept, read after restart: $read"
[ "$kept" = "token-$$" ] && [ "$read" = "token-$$" ]
! grep -q "token-$$" "$data/settings.json"
