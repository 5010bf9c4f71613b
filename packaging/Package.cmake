# SPDX-License-Identifier: Apache-2.0
# The Debian packages: datatransfer-silc (component runtime) and datatransfer-silc-dev (component dev, which
# depends on the first). Depends of the runtime package come from its binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KSS_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "DataTransfer_SILC maintainers <maintainers@users.noreply.c-seed-06570abd.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KSS_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "exchange XML chunks between host instances over SILC
DataTransfer_SILC is a plug-in module that a host application loads to exchange
XML chunks with every other running instance of the host on one SILC (Secure
Internet Live Conferencing) channel.
.
This package holds the plug-in, the reference host kss-host, the command-line
client silc-client and silc-local-server, a small standalone SILC server for
tests, demos and one small private network, with a systemd unit that is
installed disabled.")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles CONTENT "${KSS_CONFIG_FILE}\n")
# Maintainer scripts only for the unit: systemd reloads it, a running service is restarted on upgrade and
# stopped on removal.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KSS_PACKAGE}-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "host SDK for the DataTransfer_SILC plug-in
The headers a host application needs to load the DataTransfer_SILC plug-in:
the object interfaces, KUID, the interface table helper and the functions a
host exports, with a CMake package (find_package(Kestrova), target
Kestrova::Host) and a pkg-config file (kestrova).")

include(CPack)
