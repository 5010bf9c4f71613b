# SPDX-License-Identifier: Apache-2.0
# The Debian packages: datatransfer-silc (component runtime), libkestrova-xml1 (component xml) and
# datatransfer-silc-dev (component dev). The first two depend on the libraries their binaries link, through
# dpkg-shlibdeps; the packages of this source depend on one another at exactly the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KSS_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)  # the Debian revision: version 1.0.0-1
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "DataTransfer_SILC maintainers <maintainers@users.noreply.c-seed-06570abd.example>")
set(CPACK_STRIP_FILES ON)
# CPack strips without removing the .comment and .note sections, as Debian's dh_strip does; this does that.
set(CPACK_KSS_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/StripSections.cmake)
set(CPACK_COMPONENTS_ALL runtime xml dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# dpkg-shlibdeps finds the XML library, which belongs to no installed package yet, in the build tree; the
# dependency on its package is the component dependency.
get_target_property(xml_build_dir kss_xml BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${xml_build_dir})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KSS_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_RUNTIME_DEPENDS xml)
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
# Maintainer scripts for the unit: systemd reloads it, a running service is restarted on upgrade and stopped on
# removal; purging removes its state directory.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)

set(CPACK_DEBIAN_XML_PACKAGE_NAME ${KSS_XML_PACKAGE})
set(CPACK_DEBIAN_XML_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_XML_PACKAGE_SHLIBDEPS ON)
# Binaries built against this version's library need at least this version of its package. The dynamic linker's
# cache is updated by dpkg's ldconfig trigger, not by maintainer scripts.
set(xml_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/control/xml/shlibs
  CONTENT "libkestrova-xml ${PROJECT_VERSION_MAJOR} ${KSS_XML_PACKAGE} (>= ${xml_version})\n")
set(CPACK_DEBIAN_XML_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/control/xml/shlibs
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/xml/triggers)
set(CPACK_KSS_XML_PACKAGE ${KSS_XML_PACKAGE})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/DropLibraryScripts.cmake)
set(CPACK_COMPONENT_XML_DESCRIPTION "XML engine shared by DataTransfer_SILC and its hosts
The XML engine of the DataTransfer_SILC plug-in: documents, elements and text
behind the host's XML node interfaces, and their text form as chunks travel.
The plug-in, its reference host and every host built with the SDK in
datatransfer-silc-dev share this library, so that the nodes a host makes are
the ones the plug-in sends.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KSS_PACKAGE}-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime xml)
set(CPACK_COMPONENT_DEV_DESCRIPTION "host SDK for the DataTransfer_SILC plug-in
The headers and libraries a host application needs to load the
DataTransfer_SILC plug-in and send it chunks: the object interfaces, KUID, the
interface table helper, the functions a host exports and the XML engine's
nodes, with a CMake package (find_package(Kestrova), targets Kestrova::Host and
Kestrova::Xml), pkg-config files (kestrova, kestrova-xml), a page for host
developers and example hosts.")

include(CPack)
