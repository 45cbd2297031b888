# Read by cpack: the package's dates are the last commit's unless the builder set one.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KESTRUNE_SOURCE_DATE_EPOCH}")
endif()
