#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/*.txt that are missing, then
# the npm packages of the tool's map data (tools/twostar/web) as locked.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
missing=()
for pkg in $(grep -hv '^#' tools/deps/*.txt | sort -u); do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's nodejs comes without npm, other builds of it with: install it only when missing.
web=tools/twostar/web
if ! command -v npm >/dev/null; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends npm
fi
# Again only when the lock file changed since the last install.
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json)
fi
