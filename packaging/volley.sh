#!/bin/sh
# Starts the game in its data folder, since it reads its files from the
# working directory. The folders are found from where this script lies, so an
# unpacked tree runs from any prefix.
here=$(dirname "$(readlink -f "$0")")
data="$here/../share/games/volley"
game="$here/../lib/games/volley/volley"
if ! cd "$data" 2>/dev/null; then
    echo "volley: cannot enter the game's data folder $data" >&2
    exit 1
fi
exec "$game" "$@"
