#!/usr/bin/env bash
# The main job. The launcher, the patcher and the client are still being
# built; until they exist this builds the optimised programs, assembles the
# install folder and runs, from it, what works end to end today: the framework
# demo, a program on the application framework (command line, dated logs,
# crash reporter, configuration, network start, one application with one
# system) that ends its loop on its own timer. Its log is shown afterwards.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

JOBS=${JOBS:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target mndemo install_folder

install=build/release/install
cp build/release/tools/mndemo/mndemo "$install/"

status=0
(cd "$install" && ./mndemo) || status=$?
echo "--- $install/log:"
for f in "$install"/log/mndemo*; do
  [ -f "$f" ] && { echo "== $f"; tail -n 40 "$f"; }
done
if [ "$status" -eq 0 ]; then
  echo "mndemo ran cleanly."
else
  echo "mndemo failed (exit $status)." >&2
fi
exit "$status"
