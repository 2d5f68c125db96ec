# The ReadMe lies beside the program (build/MorvikRM.txt), copied anew whenever it changes.
set(morvik_readme_source ${CMAKE_CURRENT_SOURCE_DIR}/MorvikRM.txt)
set(morvik_readme_copy ${CMAKE_BINARY_DIR}/MorvikRM.txt)
add_custom_command(
  OUTPUT ${morvik_readme_copy}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${morvik_readme_source} ${morvik_readme_copy}
  DEPENDS ${morvik_readme_source}
  COMMENT "Copying MorvikRM.txt beside the program")
add_custom_target(morvik_readme ALL DEPENDS ${morvik_readme_copy})
if(TARGET Morvik)
  add_dependencies(Morvik morvik_readme)
endif()
