#!/usr/bin/env bash
# Runs the bundled example case, a WR-90 waveguide section swept from 8 to 12 GHz, with the given
# tirvo binary in a scratch directory next to it, then shows the S-parameters the run wrote.
set -euo pipefail
bin=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
run_dir="$(dirname "$bin")/example-run"
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$root"/examples/wr90/wr90*.dat "$run_dir"/
cd "$run_dir"
echo "Running the WR-90 example in $run_dir (console in wr90.log)..."
if ! "$bin" wr90 > wr90.log; then
  tail -n 20 wr90.log
  echo "The example run failed." >&2
  exit 1
fi
tail -n 2 wr90.log
echo
echo "S-parameters of the WR-90 section (port 0 excited at z = 0, port 1 at z = L):"
echo "columns: frequency (Hz), |S| (dB), |S|, phase (rad)"
for f in S11.dat S12.dat; do
  echo
  cat "$f"
done
