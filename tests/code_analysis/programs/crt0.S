# Start-up of the test game: sets the stack and gp as a console game's start-up does, clears
# the small and the large uninitialised data, then runs main and stays in a loop.
        .set    noreorder
        .text
        .globl  _start
        .ent    _start
_start:
        lui     $sp, %hi(__stack_top)
        ori     $sp, $sp, %lo(__stack_top)
        lui     $gp, %hi(_gp)
        addiu   $gp, $gp, %lo(_gp)
        lui     $t0, %hi(__bss_start)
        addiu   $t0, $t0, %lo(__bss_start)
        lui     $t1, %hi(__bss_end)
        addiu   $t1, $t1, %lo(__bss_end)
clear:
        sltu    $t2, $t0, $t1
        beq     $t2, $zero, cleared
        nop
        sw      $zero, 0($t0)
        b       clear
        addiu   $t0, $t0, 4
cleared:
        jal     main
        nop
idle:
        b       idle
        nop
        .end    _start
