# kestrune_layer(TARGET LAYER): TARGET includes "LAYER/…" from an include root of its own
# that holds src/LAYER alone. A file then sees its own layer and the layers its target
# links, never one above: a core file including "linux/…" fails to compile.
function(kestrune_layer target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
