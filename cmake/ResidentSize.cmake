# What keeps an optimised build's resident memory small, for the kind that is packaged. The
# loader maps every page of the relocation table while it starts the program; packed relative
# relocations (DT_RELR: glibc 2.36, binutils 2.38) take about 2,300 of them from 24 bytes each
# to a bitmap of a few hundred bytes, some 55 KB of kestrune's resident memory.
include(CheckLinkerFlag)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _kestrune_size_build_type)
if(_kestrune_size_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$" AND NOT KESTRUNE_SANITIZE)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" KESTRUNE_LINKER_PACKS_RELOCS)
  if(KESTRUNE_LINKER_PACKS_RELOCS)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
endif()
