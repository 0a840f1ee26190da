# The layers of kiosk/ as libraries. A layer is the sources of one or more folders of kiosk/,
# globbed at every build (files added to a folder join its layer without an edit here). Its
# headers are reached as "folder/File.h" through an include folder of the layer's own in the
# build folder, which holds a link to each of its source folders and nothing else: a file sees
# the headers of its own layer and of the layers it links, so an include of a layer above (or
# of one beside it that it does not link) finds no file and the build stops there.
#
# kiosk_layer(NAME FOLDERS folder... [EXCEPT folder/subfolder...] [LINKS target...]
#             [QT module...] [UNITS count [NO_UNITY source...]] [PCH_FROM target | PCH header...])
#   FOLDERS  folders of kiosk/ (or subfolders: core/widgets) whose sources make the layer
#   EXCEPT   subfolders of FOLDERS left to a layer of their own
#   LINKS    the layers below it that it uses (PUBLIC: their headers are part of its own)
#   QT       Qt modules it uses itself
#   UNITS    unity units of the layer (fixed, so a new source never moves another one); a
#            source whose file-local names clash with another one's in its unit is named in
#            NO_UNITY (path from the top folder) and compiled alone
#   PCH / PCH_FROM  its precompiled headers, or those of a target with the same flags
option(KIOSK_UNITY_BUILD "Build the kiosk's libraries and tests in unity units" ON)
option(KIOSK_PRECOMPILED_HEADERS "Build with precompiled headers" ON)

function(kiosk_layer name)
  cmake_parse_arguments(L "" "UNITS;PCH_FROM" "FOLDERS;EXCEPT;LINKS;QT;PCH;NO_UNITY" ${ARGN})
  set(src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_CURRENT_BINARY_DIR}/layers/${name})
  set(sources)
  set(links)
  foreach(folder IN LISTS L_FOLDERS)
    if(NOT IS_DIRECTORY ${src}/${folder})
      message(FATAL_ERROR "kiosk_layer(${name}): no folder ${src}/${folder}")
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${src}/${folder}/*.cpp ${src}/${folder}/*.h)
    set(skipped FALSE)
    foreach(except IN LISTS L_EXCEPT)
      string(FIND "${except}/" "${folder}/" at)
      if(at EQUAL 0)
        list(FILTER found EXCLUDE REGEX "^${src}/${except}/")
        set(skipped TRUE)
      endif()
    endforeach()
    list(APPEND sources ${found})
    if(NOT skipped)
      list(APPEND links ${folder})
    else()
      # Every entry of the folder but the subfolders left out gets a link of its own.
      file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/${folder}/*)
      foreach(entry IN LISTS entries)
        file(RELATIVE_PATH rel ${src} ${entry})
        if(NOT rel IN_LIST L_EXCEPT)
          list(APPEND links ${rel})
        endif()
      endforeach()
    endif()
  endforeach()
  # The include folder: only the links named above (stale ones from an earlier run go).
  file(GLOB_RECURSE old LIST_DIRECTORIES true ${root}/*)
  foreach(link IN LISTS old)
    file(RELATIVE_PATH rel ${root} ${link})
    if(IS_SYMLINK ${link} AND NOT rel IN_LIST links)
      file(REMOVE ${link})
    endif()
  endforeach()
  foreach(link IN LISTS links)
    set(target ${src}/${link})
    set(path ${root}/${link})
    if(IS_SYMLINK ${path})
      file(READ_SYMLINK ${path} current)
      if(current STREQUAL target)
        continue()
      endif()
      file(REMOVE ${path})
    endif()
    get_filename_component(parent ${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${target} ${path} SYMBOLIC)
  endforeach()

  add_library(${name} STATIC ${sources} ${L_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${root})
  foreach(module IN LISTS L_QT)
    target_link_libraries(${name} PUBLIC Qt6::${module})
  endforeach()
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  if(KIOSK_PRECOMPILED_HEADERS)
    if(L_PCH_FROM)
      target_precompile_headers(${name} REUSE_FROM ${L_PCH_FROM})
    elseif(L_PCH)
      target_precompile_headers(${name} PRIVATE ${L_PCH})
    endif()
  endif()
  if(L_UNITS)
    kiosk_unity_build(${name} ${L_UNITS} NO_UNITY ${L_NO_UNITY})
  endif()
endfunction()
