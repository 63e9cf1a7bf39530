# Sourced by the scripts that make test certificates with openssl:
#   ca_open <dir> <stamp> <first serial>  < extension sections of ca.cnf
#   ca_root <name> <cn> [openssl req arguments...]
#   ca_sign <name> <cn> <issuer> <section> [san [startdate enddate]]
#   ca_close <stamp>
# ca_open works in <dir>, leaves the script when <stamp> says the set is
# complete, and otherwise holds the folder's lock until the script ends.
# Each certificate's key is in <name>.key. Every openssl call is bounded.

ca_t() { timeout 60 "$@"; }

ca_open() {
  mkdir -p "$1"
  cd "$1"
  [ -f "$2" ] && exit 0
  exec 9>.lock
  flock -w 60 9
  [ -f "$2" ] && exit 0
  ca_first_serial=$3
  cat > ca.cnf <<'CNF'
[ ca ]
default_ca = ni
[ ni ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
[ any ]
commonName = supplied
CNF
  cat >> ca.cnf
}

ca_key() { ca_t openssl genrsa -out "$1.key" 2048 2>/dev/null; }

ca_root() {
  local name=$1 cn=$2
  shift 2
  ca_key "$name"
  ca_t openssl req -new -x509 -key "$name.key" -subj "/CN=$cn" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    "$@" -out "$name.pem" 2>/dev/null
}

# A section may name the subject's alternative names as ${ENV::NI_SAN}.
ca_sign() {
  ca_key "$1"
  ca_t openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null
  : > index.txt
  [ -f serial ] || echo "$ca_first_serial" > serial
  local dates=(-days 825)
  [ $# -ge 7 ] && dates=(-startdate "$6" -enddate "$7")
  NI_SAN=${5:-} ca_t openssl ca -batch -config ca.cnf -cert "$3.pem" -keyfile "$3.key" \
    -extensions "$4" "${dates[@]}" -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
  rm -f "$1.csr"
}

# openssl ca also keeps a copy of each certificate under its serial.
ca_close() {
  rm -f ./*.pem.old index.txt* serial* ./[0-9A-F][0-9A-F][0-9A-F][0-9A-F].pem
  touch "$1"
}
