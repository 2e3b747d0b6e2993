# Fails when the data library's links, as the build resolved them, name Qt
# Widgets: the data must build and run without any screen.
file(READ "${LINKS}" links)
string(STRIP "${links}" links)
if(links MATCHES "Widgets")
    message(FATAL_ERROR "The data library links Qt Widgets: ${links}")
endif()
message(STATUS "The data library links ${links}")
