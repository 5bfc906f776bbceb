#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it beside its four sounds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" play
cmake -S "$top" -B "$top/build-play" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build "$top/build-play" -j"$(nproc)" --target quellmarch >/dev/null
# The build writes a launcher beside the game, as the install does, that finds
# the game beside it and the sounds in the tree: the game runs in sounds/, and
# a start-up without sound is explained as in an installed game.
exec sh "$top/build-play/quellmarch-launcher"
