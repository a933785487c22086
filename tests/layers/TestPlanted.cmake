# Runs the layer check on the fixture tree and expects exactly the planted faults: a data
# source including a window header and a widget module, a window including a header no
# target lists, and a target the table forgot. The fixture's other includes (own layer,
# lower layer, relative, QtCore by module, made by the build) pass.
#
#   cmake -DCHECK=<CheckLayers.cmake> -DFIXTURE=<fixture folder> -P TestPlanted.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DMANIFEST=${FIXTURE}/layers.cmake -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes")
endif()
foreach(expected
    "data/ClassStore.cpp (hanarei_data) includes \"desk/FormMain.h\" of desk_ui (it may include hanarei_data, platform_core)"
    "data/ClassStore.cpp (hanarei_data, without widgets) includes <QtWidgets/QWidget>"
    "desk/FormMain.cpp (desk_ui) includes \"desk/Stray.h\", which no target lists"
    "target desk_extra is in no layer of the check"
    "4 fault(s) against the layers in 5 files")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the check's report: ${expected}")
  endif()
endforeach()
