# The .NET Framework probe that kiv.exe carries as resource "EXE" 105
# (included from resources/): tools/dotnet_probe/NFWCHK.cs compiled by Mono's
# C# compiler against the framework 2.0 reference assemblies that Debian's
# mono-devel ships (<prefix>/lib/mono/2.0-api). The result is a .NET 2.0
# program: metadata version "v2.0.50727" and references to the 2.0.0.0
# framework assemblies; its configuration (NFWCHK.exe.config) lets the 4.0
# runtime start it too.
#
# Sets KIV_DOTNET_PROBE (the program's path) and adds the target
# kiv_dotnet_probe that builds it. The Windows build needs the compiler; the
# Linux build only tests the program (with Mono's runtime) and says how to get
# the compiler when it is missing.
find_program(KIV_MCS mcs DOC "Mono's C# compiler (Debian package mono-devel)")
find_program(KIV_MONO mono DOC "Mono's runtime (Debian package mono-runtime)")
set(KIV_DOTNET_PROBE_SOURCE ${PROJECT_SOURCE_DIR}/tools/dotnet_probe/NFWCHK.cs)
set(KIV_DOTNET_PROBE ${CMAKE_CURRENT_BINARY_DIR}/NFWCHK.exe)
# The framework assemblies the probe loads, one check each.
set(KIV_DOTNET_PROBE_ASSEMBLIES
    System.Drawing System.Xml System.Windows.Forms System.Management System.Configuration System.Transactions
    System.Data Accessibility System.ServiceProcess System.Configuration.Install
    System.Runtime.Serialization.Formatters.Soap)
set(KIV_DOTNET_PROBE_FLAGS -sdk:2 -target:exe -optimize+ -warnaserror+)

set(probe_missing "")
if(NOT KIV_MCS)
  set(probe_missing "the C# compiler mcs")
else()
  # mcs -sdk:2 reads the reference assemblies beside its own lib/mono folder.
  get_filename_component(mcs_prefix ${KIV_MCS} DIRECTORY)
  get_filename_component(mcs_prefix ${mcs_prefix} DIRECTORY)
  if(NOT EXISTS ${mcs_prefix}/lib/mono/2.0-api/mscorlib.dll)
    set(probe_missing "the .NET 2.0 reference assemblies ${mcs_prefix}/lib/mono/2.0-api")
  endif()
endif()
if(probe_missing AND KIV_BACKEND STREQUAL "win")
  message(FATAL_ERROR "The .NET Framework probe (resource EXE 105) cannot be built: ${probe_missing} not found. "
                      "Install Debian's mono-devel (bash scripts/deps.sh mono-devel) and configure again.")
endif()

if(probe_missing)
  message(WARNING "The .NET Framework probe is not built and its tests fail: ${probe_missing} not found "
                  "(Debian package mono-devel; bash scripts/deps.sh installs it).")
  add_custom_target(kiv_dotnet_probe)
else()
  list(TRANSFORM KIV_DOTNET_PROBE_ASSEMBLIES PREPEND -r: OUTPUT_VARIABLE references)
  list(TRANSFORM references APPEND .dll)
  add_custom_command(
    OUTPUT ${KIV_DOTNET_PROBE}
    COMMAND ${KIV_MCS} ${KIV_DOTNET_PROBE_FLAGS} ${references} -out:${KIV_DOTNET_PROBE} ${KIV_DOTNET_PROBE_SOURCE}
    DEPENDS ${KIV_DOTNET_PROBE_SOURCE} ${CMAKE_CURRENT_LIST_FILE}  # the flags
    COMMENT "Compiling the .NET Framework probe"
    VERBATIM)
  # Built with everything: the Linux build tests it, the Windows build embeds it.
  add_custom_target(kiv_dotnet_probe ALL DEPENDS ${KIV_DOTNET_PROBE})
endif()

# The Linux build runs the probe with Mono's runtime: as built, and rebuilt
# with one assembly that does not load.
if(KIV_BACKEND STREQUAL "sim")
  string(REPLACE ";" "|" flags "${KIV_DOTNET_PROBE_FLAGS}")
  string(REPLACE ";" "|" assemblies "${KIV_DOTNET_PROBE_ASSEMBLIES}")
  foreach(case IN ITEMS loads missing)
    if(case STREQUAL "loads")
      set(name dotnet_probe.EveryAssemblyLoads)
    else()
      set(name dotnet_probe.AnAssemblyThatDoesNotLoadFailsTheRun)
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DMONO=${KIV_MONO} -DMCS=${KIV_MCS} -DPROBE=${KIV_DOTNET_PROBE}
                     -DCONFIG=${CMAKE_CURRENT_SOURCE_DIR}/NFWCHK.exe.config -DSOURCE=${KIV_DOTNET_PROBE_SOURCE}
                     -DFLAGS=${flags} -DASSEMBLIES=${assemblies} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/dotnet_probe_test
                     -P ${PROJECT_SOURCE_DIR}/tools/dotnet_probe/nfwchk_test.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
