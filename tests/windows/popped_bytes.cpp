#include "popped_bytes.h"

// 32-bit x86 only. EBX and EDI are callee-saved in both conventions, so they
// survive the call and hold the stack pointer from before it.
asm(R"(
    .text
    .globl _popped_bytes
_popped_bytes:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  8(%ebp), %eax
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
    movl  %esp, %edi
1:  testl %ecx, %ecx
    jz    2f
    decl  %ecx
    pushl (%esi,%ecx,4)
    jmp   1b
2:  movl  %esp, %ebx
    call  *%eax
    movl  20(%ebp), %edx
    movl  %eax, (%edx)
    movl  %esp, %eax
    subl  %ebx, %eax
    movl  %edi, %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");
