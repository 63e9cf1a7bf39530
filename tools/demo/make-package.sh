#!/usr/bin/env bash
# make-package.sh <out dir>: builds the demo package with wixl, adds the
# licence cabinet as stream "lang.cab" and makes a banner image.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'Korvan Tessaro 5 (demo package)\r\nInstalled by the network installer demo.\r\n' > readme.txt
cat > eula.rtf <<'RTF'
{\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}}\f0\fs16
{\b KORVAN TESSARO 5 END USER LICENCE AGREEMENT (DEMO)}\par\par
This is the licence text of the demo package that the local vendor service 
hands out. It is shown by the installer's licence page.\par
}
RTF
gcab -c lang.cab eula.rtf
wixl -o package.msi "$here/package.wxs"
msibuild package.msi -a lang.cab lang.cab
cp package.msi "$out/KorvanTessaro5.msi"
echo "$out/KorvanTessaro5.msi"
