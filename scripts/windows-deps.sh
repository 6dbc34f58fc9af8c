#!/usr/bin/env bash
# Installs the Debian packages of the Windows cross build and builds what Debian ships
# only as source (GoogleTest, Tcl/Tk 8.6, a small static ffmpeg with x264) into a cache
# folder outside the checkout. Each part lands in a folder named after its source package
# versions and is built once per machine; later runs only check the versions.
#
# The cache (OSTRIMO_WINDOWS_CACHE, default ~/.cache/ostrimo-windows) then holds:
#   current/headers  {fmt}, nlohmann/json and Boost headers with small CMake config files
#   current/gtest    GoogleTest and its CMake package
#   current/tcltk    tcl86.dll, tk86.dll, their import libraries and lib/tcl8.6, lib/tk8.6
#   current/ffmpeg   bin/ffmpeg.exe and bin/ffprobe.exe
# cmake/mingw-w64-x86_64.cmake looks there.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR=$PWD

CACHE=${OSTRIMO_WINDOWS_CACHE:-$HOME/.cache/ostrimo-windows}
HOST=x86_64-w64-mingw32
JOBS=$(nproc)
mkdir -p "$CACHE/current" "$CACHE/src"

PACKAGES=(binutils-mingw-w64-x86-64 dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          googletest icoutils libboost-dev libfmt-dev libz-mingw-w64-dev librsvg2-bin make nlohmann-json3-dev
          pkg-config wine wine64 xauth xvfb)

scripts/install-packages.sh "${PACKAGES[@]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Source packages come from a deb-src twin of the system's own Debian entry.
DEB_SRC=/etc/apt/sources.list.d/ostrimo-deb-src.sources
if ! apt-cache showsrc tcl8.6 2>/dev/null | grep -q '^Version:'; then
  if [ ! -f "$DEB_SRC" ]; then
    system_sources=/etc/apt/sources.list.d/debian.sources
    if [ -f "$system_sources" ]; then
      sed 's/^Types:.*/Types: deb-src/' "$system_sources" | $SUDO tee "$DEB_SRC" >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | grep -i debian | sed 's/^deb /deb-src /' \
        | $SUDO tee "${DEB_SRC%.sources}.list" >/dev/null
    fi
  fi
  $SUDO apt-get update -qq
fi

source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

# Unpacks a source package into $CACHE/src/<name>-<version> (once) and prints that folder.
unpack_source() {
  local name=$1 version=$2
  # No colon of an epoch in the folder name: make takes it for a target pattern.
  local folder="$CACHE/src/$name-${version//:/_}"
  if [ ! -d "$folder/tree" ]; then
    rm -rf "$folder" && mkdir -p "$folder/get"
    (cd "$folder/get" && apt-get source -qq --download-only --only-source "$name=$version" >/dev/null)
    dpkg-source -x --no-check "$folder"/get/*.dsc "$folder/tree" >/dev/null
    rm -rf "$folder/get"
  fi
  echo "$folder/tree"
}

# Runs the build function $2 for part $1 into $CACHE/$1-<key> unless it is there already,
# then points current/$1 at it.
build_part() {
  local part=$1 builder=$2 key=$3
  local target="$CACHE/$part-${key//:/_}"
  if [ ! -f "$target/.complete" ]; then
    echo "Building $part ($key) for Windows..."
    local started=$SECONDS
    rm -rf "$target" "$target.work"
    mkdir -p "$target.work"
    # In a subshell of its own, so that the first failing step stops the build.
    local status=0
    set +e
    (set -e; "$builder" "$target" "$target.work") > "$target.work/log" 2>&1
    status=$?
    set -e
    if [ $status -ne 0 ]; then
      echo "Building $part failed; the end of its log ($target.work/log):" >&2
      tail -40 "$target.work/log" >&2
      exit 1
    fi
    rm -rf "$target.work"
    touch "$target/.complete"
    echo "Built $part in $((SECONDS - started)) s"
  fi
  ln -sfn "$target" "$CACHE/current/$part"
  # Builds of older versions or recipes of this part are not used any more.
  local old
  for old in "$CACHE/$part"-*; do
    [ "$old" = "$target" ] || rm -rf "$old"
  done
}

# Each part's recipe number is bumped when its build below changes, so that part is rebuilt.

# {fmt}, nlohmann/json and Boost are header-only for us: link their folders, never
# /usr/include itself, into a private prefix the cross compiler may search.
build_headers() {
  local prefix=$1
  mkdir -p "$prefix/include" "$prefix/lib/cmake/fmt" "$prefix/lib/cmake/nlohmann_json"
  ln -s /usr/include/fmt "$prefix/include/fmt"
  ln -s /usr/include/nlohmann "$prefix/include/nlohmann"
  ln -s /usr/include/boost "$prefix/include/boost"
  cat > "$prefix/lib/cmake/fmt/fmt-config.cmake" <<'EOF'
# {fmt} for the Windows cross build, headers only.
get_filename_component(_fmt_include "${CMAKE_CURRENT_LIST_DIR}/../../../include" ABSOLUTE)
if(NOT TARGET fmt::fmt-header-only)
  add_library(fmt::fmt-header-only INTERFACE IMPORTED)
  set_target_properties(fmt::fmt-header-only PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_fmt_include}" INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
endif()
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES fmt::fmt-header-only)
endif()
set(fmt_FOUND TRUE)
EOF
  cat > "$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'EOF'
# nlohmann/json for the Windows cross build.
get_filename_component(_json_include "${CMAKE_CURRENT_LIST_DIR}/../../../include" ABSOLUTE)
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_json_include}")
endif()
set(nlohmann_json_FOUND TRUE)
EOF
}

build_gtest() {
  local prefix=$1 work=$2
  cmake -S /usr/src/googletest -B "$work" -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF
  cmake --build "$work" -j"$JOBS"
  cmake --install "$work"
}

build_tcltk() {
  local prefix=$1 work=$2
  local tcl tk
  tcl=$(unpack_source tcl8.6 "$TCL_VERSION")
  tk=$(unpack_source tk8.6 "$TK_VERSION")
  mkdir -p "$work/tcl" "$work/tk"
  (cd "$work/tcl" && CC=$HOST-gcc-posix "$tcl/win/configure" --host=$HOST --prefix="$prefix" \
     --enable-64bit --enable-threads && make -j"$JOBS" && make install)
  (cd "$work/tk" && CC=$HOST-gcc-posix "$tk/win/configure" --host=$HOST --prefix="$prefix" \
     --enable-64bit --enable-threads --with-tcl="$work/tcl" && make -j"$JOBS" && make install)
  # Keep the runtime lean: the demos, the test helpers and the ttk sample themes stay out.
  rm -rf "$prefix"/lib/tk8.6/demos "$prefix"/lib/tcl8.6/tcltest* "$prefix"/lib/tcl8*/tcltest*
}

build_ffmpeg() {
  local prefix=$1 work=$2
  local x264 ffmpeg
  x264=$(unpack_source x264 "$X264_VERSION")
  ffmpeg=$(unpack_source ffmpeg "$FFMPEG_VERSION")
  # x264 builds only inside its source tree.
  mkdir -p "$work/ffmpeg"
  cp -a "$x264" "$work/x264"
  # 8-bit only: no profile asks x264 for more, and each further depth builds the encoder again.
  (cd "$work/x264" && CC=$HOST-gcc-posix ./configure --host=$HOST --cross-prefix=$HOST- \
     --prefix="$work/x264-prefix" --enable-static --disable-cli --disable-asm --disable-opencl \
     --bit-depth=8 \
     --disable-avs --disable-swscale --disable-lavf --disable-ffms --disable-gpac --disable-lsmash \
     && make -j"$JOBS" && make install)
  # Only what the program's tests and its H.264/AAC profiles use, plus the decoders and
  # formats of common footage, all from ffmpeg's own code. This ffmpeg only serves the
  # tests (the package leaves ffmpeg to the user), so the large decoders of codecs it
  # cannot write (HEVC, VP8/VP9, Opus, Vorbis, Theora) stay out.
  local enable=(
    --enable-encoder=libx264,aac,ac3,flac,mp2,pcm_s16le,pcm_s16be,pcm_s24le,pcm_f32le,png,gif,tiff
    --enable-encoder=mpeg4,mpeg2video,ffv1,flv,prores_ks,rawvideo,wrapped_avframe,mjpeg
    --enable-decoder=h264,aac,ac3,mp2,mp3,flac,mpeg4,mpeg1video
    --enable-decoder=mpeg2video,ffv1,flv,prores,png,gif,tiff,mjpeg,rawvideo,wrapped_avframe,'pcm_*'
    --enable-muxer=mp4,mov,ipod,matroska,webm,avi,flv,gif,image2,wav,aiff,flac,mp3,adts,ac3,null,rawvideo
    --enable-muxer=mpegts,mpeg1system,mpeg2vob,mpeg2dvd,ogg,framecrc,framemd5
    --enable-demuxer=mov,matroska,avi,flv,wav,aiff,flac,mp3,aac,ac3,ogg,image2,mpegts,mpegps,gif,rawvideo
    --enable-demuxer=h264,concat,mpegvideo,m4v  # the raw ones also tell what a program stream carries
    --enable-parser=h264,aac,ac3,mpegaudio,flac,mpeg4video,mpegvideo,png,mjpeg,gif
    --enable-bsf=aac_adtstoasc,h264_mp4toannexb,extract_extradata
    --enable-protocol=file,pipe
    --enable-indev=lavfi
    --enable-filter=testsrc,testsrc2,sine,anullsrc,color,nullsrc,scale,fps,split,palettegen,paletteuse
    --enable-filter=pad,crop,aformat,aresample,format,null,anull,setpts,asetpts,trim,atrim,volume
    --enable-filter=hflip,vflip,transpose,setsar,setdar,amix,pan,channelmap
  )
  (cd "$work/ffmpeg" && PKG_CONFIG_LIBDIR="$work/x264-prefix/lib/pkgconfig" "$ffmpeg/configure" \
     --prefix="$prefix" --target-os=mingw32 --arch=x86_64 --cross-prefix=$HOST- \
     --cc=$HOST-gcc-posix --cxx=$HOST-g++-posix --enable-cross-compile --pkg-config=pkg-config \
     --pkg-config-flags=--static --disable-autodetect --enable-w32threads --enable-zlib \
     --disable-x86asm --enable-gpl --enable-libx264 --enable-static --disable-shared --disable-doc \
     --disable-ffplay --disable-network --disable-debug --disable-everything "${enable[@]}" \
     --extra-ldflags=-static) | tee "$work/configure.log"
  # A misspelt component is only a warning to configure, and a test failure much later.
  if grep "did not match anything" "$work/configure.log"; then
    echo "ffmpeg's configure did not know a component above" >&2
    return 1
  fi
  (cd "$work/ffmpeg" && make -j"$JOBS" && make install)
  rm -rf "$prefix/include" "$prefix/lib" "$prefix/share"
}

build_part headers build_headers r1
GTEST_VERSION=$(dpkg-query -W -f='${Version}' googletest)
build_part gtest build_gtest "$GTEST_VERSION-r2"
TCL_VERSION=$(source_version tcl8.6)
TK_VERSION=$(source_version tk8.6)
build_part tcltk build_tcltk "$TCL_VERSION-$TK_VERSION-r1"
FFMPEG_VERSION=$(source_version ffmpeg)
X264_VERSION=$(source_version x264)
build_part ffmpeg build_ffmpeg "$FFMPEG_VERSION-$X264_VERSION-r4"
echo "Windows dependencies ready in $CACHE"
