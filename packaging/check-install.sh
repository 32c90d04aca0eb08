#!/usr/bin/env bash
# Checks what an installation and the Debian package of a build hold:
#   check-install.sh BUILD_DIR
# Installs into a fresh prefix and expects the programs, the help, the translation, the
# desktop entry with its icons and the man page (which must render and name every command);
# then builds the package with cpack, expects its dependencies on the image libraries, and runs
# `vellumar --help` from the unpacked package.
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/stage" >/dev/null
cd "$work/stage"
expected=(bin/vellumar share/man/man1/vellumar.1.gz share/vellumar/translations/vellumar_en.qm)
if [ -e "$build/src/app/vellumar-gui" ]; then
  expected+=(bin/vellumar-gui share/vellumar/help/index.html share/vellumar/help/index.zh_CN.html share/vellumar/help/help.css
             share/applications/vellumar-gui.desktop share/icons/hicolor/scalable/apps/vellumar.svg)
  command -v rsvg-convert >/dev/null &&
    for size in 16 32 48 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/vellumar.png"); done
  grep -qx 'Exec=vellumar-gui %F' share/applications/vellumar-gui.desktop || fail "desktop entry: no Exec"
  grep -qx 'Icon=vellumar' share/applications/vellumar-gui.desktop || fail "desktop entry: no Icon"
fi
for f in "${expected[@]}"; do [ -f "$f" ] || fail "not installed: $f"; done

# The man page: rendered without warnings, with every command of the help.
page=$(MANWIDTH=100 man --warnings -l share/man/man1/vellumar.1.gz 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man page warnings: $(cat "$work/man.err")"
for command in $(bin/vellumar --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {print $1}'); do
  grep -q "vellumar $command \[OPTIONS\]" <<<"$page" || fail "man page: no usage of $command"
done

command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "no cpack or dpkg-deb: package not checked"; exit 0; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
deb=$(ls "$work"/package/vellumar_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libewf2 libvhdi1 libvmdk1 libqcow1; do
  grep -q "$library" <<<"$depends" || fail "package does not depend on $library: $depends"
done
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/vellumar" --help | grep -q '^Usage: ' || fail "vellumar --help of the package"
echo "check-install: installation and package complete"
