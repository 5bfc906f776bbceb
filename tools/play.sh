#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it beside its four sounds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" play
cmake -S "$top" -B "$top/build-play" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build "$top/build-play" -j"$(nproc)" --target quellmarch >/dev/null
# Started through the installed game's own launcher, so that the game runs in
# sounds/ and a start-up without sound is explained the same way: the launcher
# finds the game and the sounds relative to its own folder, build-play/.
launcher="$top/build-play/quellmarch-launcher"
sed -e 's|@QM_GAME_FROM_BIN@|quellmarch|' -e 's|@QM_DATA_FROM_BIN@|../sounds|' \
    "$top/tools/launcher/quellmarch.in" > "$launcher"
exec sh "$launcher"
