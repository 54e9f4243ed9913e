#!/usr/bin/env bash
# Signs the release exe with Authenticode, as the `sign` target runs it
# (cmake/Signing.cmake; the settings are described in docs/signing.md):
#
#   sign-exe.sh --in EXE --out SIGNED --osslsigncode PATH --openssl PATH
#               --time UNIX-SECONDS (--pkcs12 FILE | --cert FILE --key FILE)
#               [--password-file FILE] [--timestamp-url URL] [--ca-file FILE]
#
# The password is the first line of --password-file (without its line end;
# nothing after it counts) or else the environment variable
# SET_STATIC_IP_SIGN_PASSWORD. Either way it ends up in that variable of this
# script: openssl reads it from there (env:), osslsigncode through a pipe. It
# is never on a command line, never written to a file and never printed.
#
# Everything happens in a private directory beside SIGNED: the certificate
# is checked (code signing, valid now), the exe signed and verified, and only
# then renamed into place with its .sha256. SIGNED is removed first, so after
# any failure there is no signed exe at all, neither half-made nor stale.
set -euo pipefail

password_variable=SET_STATIC_IP_SIGN_PASSWORD
in="" out="" osslsigncode="" openssl="" time="" pkcs12="" cert="" key=""
password_file="" timestamp_url="" ca_file=""
while (($#)); do
  case $1 in
    --in) in=$2 ;;
    --out) out=$2 ;;
    --osslsigncode) osslsigncode=$2 ;;
    --openssl) openssl=$2 ;;
    --time) time=$2 ;;
    --pkcs12) pkcs12=$2 ;;
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --password-file) password_file=$2 ;;
    --timestamp-url) timestamp_url=$2 ;;
    --ca-file) ca_file=$2 ;;
    *) echo "sign-exe.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

fail() {
  echo "error: signing $(basename "$out"): $*" >&2
  exit 1
}

rm -f "$out" "$out.sha256"
mkdir -p "$(dirname "$out")"
work=$(mktemp -d "$(dirname "$out")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
# An interrupted build still runs the EXIT trap.
trap 'exit 1' INT TERM HUP

# The setting that names the certificate, and what it says, for messages.
if [[ -n $pkcs12 ]]; then
  source_setting="SET_STATIC_IP_SIGN_PKCS12 ($pkcs12)"
else
  source_setting="SET_STATIC_IP_SIGN_CERT ($cert)"
fi
for pair in "SET_STATIC_IP_SIGN_PKCS12|$pkcs12" "SET_STATIC_IP_SIGN_CERT|$cert" \
            "SET_STATIC_IP_SIGN_KEY|$key" "SET_STATIC_IP_SIGN_PASSWORD_FILE|$password_file" \
            "SET_STATIC_IP_SIGN_CA_FILE|$ca_file"; do
  setting=${pair%%|*} file=${pair#*|}
  if [[ -n $file && ! -r $file ]]; then
    fail "$setting is \"$file\", which cannot be read"
  fi
done

# Where the password comes from: openssl's -passin form, and its setting.
if [[ -n $password_file ]]; then
  if [[ -n ${!password_variable+set} ]]; then
    fail "both SET_STATIC_IP_SIGN_PASSWORD_FILE and the environment variable" \
         "$password_variable are set: give the password in one of them"
  fi
  # The first line only, for openssl and osslsigncode alike (osslsigncode's
  # -readpass would take the whole file). A last line without its line end
  # is read too; read then answers non-zero.
  IFS= read -r "$password_variable" <"$password_file" || true
  export "$password_variable"
  passin="env:$password_variable" password_setting="SET_STATIC_IP_SIGN_PASSWORD_FILE ($password_file)"
elif [[ -n ${!password_variable+set} ]]; then
  passin="env:$password_variable" password_setting="the environment variable $password_variable"
elif [[ -n $pkcs12 ]]; then
  fail "SET_STATIC_IP_SIGN_PKCS12 needs its password: set the environment variable" \
       "$password_variable or SET_STATIC_IP_SIGN_PASSWORD_FILE"
else
  # A PEM key without a password: an empty one, so openssl never prompts.
  export "$password_variable="
  passin="env:$password_variable" password_setting=""
fi

# The signer's certificate, alone, as PEM. Reading a PKCS#12 file proves the
# password (-legacy: files exported by older Windows use RC2 or 3DES).
signer=$work/signer.pem
if [[ -n $pkcs12 ]]; then
  if ! "$openssl" pkcs12 -legacy -in "$pkcs12" -passin "$passin" -nokeys -clcerts \
         -out "$signer" 2>"$work/openssl.err"; then
    if grep -qi "invalid password\|mac verify" "$work/openssl.err"; then
      fail "wrong password in $password_setting for $source_setting"
    fi
    fail "$source_setting cannot be read as PKCS#12: $(head -n 3 "$work/openssl.err")"
  fi
  if ! grep -q "BEGIN CERTIFICATE" "$signer"; then
    fail "$source_setting holds no certificate with its private key"
  fi
else
  if ! "$openssl" x509 -in "$cert" -out "$signer" 2>"$work/openssl.err"; then
    fail "$source_setting is not a PEM certificate: $(head -n 3 "$work/openssl.err")"
  fi
  # The key must open with the password given and belong to the certificate.
  if ! "$openssl" pkey -in "$key" -passin "$passin" -pubout -out "$work/key.pub" \
         2>"$work/openssl.err"; then
    if [[ -n $password_setting ]]; then
      fail "SET_STATIC_IP_SIGN_KEY ($key) cannot be read with the password in $password_setting"
    fi
    fail "SET_STATIC_IP_SIGN_KEY ($key) cannot be read without a password: if it is" \
         "encrypted, set $password_variable or SET_STATIC_IP_SIGN_PASSWORD_FILE"
  fi
  "$openssl" x509 -in "$signer" -noout -pubkey >"$work/cert.pub"
  if ! cmp -s "$work/key.pub" "$work/cert.pub"; then
    fail "SET_STATIC_IP_SIGN_KEY ($key) is not the key of $source_setting"
  fi
fi

# The certificate must be one for code signing, and valid now: Windows
# refuses a signature by anything else, so the build refuses to make one.
subject=$("$openssl" x509 -in "$signer" -noout -subject -nameopt RFC2253)
subject=${subject#subject=}
not_before=$("$openssl" x509 -in "$signer" -noout -startdate)
not_before=${not_before#notBefore=}
not_after=$("$openssl" x509 -in "$signer" -noout -enddate)
not_after=${not_after#notAfter=}
# The usages as ",Name,Name,": openssl prints a header line, then the names
# separated by ", " ("Code Signing", not "Microsoft Commercial Code Signing").
usages() {
  "$openssl" x509 -in "$signer" -noout -ext "$1" 2>/dev/null | sed -n '2,$p' | tr -d ' \n'
}
extended_usage=,$(usages extendedKeyUsage),
key_usage=,$(usages keyUsage),
if [[ $extended_usage != *,CodeSigning,* ]]; then
  fail "$source_setting: the certificate \"$subject\" is not for code signing" \
       "(its extended key usage lacks Code Signing)"
fi
if [[ $key_usage != ,, && $key_usage != *,DigitalSignature,* ]]; then
  fail "$source_setting: the certificate \"$subject\" is not for code signing" \
       "(its key usage lacks Digital Signature)"
fi
if ! "$openssl" x509 -in "$signer" -noout -checkend 0 >/dev/null; then
  fail "$source_setting: the certificate \"$subject\" expired on $not_after"
fi
if (($(date -d "$not_before" +%s) > $(date +%s))); then
  fail "$source_setting: the certificate \"$subject\" is not valid before $not_before"
fi

# Sign. -time fixes the signing-time attribute (OpenSSL would write the
# current time), so the same exe, key and time give the same bytes; a time
# stamp (-ts) is a countersignature by the server and differs every time.
name=$(basename "$out")
sign=("$osslsigncode" sign -h sha256 -n set-static-ip -time "$time")
if [[ -n $pkcs12 ]]; then
  sign+=(-pkcs12 "$pkcs12")
else
  sign+=(-certs "$cert" -key "$key")
fi
if [[ -n $timestamp_url ]]; then
  sign+=(-ts "$timestamp_url")
fi
sign+=(-in "$in" -out "$work/$name")
if [[ -n $password_setting ]]; then
  # printf is a shell builtin: the password goes down the pipe, not into argv.
  signed_ok() { printf '%s\n' "${!password_variable}" | "${sign[@]}" -readpass /dev/stdin; }
else
  signed_ok() { "${sign[@]}" </dev/null; }
fi
if ! signed_ok >"$work/sign.log" 2>&1; then
  fail "osslsigncode could not sign with $source_setting: $(head -n 10 "$work/sign.log")"
fi

# Verify what was made, against the CA file given or the system's.
verify=("$osslsigncode" verify -in "$work/$name")
trusted="the system's CA certificates"
if [[ -n $ca_file ]]; then
  verify+=(-CAfile "$ca_file")
  trusted=$ca_file
fi
if ! "${verify[@]}" >"$work/verify.log" 2>&1; then
  fail "the signed exe does not verify against $trusted (SET_STATIC_IP_SIGN_CA_FILE):" \
       "$(grep -i "error\|fail" "$work/verify.log" | head -n 5)"
fi

chmod --reference="$in" "$work/$name"
(cd "$work" && sha256sum "$name" >"$name.sha256")
mv "$work/$name.sha256" "$out.sha256"
mv "$work/$name" "$out"
echo "signed $out: \"$subject\" (valid until $not_after), SHA-256, signing time" \
     "$(date -u -d "@$time" '+%Y-%m-%d %H:%M:%S UTC'), time stamp: ${timestamp_url:-none}"
