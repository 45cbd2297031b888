# An optimised build, the kind that is packaged and measured, is optimised at link time: the
# idle process has its whole executable resident (the kernel maps the text around every page
# it faults in), so its size is its memory (bench/idle-footprint). Unused sections are not
# dropped: that would drop Qt's .qtversion tag too, by which the loader refuses an older Qt.
# Debug, sanitizer and fuzzing builds stay as they are.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _kestrune_lto_build_type)
if(_kestrune_lto_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$" AND NOT KESTRUNE_SANITIZE AND NOT KESTRUNE_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT _kestrune_ipo OUTPUT _kestrune_ipo_why LANGUAGES CXX)
  if(_kestrune_ipo)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    # Code inlined at link time is no longer known to come from a system header: GCC 12 then
    # takes the size that Qt 6.4's QHash::detach() never reaches for a real one.
    add_link_options(-Wno-alloc-size-larger-than)
  else()
    message(STATUS "Link-time optimisation unavailable: ${_kestrune_ipo_why}")
  endif()
endif()
