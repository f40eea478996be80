#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (only those missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t pkgs < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
# Tests capture loopback traffic with tshark, whose dumpcap needs the capture rights: root has them, any other user
# only once dumpcap holds them itself (what Debian's "install-setuid" choice of wireshark-common gives its group).
if [ "$(id -u)" -ne 0 ] && command -v dumpcap > /dev/null; then
  dumpcap_path=$(readlink -f "$(command -v dumpcap)")
  if ! getcap "$dumpcap_path" | grep -q cap_net_raw; then
    sudo setcap cap_net_raw,cap_net_admin=eip "$dumpcap_path"
  fi
fi
