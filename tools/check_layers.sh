#!/bin/bash
# Checks the floors of docs/conventions.md: no folder includes a header of a folder on a floor
# above its own (or of another folder on its own floor, but for the program's main in app/,
# which picks the window or the command line), and no thread starts outside threads/.
#   tools/check_layers.sh [SOURCE_DIR]
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2
declare -A floor=([platform]=0 [cells]=1 [threads]=1 [workbook]=2 [toolkit]=2 [core]=3 [grids]=3 [cli]=4
  [app]=4 [gallery]=4)
declare -A home  # header name -> its folder
for dir in "${!floor[@]}"; do
  while IFS= read -r header; do home[$(basename "$header")]=$dir; done \
    < <(find "$dir" -name '*.h')
done
failed=0
for dir in "${!floor[@]}"; do
  while IFS=: read -r file header; do
    header=$(basename "${header//\"/}")
    to=${home[$header]:-}
    [ -z "$to" ] || [ "$to" = "$dir" ] && continue
    [ "$file" = app/project1.cpp ] && [ "$to" = cli ] && continue
    if [ "${floor[$to]}" -ge "${floor[$dir]}" ]; then
      echo "$file includes $header of $to/ (floor ${floor[$to]}, its own ${floor[$dir]})"
      failed=1
    fi
  done < <(grep -rHo '^#include "[^"]*"' --include='*.h' --include='*.cpp' "$dir" |
    sed 's/#include //')
done
if grep -rnE 'std::(thread|jthread|async)\b' --include='*.h' --include='*.cpp' \
  cells workbook toolkit core grids cli app gallery tests bench; then
  echo "threads start outside threads/ (use its pool)"
  failed=1
fi
exit $failed
