# Run by cpack once the files are staged: adds what only the Debian package carries, the
# copyright file, the changelog and the lintian override.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(EXISTS "${root}/usr")
  set(usr "${root}/usr")
else()
  set(usr "${root}")
endif()
set(docs "${usr}/share/doc/kestrune")
file(MAKE_DIRECTORY "${docs}" "${usr}/share/lintian/overrides")
set(readable FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_KESTRUNE_DEBIAN_DIR}/copyright" DESTINATION "${docs}" ${readable})
file(COPY_FILE "${CPACK_KESTRUNE_DEBIAN_DIR}/lintian-overrides" "${usr}/share/lintian/overrides/kestrune")
execute_process(COMMAND gzip -9n -c "${CPACK_KESTRUNE_DEBIAN_DIR}/changelog.Debian"
                OUTPUT_FILE "${docs}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
