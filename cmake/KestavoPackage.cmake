# The release zips: Kestavo-<version>-x86.zip and Kestavo-<version>-x64.zip, one
# folder holding Kestavo.dll, the data files and INSTALL.txt.
#   cmake --build <build tree> --target package
# Included once, from src/com, where the Kestavo target is defined.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_kestavo_arch x64)
else()
  set(_kestavo_arch x86)
endif()

install(TARGETS Kestavo LIBRARY DESTINATION . RUNTIME DESTINATION .)
file(GLOB _kestavo_data CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/*.ini")
install(FILES ${_kestavo_data} DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/src/com/INSTALL.txt" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kestavo)
set(CPACK_PACKAGE_VENDOR Kestavo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "Kestavo-${PROJECT_VERSION}-${_kestavo_arch}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The Debug build's symbols stay out of the zip.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
