#!/bin/sh
# Starts the match server, which lies beside the game. Found from where this
# script lies, so an unpacked tree runs from any prefix; it runs in the
# caller's folder, where --page and --record name their folders.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/games/volley/volley-server" "$@"
