# The layering rule, checked on every build: game code (the folders in DIRS under ROOT) includes
# only the platform layer's facility headers, never a backend header of the platform layer nor a
# library the platform wraps (SDL, GL, Bullet, OpenAL, SQLite, pugixml, FreeType, ImGui, stb).
#   cmake -DROOT=<source dir> -DDIRS=library,frame,... -P CheckLayering.cmake
if(NOT ROOT OR NOT DIRS)
  message(FATAL_ERROR "CheckLayering.cmake needs ROOT and DIRS")
endif()
string(REPLACE "," ";" DIRS "${DIRS}")
set(FORBIDDEN
  "platform/[a-z]+/backend/"
  "<SDL[^>]*>" "<GL/" "<epoxy/" "<bt[A-Z][^>]*>" "<Bullet[A-Za-z]*/" "<LinearMath/" "<AL/"
  "<sqlite3\\.h>" "<pugixml\\.hpp>" "<pugiconfig\\.hpp>" "<ft2build\\.h>" "<freetype/" "<imgui"
  "<stb_" "\"stb_")
set(found "")
foreach(d ${DIRS})
  file(GLOB_RECURSE files "${ROOT}/${d}/*.h" "${ROOT}/${d}/*.hpp" "${ROOT}/${d}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      foreach(pattern ${FORBIDDEN})
        if(line MATCHES "${pattern}")
          file(RELATIVE_PATH rel "${ROOT}" "${f}")
          string(STRIP "${line}" line)
          string(APPEND found "\n  ${rel}: ${line}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Game code includes what only the platform layer may (use the facility's header):${found}")
endif()
