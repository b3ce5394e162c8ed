# The floor plan as the build holds it: which folders of src/ a file may include from, taken
# from the link graph the folders' CMakeLists.txt declare, so that the plan is written once.
# A library's files may include the headers of their own folder and of every library it links,
# directly or through what those link in turn; an executable's files those of what it links.
# The rules are written to include_rules.txt in the build folder at configure time, and every
# build checks each `#include "..."` under src/ against them (check_includes.cmake): an include
# that runs the wrong way fails the build.

# Every target defined in `directory` and the folders below it.
function(talverin_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    talverin_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The folder of a target, relative to src/ (base/lines).
function(talverin_target_folder target out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${source_dir})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# The project's libraries a target may use: those it links and, through them, all they link.
function(talverin_reachable_libraries target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(reached)
  while(pending)
    list(POP_FRONT pending library)
    if(NOT library IN_LIST talverin_source_libraries OR library IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${library})
    get_target_property(further ${library} INTERFACE_LINK_LIBRARIES)
    if(further)
      list(APPEND pending ${further})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# One line per library folder, "folder FOLDER ALLOWED...", and one per source file of an
# executable, "file PATH ALLOWED...", paths relative to src/; an executable's folder that holds
# no library gets a folder line too.
function(talverin_write_include_rules rules_file)
  set(targets)
  foreach(top base talverin morvak)
    talverin_targets_below(${PROJECT_SOURCE_DIR}/src/${top} below)
    list(APPEND targets ${below})
  endforeach()
  set(talverin_source_libraries)
  set(executables)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND talverin_source_libraries ${target})
    elseif(type STREQUAL "EXECUTABLE")
      list(APPEND executables ${target})
    endif()
  endforeach()
  set(library_folders)
  foreach(library IN LISTS talverin_source_libraries)
    talverin_target_folder(${library} folder)
    list(APPEND library_folders ${folder})
  endforeach()
  set(rules "")
  foreach(target IN LISTS talverin_source_libraries executables)
    talverin_target_folder(${target} folder)
    talverin_reachable_libraries(${target} reachable)
    set(allowed)
    foreach(library IN LISTS reachable)
      talverin_target_folder(${library} library_folder)
      list(APPEND allowed ${library_folder})
    endforeach()
    if(target IN_LIST executables)
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        string(APPEND rules "file ${folder}/${source} ${folder} ${allowed}\n")
      endforeach()
      # A folder of its own (src/talverin, beside its libraries' folders): its headers, the
      # exit statuses, see what the executable sees.
      if(NOT folder IN_LIST library_folders)
        string(APPEND rules "folder ${folder} ${folder} ${allowed}\n")
      endif()
    else()
      string(APPEND rules "folder ${folder} ${folder} ${allowed}\n")
    endif()
  endforeach()
  string(REPLACE ";" " " rules "${rules}")
  file(WRITE ${rules_file} "${rules}")
endfunction()
