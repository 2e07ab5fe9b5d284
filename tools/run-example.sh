#!/usr/bin/env bash
# Runs the bundled example case with the given tirvo binary.
set -euo pipefail
bin=$(realpath "$1")
"$bin"
