# Debian's hardening flags (dpkg-buildflags with hardening=+all) for an optimised build, the
# kind that is packaged: _FORTIFY_SOURCE needs the optimiser, and a debug or sanitizer build
# would only be slower with them. Position-independent executables are Debian's compilers'
# default already.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _kestrune_build_type)
if(_kestrune_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$" AND NOT KESTRUNE_SANITIZE)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  # Undefined first: the toolchain may define it already, with another level.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
