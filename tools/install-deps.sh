#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and the machine lacks.
# OpenBLAS takes the libblas.so.3 alternative from Debian's reference BLAS, which SuiteSparse
# brings: the direct solver's factorisation then runs 2 to 5 times faster, on one thread.
set -euo pipefail
pkgs=(cmake g++ make zlib1g-dev libboost-dev flex libfl-dev bison libgtest-dev libsuitesparse-dev
      libopenblas0-pthread)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
