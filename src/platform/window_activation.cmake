# Bringing the client's window forward: through the window manager on X11
# (its own small connection to the display), with the activation token on Wayland.
target_sources(marlow_platform PRIVATE platform/window_activation.h platform/window_activation.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MARLOW_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
target_link_libraries(marlow_platform PRIVATE PkgConfig::MARLOW_XCB)
