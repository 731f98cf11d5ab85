#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine (as root),
# and builds jsoncpp for the cross target from Debian's source package.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/.deps"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 wine xvfb xauth fonts-wine fonts-liberation imagemagick gcab
  googletest cmake make ninja-build python3 git dpkg-dev ca-certificates openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# jsoncpp's source comes from Debian's source package, which needs a deb-src entry.
srcfile=/etc/apt/sources.list.d/orlith-deb-src.sources
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  {
    echo "Types: deb-src"
    echo "URIs: http://deb.debian.org/debian"
    echo "Suites: bookworm bookworm-updates"
    echo "Components: main"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  } > "$srcfile"
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ] || [ ! -d "$deps/jsoncpp-mingw" ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$deps/jsoncpp-mingw/lib/libjsoncpp.a" ]; then
  rm -rf "$deps/jsoncpp-src" "$deps/jsoncpp-build" "$deps/jsoncpp-mingw"
  mkdir -p "$deps/jsoncpp-src"
  ( cd "$deps/jsoncpp-src" && apt-get source --download-only -qq libjsoncpp >/dev/null 2>&1 \
      && dpkg-source -x --no-check ./*.dsc src >/dev/null )
  cmake -S "$deps/jsoncpp-src/src" -B "$deps/jsoncpp-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
    -DJSONCPP_WITH_CMAKE_PACKAGE=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_SHARED_LIBS=OFF -DBUILD_OBJECT_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$deps/jsoncpp-mingw" >/dev/null
  cmake --build "$deps/jsoncpp-build" --target install >/dev/null
fi
echo "setup: ready"
