/* The test game's layout in console memory: the kernel's 64 KiB left empty, code from
   80010000, data from 801F0000, one variable past 801F8000 so that its address's low half is
   negative, the stack at the top. The binary copy of it is a memory image from 80000000. */
ENTRY(_start)
SECTIONS
{
  . = 0x80000000;
  .kernel : { BYTE(0); . = 0x10000; }
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  . = 0x801F0000;
  .data : { *(.data .data.*) }
  _gp = ALIGN(16) + 0x7FF0;
  .sdata : { *(.sdata .sdata.*) }
  __bss_start = .;
  .sbss : { *(.sbss .sbss.*) *(.scommon) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = 0x801F8100;
  .upper : { *(.upper) }
  __bss_end = .;
  __stack_top = 0x801FFF00;
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) }
}
