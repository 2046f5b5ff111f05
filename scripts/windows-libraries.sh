#!/usr/bin/env bash
# Builds the static Windows libraries that the Windows build links and that Debian ships for Linux only: libpng,
# libjpeg-turbo, libogg, libvorbis and FLAC from Debian's own source packages, GoogleTest from Debian's googletest
# sources. Prints the folder that holds them. They are kept in a cache keyed by this script, the toolchain file and
# the compiler, so that later runs, from any clone, take a moment; a missing cache is built from nothing.
# Source packages come through a private apt configuration with deb-src entries made from the machine's own Debian
# entries; the machine's apt configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

toolchain="$PWD/cmake/WindowsToolchain.cmake"
cacheRoot="${HUSHLING_WINDOWS_LIBRARIES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/hushling/windows-libraries}"
key=$( (cat "$0" "$toolchain"; x86_64-w64-mingw32-gcc-posix --version) | sha256sum | cut -c1-16)
prefix="$cacheRoot/$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
staging="$work/prefix"
log="$work/build.log"

# step WHAT COMMAND...: the command's output goes to the log, shown only when it fails; standard output is kept for
# the folder's path.
step() {
    local what=$1
    shift
    echo "windows-libraries: $what" >&2
    "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "windows-libraries: failed: $*" >&2; exit 1; }
}

apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$work/sources"
: >"$apt/sources.list"
# Debian's own entries are those signed with Debian's archive key; other repositories may carry no sources.
for sources in /etc/apt/sources.list.d/*.sources; do
    if grep -q debian-archive-keyring "$sources" 2>/dev/null; then
        sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt/sources.list.d/$(basename "$sources")"
    fi
done
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/sources.list"
fi
aptOptions=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")

step "reading Debian's source package lists" apt-get "${aptOptions[@]}" update
# The newest source first; when a mirror lacks it (security updates' sources are not always mirrored), the
# release's own.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
for package in libpng1.6 libjpeg-turbo libogg libvorbis flac; do
    (cd "$work/sources" && { apt-get "${aptOptions[@]}" source --only-source --download-only "$package" >>"$log" 2>&1 \
        || step "fetching $package from $release" \
            apt-get "${aptOptions[@]}" source --only-source --download-only "$package/$release"; })
done
for description in "$work"/sources/*.dsc; do
    step "unpacking $(basename "$description" .dsc)" \
        dpkg-source --no-check -x "$description" "$work/sources/$(basename "$description" .dsc)"
done
sourceOf() { find "$work/sources" -mindepth 1 -maxdepth 1 -type d -name "$1_*" | head -n 1; }

# One static Release build with the project's toolchain, compiled through ccache when it is there.
build() {
    local source=$1
    shift
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    step "configuring $(basename "$source")" \
        cmake -S "$source" -B "$work/build/$(basename "$source")" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_TOOLCHAIN_FILE=$toolchain" "-DHUSHLING_WINDOWS_LIBRARIES=$staging" \
        "-DCMAKE_INSTALL_PREFIX=$staging" -DBUILD_SHARED_LIBS=OFF "${launcher[@]}" "$@"
    step "building $(basename "$source")" cmake --build "$work/build/$(basename "$source")" -j2 --target install
}

zlib=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)

build "$(sourceOf libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF "${zlib[@]}"
# The plug-in decodes no JPEG: the portable code is enough, and needs no assembler.
build "$(sourceOf libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE's JPEG code includes the library's internal header, which it does not install.
cp "$(sourceOf libjpeg-turbo)/jpegint.h" "$staging/include/"
build "$(sourceOf libogg)" -DINSTALL_DOCS=OFF
build "$(sourceOf libvorbis)"
build "$(sourceOf flac)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF
build /usr/src/googletest -DBUILD_GMOCK=OFF

mkdir -p "$cacheRoot"
rm -rf "$prefix"
mv "$staging" "$prefix"
touch "$prefix/.complete"
echo "$prefix"
