#!/usr/bin/env bash
# Installs what training the line reader needs (Debian packages): PyTorch with
# OpenBLAS, the word lists the texts come from and the fonts lines are drawn
# in, beside those ./setup.sh installs. Building and running the library need
# none of this; ./setup.sh never trains.
set -euo pipefail
PACKAGES=(
  python3-torch libopenblas0-pthread python3-numpy python3-pil python3-pytest
  wamerican wbritish
  fonts-noto-core fonts-crosextra-caladea fonts-linuxlibertine fonts-ebgaramond fonts-cantarell
  fonts-go fonts-hack fonts-oxygen fonts-cabin fonts-comfortaa fonts-league-spartan
  fonts-quicksand fonts-sil-gentium fonts-noto-mono fonts-oldstandard fonts-sil-charis fonts-jura
  fonts-inconsolata
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup-training: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
