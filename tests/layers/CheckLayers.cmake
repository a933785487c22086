# Reads every #include of the product's libraries and programs against the layers of the
# tree: a source may include the headers of its own target and of the targets below it,
# nothing above it and no header that no target lists; a library without widgets includes
# no Qt module above QtCore. The quoted includes count from the top of the tree (as the
# build's include folder has them) or from the including file's folder.
#
#   cmake -DROOT=<top of the tree> -DMANIFEST=<layers file> -P CheckLayers.cmake
#
# The layers file sets HANAREI_LAYERS (the targets), HANAREI_LAYER_<target>_FILES (their
# sources, relative to ROOT), HANAREI_LAYER_<target>_USES (the targets whose headers they
# may include), HANAREI_WIDGET_FREE (targets without widgets) and HANAREI_UNLAYERED
# (product targets the table forgot).
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT MANIFEST)
  message(FATAL_ERROR "usage: cmake -DROOT=<tree> -DMANIFEST=<layers file> -P CheckLayers.cmake")
endif()
include(${MANIFEST})

set(faults "")
foreach(target IN LISTS HANAREI_UNLAYERED)
  list(APPEND faults "target ${target} is in no layer of the check")
endforeach()

foreach(target IN LISTS HANAREI_LAYERS)
  if(NOT HANAREI_LAYER_${target}_FILES)
    list(APPEND faults "target ${target} has no sources")
  endif()
  foreach(file IN LISTS HANAREI_LAYER_${target}_FILES)
    list(APPEND "owner_${file}" ${target})
  endforeach()
endforeach()

set(nonCoreQt "QtGui|QtWidgets|QtNetwork|QtTest|QtPrintSupport|QtOpenGL|QtSvg|QtXml|QtSql|QtDBus")
set(scanned 0)
foreach(target IN LISTS HANAREI_LAYERS)
  set(may ${target} ${HANAREI_LAYER_${target}_USES})
  list(FIND HANAREI_WIDGET_FREE ${target} widgetFree)
  foreach(file IN LISTS HANAREI_LAYER_${target}_FILES)
    math(EXPR scanned "${scanned} + 1")
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        if(widgetFree GREATER -1 AND header MATCHES "^(${nonCoreQt})(/|$)")
          list(APPEND faults "${file} (${target}, without widgets) includes <${header}>")
        endif()
        continue()
      endif()
      if(NOT line MATCHES "include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      if(EXISTS "${ROOT}/${header}" AND NOT IS_DIRECTORY "${ROOT}/${header}")
        cmake_path(SET included NORMALIZE "${header}")
      elseif(EXISTS "${ROOT}/${folder}/${header}")
        cmake_path(SET included NORMALIZE "${folder}/${header}")
      else()
        continue() # made by the build (moc) or not ours
      endif()
      set(owners ${owner_${included}})
      if(NOT owners)
        list(APPEND faults "${file} (${target}) includes \"${header}\", which no target lists")
        continue()
      endif()
      set(allowed FALSE)
      foreach(owner IN LISTS owners)
        if(owner IN_LIST may)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        string(REPLACE ";" ", " ownerText "${owners}")
        string(REPLACE ";" ", " mayText "${may}")
        list(APPEND faults
          "${file} (${target}) includes \"${header}\" of ${ownerText} (it may include ${mayText})")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH faults count)
if(count GREATER 0)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "${count} fault(s) against the layers in ${scanned} files")
endif()
message(STATUS "${scanned} files include only their own layer and those below it")
