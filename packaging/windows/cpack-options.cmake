# Read by cpack for each generator: the installer is named apart from the archive, and
# shows the licence that the build made.
set(CPACK_RESOURCE_FILE_LICENSE "${CPACK_QUORVATH_LICENSE}")
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
