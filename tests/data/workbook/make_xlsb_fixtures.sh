#!/usr/bin/env bash
# Regenerates the .xlsb fixtures with SheetJS (npm package "xlsx", installed into a temporary
# folder). LibreOffice and Gnumeric read .xlsb but cannot write it.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
npm install --silent --prefix "$tmp" xlsx >/dev/null
NODE_PATH="$tmp/node_modules" node make_xlsb_fixtures.js
