# Installing and packaging: `cmake --install BUILD --prefix P` puts the tool
# in P/bin and the plug-in runtime, which `tessaform bundle` copies patches
# into, in P/${TF_RUNTIME_INSTALL_DIR}, where the installed tool looks for it.
# `cpack -G DEB` (in the build folder) makes a Debian package of the two.

install(TARGETS tessaform RUNTIME DESTINATION bin)
install(TARGETS tessaform_plugin LIBRARY DESTINATION ${TF_RUNTIME_INSTALL_DIR})

set(CPACK_PACKAGE_NAME tessaform)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaform")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modular synthesizer patches as Linux VST 2 plug-ins")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessaform is the run-time of a modular synthesizer. The tessaform command \
bundles a patch (modules, wires, polyphonic containers, programs, a skinned \
panel and embedded files) into a self-contained Linux VST 2 plug-in, renders \
it to WAV files, paints its panel, draws its graph and checks that its sound \
engine builds. The plug-in runtime it bundles patches with is installed in \
/usr/${TF_RUNTIME_INSTALL_DIR}.")
set(TF_PACKAGE_MAINTAINER "Tessaform developers <maintainers@tessaform.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The package depends on the libraries the two binaries link, as
# dpkg-shlibdeps finds them (cairo, X11, libpng, zlib, fontconfig, libstdc++).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# `tessaform graph` draws with Graphviz's dot.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS graphviz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
