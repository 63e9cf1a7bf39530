#!/usr/bin/env bash
# make_packages.sh <out dir> <code-signing CA dir> <fail action DLL>
# Builds the test packages with wixl + msibuild (+ gcab or make_cab.py for the
# licence cabinet) and signs them with osslsigncode under the test CA that
# tests/harness/prefix.d/55-codesign-ca.sh trusts in the prefix's machine
# Root store. Every package is per-machine, installs readme.txt into APPDIR
# and records APPDIR and ADMINCFG (see package.wxs).
#
#   valid.msi       signed (SHA-256) by "Korvan Test Publisher"
#   dse.msi         the same, signed with MsiDigitalSignatureEx (-add-msi-dse)
#   sha1.msi        the same, signed with SHA-1
#   unsigned.msi    no signature
#   tampered.msi    valid.msi with one byte of the licence stream changed
#   untrusted.msi   "Korvan Test Publisher" under a root nobody trusts
#   otherpub.msi    "Other Test Publisher" under the trusted root
#   expired.msi     signer certificate valid 2020-2021 only
#   serveronly.msi  signer certificate for server authentication only
#   nolang.msi      signed, without the "lang.cab" stream
#   hostile.msi     signed, "lang.cab" holds names that must not leave the folder
#   fail.msi        signed; a DLL custom action (fail_action.c) sends the error
#                   "NI test package: this installation fails on purpose." and
#                   ends the installation with 1603
#   reboot.msi      signed; ScheduleReboot makes the installation return 3010
#                   (the removal does not ask for a restart)
# lang.cab of every package but hostile and nolang: eula.rtf and readme.txt,
# both last written 2024-05-06 07:08:10; hostile's cabinet entries carry
# 2026-12-18 12:34:56.
# Also written: digests.txt (per signed package: name, digest in the
# signature, digest osslsigncode calculates, calculated pre-hash or -), the
# files of lang.cab under lang/ (with their times), and .stamp.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
ca=$2
faildll=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
[ -f "$faildll" ] || { echo "missing custom action DLL: $faildll" >&2; exit 1; }
bash "$here/codesign_ca.sh" "$ca"
ca=$(cd "$ca" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

t() { timeout 120 "$@"; }

printf 'Korvan Tessaro 5 (test package)\r\n' > readme.txt
cp "$faildll" fail_action.dll  # wixl takes source files relative to here
mkdir -p lang
cat > lang/eula.rtf <<'RTF'
{\rtf1\ansi\deff0{\fonttbl{\f0 Tahoma;}}\f0\fs16
{\b KORVAN TESSARO 5 END USER LICENCE AGREEMENT (TEST)}\par\par
Licence text of the test packages. NI-TAMPER-MARK-0\par
}
RTF
printf 'Second licence file of the test packages.\r\n' > lang/readme.txt
# Fixed last-write times, so a test can tell that extraction keeps the
# cabinet's times: 2024-05-06 07:08:10 (UTC as the cabinet stores it).
touch -d '2024-05-06 07:08:10 UTC' lang/eula.rtf lang/readme.txt
(cd lang && TZ=UTC t gcab -c ../lang.cab eula.rtf readme.txt)

printf 'outside the folder\r\n' > hostile.txt
t python3 "$here/make_cab.py" hostile.cab eula.rtf lang/eula.rtf \
  'C:\ni-hostile-drive.txt' hostile.txt \
  'C:ni-hostile-drive-relative.txt' hostile.txt \
  '\ni-hostile-rooted.txt' hostile.txt \
  '..\ni-hostile-up.txt' hostile.txt \
  '../ni-hostile-up-slash.txt' hostile.txt \
  'sub\ni-hostile-nested.txt' hostile.txt \
  'sub/ni-hostile-slash.txt' hostile.txt \
  '..' hostile.txt \
  '/ni-hostile-unix-rooted.txt' hostile.txt

# The MoveFile row: SourceName empty means SourceFolder's property (ADMINCFG)
# holds the full path of the file itself.
MOVEFILE_SQL="CREATE TABLE \`MoveFile\` (\`FileKey\` CHAR(72) NOT NULL, \`Component_\` CHAR(72) NOT NULL, \`SourceName\` CHAR(255) LOCALIZABLE, \`DestName\` CHAR(255) LOCALIZABLE, \`SourceFolder\` CHAR(72), \`DestFolder\` CHAR(72) NOT NULL, \`Options\` SHORT NOT NULL PRIMARY KEY \`FileKey\`)"
MOVEFILE_ROW="INSERT INTO \`MoveFile\` (\`FileKey\`, \`Component_\`, \`DestName\`, \`SourceFolder\`, \`DestFolder\`, \`Options\`) VALUES ('AdminCfgCopy', 'MainComponent', 'admin.cfg', 'ADMINCFG', 'APPDIR', 0)"
sequence() {  # msi action number [condition]
  t msibuild "$1" -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('$2', '${4:-}', $3)"
}
base() {  # variant out.msi
  t wixl -D Variant="$1" -D FailDll=fail_action.dll -o "$2" "$here/package.wxs"
  t msibuild "$2" -q "$MOVEFILE_SQL" -q "$MOVEFILE_ROW"
  sequence "$2" MoveFiles 3800
}
signed() {  # in out cert [extra osslsigncode options]
  local in=$1 o=$2 cert=$3
  shift 3
  rm -f "$o"  # osslsigncode does not overwrite
  t osslsigncode sign -certs "$ca/$cert.pem" -key "$ca/$cert.key" -h sha256 \
    -n "Korvan Tessaro 5" "$@" -in "$in" -out "$o" >/dev/null
}

base valid plain.msi
cp plain.msi nolang-plain.msi
t msibuild plain.msi -a lang.cab lang.cab
cp plain.msi hostile-plain.msi
t msibuild hostile-plain.msi -a lang.cab hostile.cab

cp plain.msi "$out/unsigned.msi"
signed plain.msi "$out/valid.msi" signer
signed plain.msi "$out/dse.msi" signer -add-msi-dse
signed plain.msi "$out/sha1.msi" signer -h sha1
signed plain.msi "$out/untrusted.msi" untrusted -ac "$ca/otherca.pem"
signed plain.msi "$out/otherpub.msi" other
signed plain.msi "$out/expired.msi" expired
signed plain.msi "$out/serveronly.msi" serveronly
signed nolang-plain.msi "$out/nolang.msi" signer
signed hostile-plain.msi "$out/hostile.msi" signer

base fail fail-plain.msi
t msibuild fail-plain.msi -a lang.cab lang.cab
signed fail-plain.msi "$out/fail.msi" signer

base reboot reboot-plain.msi
t msibuild reboot-plain.msi -a lang.cab lang.cab
sequence reboot-plain.msi ScheduleReboot 6650 "NOT REMOVE"
signed reboot-plain.msi "$out/reboot.msi" signer

# One byte of the licence text changes; the signature stream stays as it was.
t python3 - "$out/valid.msi" "$out/tampered.msi" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
mark = b"NI-TAMPER-MARK-0"
at = data.find(mark)
if at < 0 or data.find(mark, at + 1) >= 0:
    sys.exit("tamper mark not found exactly once")
data[at + len(mark) - 1] = ord("1")
open(sys.argv[2], "wb").write(data)
PY

rm -rf "$out/lang"
cp -rp lang "$out/lang"
# The oracle for the product's digest: per signed package, the MSI content
# digest the signature carries and the one osslsigncode calculates, and the
# calculated MsiDigitalSignatureEx pre-hash ("-" where there is none).
: > "$out/digests.txt"
. "$here/digest_row.sh"
for p in valid dse sha1 tampered untrusted otherpub expired serveronly nolang hostile fail reboot; do
  digest_row "$p" "$out/$p.msi" >> "$out/digests.txt"
done
touch "$out/.stamp"
