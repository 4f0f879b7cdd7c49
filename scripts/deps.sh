#!/usr/bin/env bash
# deps.sh [PACKAGE...]: installs the Debian packages that building and testing
# need, or the named ones (only the missing ones; the package lists are
# refreshed first when anything is missing). Packages of the i386
# architecture (wine32:i386) enable that architecture first.
set -euo pipefail
# duktape-dev: the simulated machine's proxy scripts; tinyproxy-bin: the proxy the tests start.
sim=(cmake g++ make ninja-build ccache pkg-config libcjson-dev libgtest-dev libgmock-dev
     libcurl4-openssl-dev zlib1g-dev libexpat1-dev libminizip-dev nginx-light openssl libssl-dev
     libcpp-httplib-dev duktape-dev tinyproxy-bin)
win=(dpkg-dev googletest gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
     binutils-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386 wine64 nsis fonts-wqy-microhei)
# The .NET Framework probe: Mono's C# compiler with the framework 2.0
# reference assemblies (both builds), Mono's runtime to test it (Linux build;
# mono-devel brings the framework assemblies the probe loads).
dotnet=(mono-devel mono-runtime)
# The release (scripts/release.sh): Authenticode signing and its test
# certificate, and the network namespace its Wine run is kept in.
release=(osslsigncode openssl iproute2)
if [ $# -gt 0 ]; then packages=("$@"); else packages=("${sim[@]}" "${win[@]}" "${dotnet[@]}" "${release[@]}"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
