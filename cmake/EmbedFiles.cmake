# frond_embed_files(<target> <namespace> <file>...)
# Turns text files (page scripts, small pages) into constant std::string_view values in a generated
# header `<target>_embedded.h`, one `inline constexpr std::string_view` per file named after the file
# (non-identifier characters become '_'). The files stay real files in the tree.
set(FROND_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(frond_embed_files target ns)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/${target}_embedded.h)
  set(parts)
  foreach(file IN LISTS ARGN)
    get_filename_component(abs ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} ident)
    set(part ${out_dir}/${target}_${ident}.inc)
    add_custom_command(OUTPUT ${part}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${part} -DNAME=${ident} -P ${FROND_EMBED_SCRIPT}
      DEPENDS ${abs} ${FROND_EMBED_SCRIPT} VERBATIM)
    list(APPEND parts ${part})
  endforeach()
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DOUT=${header} -DNS=${ns} "-DPARTS=${parts}" -P ${FROND_EMBED_SCRIPT}
    DEPENDS ${parts} ${FROND_EMBED_SCRIPT} VERBATIM)
  add_custom_target(${target}_embed DEPENDS ${header})
  add_dependencies(${target} ${target}_embed)
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
