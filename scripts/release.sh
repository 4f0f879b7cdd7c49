#!/usr/bin/env bash
# release.sh: builds kiv.exe as users download it, into build-release/dist/:
#   kiv.exe        the installer, stripped and Authenticode-signed (SHA-256)
#   kiv.exe.debug  its debug information; kiv.exe names it (.gnu_debuglink),
#                  so gdb and addr2line read a crash dump's addresses with it
#   test-ca.pem    the CA of the throwaway signing certificate, when no real
#                  certificate is given
# The build (build-release) is the Windows build of scripts/test.sh made as a
# release: optimised for size with full debug information, each function and
# datum in a section of its own so that the link leaves out what is never
# called (the dependencies of scripts/win-deps.sh are built the same way).
#
# A real certificate:
#   KIV_SIGN_PKCS12         PKCS#12 file with the code-signing certificate,
#                           its key and its chain
#   KIV_SIGN_PASSWORD_FILE  file that holds the PKCS#12 file's password
#   KIV_SIGN_CA_FILE        CA certificates (PEM) the signature is verified
#                           against (default: the system's)
#   KIV_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server; only with it does
#                           signing contact any address
# Without KIV_SIGN_PKCS12 a test CA and a code-signing certificate it issued
# are made for the run (their keys are thrown away).
#
# Then checks the result: the signature verifies (against the test CA or
# KIV_SIGN_CA_FILE, without fetching revocation lists), kiv.exe imports
# Windows' own DLLs only, carries the skin, and starts under Wine (the
# start-up tests of the shell, run against it in a network namespace of its
# own, so it reaches no address at all); and kiv.exe is at most
# KIV_RELEASE_MAX_BYTES bytes (1 MiB). Fails when any check fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true  # see build.sh
build=$root/build-release
dist=$build/dist
max_bytes=${KIV_RELEASE_MAX_BYTES:-1048576}
started=$(date +%s)
bash "$root/scripts/deps.sh"

echo "== build $build"
win_deps=$(bash "$root/scripts/win-deps.sh")
flags="-Os -g -DNDEBUG -ffunction-sections -fdata-sections"
# Test discovery at test time: the build itself runs no Windows program.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIV_BACKEND=win -DKIV_WIN_DEPS="$win_deps" \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Wl,--gc-sections" -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  $(bash "$root/scripts/build.sh" --launcher) >/dev/null
cmake --build "$build" -j"$(nproc)" --target kiv shell_tests

work=$(mktemp -d "$build/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
quietly() {  # quietly COMMAND...: runs it, showing its output only when it fails
  "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; return 1; }
}

echo "== strip, keeping the debug information apart"
rm -rf "$dist"
mkdir -p "$dist"
built=$build/shell/kiv.exe
i686-w64-mingw32-objcopy --only-keep-debug "$built" "$dist/kiv.exe.debug"
(cd "$dist" && i686-w64-mingw32-objcopy --strip-all --add-gnu-debuglink=kiv.exe.debug "$built" "$work/kiv.exe")

echo "== sign"
sign=(osslsigncode sign -h sha256 -n "KIV installer" -in "$work/kiv.exe" -out "$dist/kiv.exe")
leaf_hash=""
if [ -n "${KIV_SIGN_PKCS12:-}" ]; then
  sign+=(-pkcs12 "$KIV_SIGN_PKCS12")
  if [ -n "${KIV_SIGN_PASSWORD_FILE:-}" ]; then sign+=(-readpass "$KIV_SIGN_PASSWORD_FILE"); fi
  ca_file=${KIV_SIGN_CA_FILE:-/etc/ssl/certs/ca-certificates.crt}
else
  echo "no KIV_SIGN_PKCS12: signing with a throwaway test certificate"
  quietly openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=KIV test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/ca.key" -out "$dist/test-ca.pem"
  quietly openssl req -new -newkey rsa:2048 -nodes -subj "/CN=KIV test code signing" \
    -keyout "$work/leaf.key" -out "$work/leaf.csr"
  printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" >"$work/leaf.ext"
  quietly openssl x509 -req -in "$work/leaf.csr" -CA "$dist/test-ca.pem" -CAkey "$work/ca.key" \
    -set_serial "0x$(openssl rand -hex 8)" -days 30 -extfile "$work/leaf.ext" -out "$work/leaf.pem"
  sign+=(-certs "$work/leaf.pem" -key "$work/leaf.key")
  ca_file=$dist/test-ca.pem
  leaf_hash=$(openssl x509 -in "$work/leaf.pem" -outform DER | sha256sum | cut -d' ' -f1)
fi
if [ -n "${KIV_SIGN_TIMESTAMP_URL:-}" ]; then sign+=(-ts "$KIV_SIGN_TIMESTAMP_URL"); fi
"${sign[@]}"

echo "== verify"
verify=(osslsigncode verify -in "$dist/kiv.exe" -CAfile "$ca_file")
# Newer osslsigncode fetches the revocation lists a certificate points at
# unless told not to; older ones fetch nothing and lack the option.
options=$(osslsigncode verify --help 2>&1 || true)
if [[ $options == *-ignore-cdp* ]]; then verify+=(-ignore-cdp); fi
if [[ -n $leaf_hash && $options == *-require-leaf-hash* ]]; then verify+=(-require-leaf-hash "sha256:$leaf_hash"); fi
"${verify[@]}" || { echo "release: the signature of $dist/kiv.exe does not verify" >&2; exit 1; }

echo "== check the signed kiv.exe"
quietly cmake -DOBJDUMP=i686-w64-mingw32-objdump -DEXE="$dist/kiv.exe" -P "$root/cmake/KivImportCheck.cmake"
echo "imports Windows' own DLLs only"
bytes() { od -An -v -tx1 -w1000000000 "$1"; }  # a file's bytes on one line, as hex
if ! bytes "$dist/kiv.exe" | grep -qF "$(bytes "$build/resources/skin.zip")"; then
  echo "release: $dist/kiv.exe does not carry the skin ($build/resources/skin.zip)" >&2
  exit 1
fi
echo "carries the skin ($(stat -c %s "$build/resources/skin.zip") bytes)"
# The shell's start-up tests run the program beside them: the signed kiv.exe.
mkdir "$work/wine"
cp "$dist/kiv.exe" "$build/shell/shell_tests.exe" "$work/wine/"
run=(bash "$root/scripts/win-run.sh" "$work/wine/shell_tests.exe" --gtest_filter='StartupProcessTest.*')
if unshare --net true 2>/dev/null && command -v ip >/dev/null; then
  run=(unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "${run[@]}")
else
  echo "no network namespace here: kiv.exe runs beside the loopback-only demo platform's lock instead"
fi
# The demo platform's default ports and the demo product's single-instance
# semaphore in the shared Wine prefix are taken while this runs.
quietly flock /tmp/kiv-default-ports.lock "${run[@]}"
grep -E '^\[  (PASSED|SKIPPED) ' "$work/out" || true
echo "starts under Wine"

size=$(stat -c %s "$dist/kiv.exe")
echo "== $dist: kiv.exe $size bytes (at most $max_bytes), kiv.exe.debug $(stat -c %s "$dist/kiv.exe.debug") bytes;" \
  "$(($(date +%s) - started)) s"
if [ "$size" -gt "$max_bytes" ]; then
  echo "release: kiv.exe is $size bytes, over $max_bytes" >&2
  exit 1
fi
