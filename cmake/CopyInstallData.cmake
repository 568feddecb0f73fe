# cmake -DSOURCE=dir -DDESTINATION=dir -P CopyInstallData.cmake
# Copies the sample install folder into the build's install folder, leaving
# out the log files a program run there may have written (the core library's
# logs: name.log, name_N.log and the error, warning and third-kind files).
if(NOT SOURCE OR NOT DESTINATION)
  message(FATAL_ERROR "SOURCE and DESTINATION are needed")
endif()
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}"
  PATTERN "debug_out*.log" EXCLUDE
  PATTERN "tnw_debug_out*.log" EXCLUDE)
