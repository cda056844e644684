#!/usr/bin/env bash
# Makes the Debian package of KORVANE: a Release build without the tests in
# build-package/, with the hardening flags Debian builds its packages with
# (dpkg-buildflags), then CPack's DEB generator. Prints where the .deb is.
# KORVANE_PACKAGE_MAINTAINER ("Name <address>") in the environment names the
# maintainer in the control file and signs the changelog's latest entry; without it,
# the project's own. Needs what building needs, and dpkg-dev (dpkg-shlibdeps computes
# Depends).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dpkg-shlibdeps > /dev/null || {
  echo "dpkg-shlibdeps is missing: sudo apt-get install dpkg-dev"
  exit 1
}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
maintainer=(-UKORVANE_PACKAGE_MAINTAINER)  # back to the project's own
if [ -n "${KORVANE_PACKAGE_MAINTAINER:-}" ]; then
  maintainer=(-DKORVANE_PACKAGE_MAINTAINER="$KORVANE_PACKAGE_MAINTAINER")
fi
cmake -S . -B build-package "${maintainer[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB)
ls "$(pwd)"/build-package/korvane_*.deb
