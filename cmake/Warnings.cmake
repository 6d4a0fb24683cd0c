# Warnings every target of the project is built with; errors in Debug builds only.
set(VOLTRELL_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wpedantic)

function(voltrell_warnings target)
  target_compile_options(${target} PRIVATE ${VOLTRELL_WARNINGS} $<$<CONFIG:Debug>:-Werror>)
endfunction()
