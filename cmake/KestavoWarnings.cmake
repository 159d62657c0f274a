# Warnings for every Kestavo target.
add_library(kestavo_warnings INTERFACE)
target_compile_options(kestavo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
