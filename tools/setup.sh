#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/*.txt that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for pkg in $(grep -hv '^#' tools/deps/*.txt | sort -u); do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
