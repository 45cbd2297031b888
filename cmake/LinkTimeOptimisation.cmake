# An optimised build, the kind that is packaged and measured, is optimised at link time with
# unused sections dropped: the idle process has its whole executable resident (the kernel
# maps the text around every page it faults in), and this makes it about 450 KiB smaller
# (bench/idle-footprint). Debug, sanitizer and fuzzing builds stay as they are.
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
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  # Relative relocations packed (DT_RELR, glibc 2.36 and binutils 2.38 on): the table the
  # loader reads, all of it resident, is a few KiB instead of 24 bytes for each of them.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" _kestrune_relr)
  if(_kestrune_relr)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
endif()
