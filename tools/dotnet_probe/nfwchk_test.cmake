# Runs the .NET Framework probe with Mono's runtime, as the installer runs it:
# the program and its configuration file side by side in a folder of their
# own, the exit code and the printed lines are what counts.
#   cmake -DCASE=... -DMONO=... -DMCS=... -DPROBE=... -DCONFIG=... -DSOURCE=...
#         -DFLAGS=a|b -DASSEMBLIES=a|b -DSCRATCH=... -P nfwchk_test.cmake
# CASE loads: the probe as built is a program for the 2.0 runtime, loads every
#   assembly and exits with 0.
# CASE missing: the same source built against a stand-in System.Management
#   that is absent when the program runs: that check fails, the other checks
#   still run, and the exit code is not 0.
if(NOT MONO OR NOT MCS OR NOT EXISTS "${PROBE}")
  message(FATAL_ERROR "Mono (Debian packages mono-devel and mono-runtime) is missing: bash scripts/deps.sh installs it")
endif()
string(REPLACE "|" ";" FLAGS "${FLAGS}")
string(REPLACE "|" ";" ASSEMBLIES "${ASSEMBLIES}")

# What the probe must print for each framework assembly, in its order.
set(expected_assemblies
    System.Drawing System.Xml System.Windows.Forms System.Management System.Configuration System.Transactions
    System.Data Accessibility System.ServiceProcess System.Configuration.Install
    System.Runtime.Serialization.Formatters.Soap)
set(hidden System.Management)

function(run_probe folder exit_var lines_var)
  file(COPY_FILE "${CONFIG}" "${folder}/NFWCHK.exe.config")
  execute_process(COMMAND "${MONO}" NFWCHK.exe WORKING_DIRECTORY "${folder}" RESULT_VARIABLE exit
                  OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
  message(STATUS "exit ${exit}, output:\n${output}")
  string(REGEX REPLACE "\n$" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(${exit_var} "${exit}" PARENT_SCOPE)
  set(${lines_var} "${lines}" PARENT_SCOPE)
endfunction()

set(folder "${SCRATCH}/${CASE}")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
if(CASE STREQUAL "loads")
  # The runtime version in the program's metadata: the 2.0 runtime's.
  file(STRINGS "${PROBE}" runtime REGEX "^v[0-9]+\\.[0-9]+\\.[0-9]+$")
  if(NOT runtime STREQUAL "v2.0.50727")
    message(SEND_ERROR "the probe is built for the runtime \"${runtime}\", not v2.0.50727")
  endif()
  file(COPY_FILE "${PROBE}" "${folder}/NFWCHK.exe")
  run_probe("${folder}" exit lines)
  if(NOT exit STREQUAL "0")
    message(SEND_ERROR "the probe exited with ${exit}, not 0")
  endif()
  # Every line names the assembly its check's type came from; nothing else
  # is printed (a runtime warning would mean the configuration was not read).
  list(TRANSFORM expected_assemblies REPLACE "(.+)" ".Net Framework 2.0 \\1 is well." OUTPUT_VARIABLE expected)
  if(NOT lines STREQUAL expected)
    message(SEND_ERROR "the probe printed other lines than the eleven \"is well.\" lines")
  endif()
elseif(CASE STREQUAL "missing")
  file(MAKE_DIRECTORY "${folder}/stand-in")
  file(WRITE "${folder}/stand-in/stub.cs" "namespace System.Management { public class ManagementObjectSearcher {} }\n")
  execute_process(COMMAND "${MCS}" -sdk:2 -target:library -out:stand-in/${hidden}.dll stand-in/stub.cs
                  WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  list(TRANSFORM ASSEMBLIES PREPEND -r: OUTPUT_VARIABLE references)
  list(TRANSFORM references APPEND .dll)
  list(TRANSFORM references REPLACE "^-r:${hidden}\\.dll$" "-r:stand-in/${hidden}.dll")
  execute_process(COMMAND "${MCS}" ${FLAGS} ${references} -out:NFWCHK.exe "${SOURCE}"
                  WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  run_probe("${folder}" exit lines)
  if(exit STREQUAL "0")
    message(SEND_ERROR "the probe exited with 0 although ${hidden} did not load")
  endif()
  list(LENGTH lines count)
  if(NOT count EQUAL 11)
    message(SEND_ERROR "the probe printed ${count} lines, not one per check")
  endif()
  foreach(assembly IN LISTS expected_assemblies)
    list(POP_FRONT lines line)
    if(assembly STREQUAL hidden)
      if(NOT line MATCHES "^Check \\.Net Framework 2\\.0 Error: .*'${hidden},")
        message(SEND_ERROR "no error line for ${hidden}: ${line}")
      endif()
    elseif(NOT line STREQUAL ".Net Framework 2.0 ${assembly} is well.")
      message(SEND_ERROR "the check of ${assembly} printed: ${line}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
