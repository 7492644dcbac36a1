# corvane_embed_assets(<target> SOURCE_DIR <dir> [ICON <png>] [DEFINES NAME=VALUE...])
#
# Adds to <target> a generated source holding every file below SOURCE_DIR, Brotli-compressed,
# with the CSP digests of its scripts and, from ICON, the window icon as raw RGBA. The step runs
# again whenever a file of the folder changes; a new or removed file is picked up because the
# folder listing is re-checked at build time.
function(corvane_embed_assets target)
  cmake_parse_arguments(EMBED "" "SOURCE_DIR;ICON" "DEFINES" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${EMBED_SOURCE_DIR} ${EMBED_SOURCE_DIR}/*)
  list(FILTER files EXCLUDE REGEX "(^|/)\\.")  # editor and system droppings
  list(SORT files)
  set(inputs "")
  foreach(file IN LISTS files)
    list(APPEND inputs ${EMBED_SOURCE_DIR}/${file})
  endforeach()

  set(arguments --source-dir ${EMBED_SOURCE_DIR})
  foreach(define IN LISTS EMBED_DEFINES)
    list(APPEND arguments --define ${define})
  endforeach()
  if(EMBED_ICON)
    list(APPEND arguments --icon ${EMBED_ICON})
    list(APPEND inputs ${EMBED_ICON})
  endif()

  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_assets.cpp)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}_assets.bin)
  add_custom_command(
    OUTPUT ${source} ${blob}
    COMMAND embed-assets ${arguments} --output-source ${source} --output-blob ${blob} ${files}
    DEPENDS embed-assets ${inputs}
    COMMENT "Embedding the page's assets into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
  # The source pulls the blob in with .incbin, which the compiler's dependency scan cannot see.
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${blob})
endfunction()
