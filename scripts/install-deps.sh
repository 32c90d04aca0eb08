#!/usr/bin/env bash
# Installs every Debian package the project needs. Does nothing when all are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format clang-tidy
  # libraries
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libcli11-dev libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # SHA-256 of the recovery report
  libssl-dev
  # image formats (EWF, VHD/VHDX, VMDK, QCOW)
  libewf-dev libvhdi-dev libvmdk-dev libqcow-dev
  # fixture makers and peer tools of the tests
  xfsprogs e2fsprogs dosfstools mtools ntfs-3g exfatprogs hfsutils testdisk
  fdisk gdisk lvm2 sleuthkit ldmtool util-linux xz-utils gddrescue fuse3 libfuse3-dev libjpeg-turbo-progs attr
  qemu-utils ewf-tools
  # the read-only test watches the opens of the sources
  strace
  # benchmarks (peak memory)
  time
  # installation and the Debian package: the icon's sizes, dpkg-shlibdeps
  librsvg2-bin dpkg-dev python3
  # the recovery report is checked as XML
  libxml2-utils
  # GUI tests without a display, and a font for the Chinese texts of the screenshots
  xvfb xauth fonts-wqy-microhei
  # Qt's own translations (its dialogs' buttons in Chinese)
  qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
