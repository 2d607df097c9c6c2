#!/usr/bin/env bash
# Installs the peer tools of the job benchmarks (not needed to build or test acctsort):
# pandas + openpyxl, xlsx2csv, GNU time, ISA-L's igzip, a German locale for GNU sort, and from
# npm SheetJS and DuckDB's node binding (into bench/jobs/peers/node_modules; DuckDB has no
# Debian package).
set -euo pipefail
cd "$(dirname "$0")"

packages=(python3 python3-pandas python3-openpyxl xlsx2csv time locales coreutils isal)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

command -v npm >/dev/null || { echo "setup: npm is needed for the SheetJS and DuckDB peers" >&2; exit 1; }
if [ ! -d peers/node_modules/xlsx ] || [ ! -d peers/node_modules/@duckdb/node-api ]; then
  (cd peers && npm install --no-audit --no-fund --silent)
fi
