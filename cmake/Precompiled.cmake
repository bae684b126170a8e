# Precompiled headers for the Qt Core and GoogleTest headers that nearly every
# source file parses.
#
# The libraries and tests register themselves (quendal_add_library,
# quendal_add_test); once every target exists, quendal_precompile_headers()
# sorts them into kinds by what they link (Qt Core, Gui, Widgets, Test,
# GoogleTest, directly or through other libraries), since that decides their
# compile flags, and gives each kind one precompiled header, built once by a
# small host target that links the same, and reused by every target of that
# kind. GCC refuses a precompiled header built with other flags; CMake adds
# -Winvalid-pch, so a target whose own definitions change what these headers
# declare fails the build under QUENDAL_WERROR instead of silently parsing
# everything again (such a target sets SKIP_PRECOMPILE_HEADERS on its sources).
#
# Only Qt Core and GoogleTest are precompiled: a larger header that holds the
# widget headers too costs more to load in every file than it saves.

set(QUENDAL_PCH_CORE_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <set> <stdexcept> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QLocale> <QMap> <QObject> <QRegularExpression> <QString> <QStringList>
  <QVariant>)
set(QUENDAL_PCH_GTEST_HEADERS <gtest/gtest.h>)

# The libraries whose headers a precompiled header may hold, with the key
# letter each adds to a kind.
set(_quendal_pch_libs Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test GTest::gtest)
set(_quendal_pch_keys c g w t u)

function(quendal_register_pch target)
  if(QUENDAL_PCH)
    set_property(GLOBAL APPEND PROPERTY QUENDAL_PCH_TARGETS ${target})
  endif()
endfunction()

# Every library a target links, directly or through others, in out_var.
function(_quendal_link_closure target out_var)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    list(APPEND seen ${current})
    set(links "")
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:lib> (private links of a static library) still names a
      # library; other generator expressions are left aside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(quendal_precompile_headers)
  if(NOT QUENDAL_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY QUENDAL_PCH_TARGETS)
  foreach(target IN LISTS targets)
    _quendal_link_closure(${target} closure)
    set(key "")
    set(libs "")
    foreach(lib key_letter IN ZIP_LISTS _quendal_pch_libs _quendal_pch_keys)
      if(lib IN_LIST closure)
        string(APPEND key ${key_letter})
        list(APPEND libs ${lib})
      endif()
    endforeach()
    if(NOT key MATCHES "c")
      continue() # no Qt: nothing worth precompiling
    endif()
    set(host quendal_pch_${key})
    if(NOT TARGET ${host})
      set(headers ${QUENDAL_PCH_CORE_HEADERS})
      if(key MATCHES "u")
        list(APPEND headers ${QUENDAL_PCH_GTEST_HEADERS})
      endif()
      list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
      list(TRANSFORM headers APPEND ">")
      add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch-host.cpp)
      set_target_properties(${host} PROPERTIES AUTOMOC OFF)
      target_link_libraries(${host} PRIVATE ${libs})
      target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
    # The file that gathers a target's moc output is empty in most targets:
    # loading the header there would only cost.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
