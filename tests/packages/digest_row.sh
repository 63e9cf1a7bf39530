# Sourced: digest_row <name> <msi> prints "<name> <current> <calculated> <ex>",
# the MSI content digest the package's signature carries, the one osslsigncode
# calculates, and the calculated MsiDigitalSignatureEx pre-hash ("-" where
# there is none); it fails when osslsigncode printed no digest.
digest_row() {
  local report cur calc dse
  report=$(timeout 120 osslsigncode verify -in "$2" 2>/dev/null || true)
  field() { printf '%s\n' "$report" | sed -n "s/^$1 *: *\([0-9A-Fa-f]*\).*/\1/p" | head -1; }
  cur=$(field "Current DigitalSignature")
  calc=$(field "Calculated DigitalSignature")
  dse=$(field "Calculated MsiDigitalSignatureEx")
  [ -n "$cur" ] && [ -n "$calc" ] || { echo "osslsigncode printed no digest for $(basename "$2")" >&2; return 1; }
  printf '%s %s %s %s\n' "$1" "$cur" "$calc" "${dse:--}"
}
