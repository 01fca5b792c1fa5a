# The test game compiled for the console's processor as a game is (MIPS I, little-endian,
# small data through gp), at two optimisation levels, and each made a 2 MiB memory image of
# 80000000-801FFFFF. -fno-ipa-ra: the compilers of the console's day knew nothing of what a
# callee leaves alone, so their callers keep nothing in the registers a call may change.
# Without Debian's cross tools the list stays empty and the suites that need it say so.
find_program(ZEKUCODE_MIPS_GCC mipsel-linux-gnu-gcc)
find_program(ZEKUCODE_MIPS_OBJCOPY mipsel-linux-gnu-objcopy)
find_program(ZEKUCODE_MIPS_OBJDUMP mipsel-linux-gnu-objdump)
find_program(ZEKUCODE_MIPS_NM mipsel-linux-gnu-nm)

set(ZEKUCODE_COMPILED_GAMES "" CACHE INTERNAL "the test game's ELF files; each has its .bin image")
if(ZEKUCODE_MIPS_GCC AND ZEKUCODE_MIPS_OBJCOPY AND ZEKUCODE_MIPS_OBJDUMP AND ZEKUCODE_MIPS_NM)
  set(programs ${CMAKE_CURRENT_SOURCE_DIR}/programs)
  set(games "")
  foreach(level O0 O2)
    set(elf ${CMAKE_CURRENT_BINARY_DIR}/game-${level}.elf)
    add_custom_command(
      OUTPUT ${elf} ${CMAKE_CURRENT_BINARY_DIR}/game-${level}.bin
      COMMAND ${ZEKUCODE_MIPS_GCC} -march=r3000 -msoft-float -mno-abicalls -fno-pic -G8 -static
              -${level} -fno-ipa-ra -nostdlib -ffreestanding -fno-builtin -Wl,--build-id=none
              -Wl,-T,${programs}/console.ld -Wl,--emit-relocs -o ${elf} ${programs}/crt0.S
              ${programs}/game.c
      # The binary copy starts at the lowest section, 80000000; padded to the end of memory.
      COMMAND ${ZEKUCODE_MIPS_OBJCOPY} -O binary --gap-fill 0 --pad-to 0xffffffff80200000 ${elf}
              ${CMAKE_CURRENT_BINARY_DIR}/game-${level}.bin
      DEPENDS ${programs}/crt0.S ${programs}/game.c ${programs}/console.ld
      COMMENT "the test game for the console's processor, -${level}")
    list(APPEND games ${elf})
  endforeach()
  add_custom_target(zekucode_compiled_games ALL DEPENDS ${games})
  set(ZEKUCODE_COMPILED_GAMES "${games}" CACHE INTERNAL "the test game's ELF files; each has its .bin image")
else()
  message(STATUS "mipsel-linux-gnu-gcc and binutils not found: the tests on compiled code will be skipped")
endif()
