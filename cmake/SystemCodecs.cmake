# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's JUCE config compiles its audio formats against the system FLAC/Ogg/Vorbis headers
# but never links the libraries; non-LTO builds need them linked explicitly.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CODECS REQUIRED IMPORTED_TARGET flac ogg vorbis vorbisenc vorbisfile)
# The renderer and its fuzzer decode their input with libsndfile (see renderer/DecodedAudio.h).
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
