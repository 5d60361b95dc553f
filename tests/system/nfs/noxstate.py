#!/usr/bin/env python3
# Runs a program (the user-mode Linux kernel) with ptrace's extended
# register set (NT_X86_XSTATE) refused. The guest kernel of Debian 12 sizes
# that set for CPUs without AVX-512 and cannot boot on one that has it
# ("ptrace set fp regs failed, errno = 14"); refused, it falls back to the
# plain FPU registers. The guest's programs are kept off the AVX registers
# by GLIBC_TUNABLES on the kernel's command line.
import ctypes
import os
import struct
import sys

PTRACE_GETREGSET, PTRACE_SETREGSET, NT_X86_XSTATE = 0x4204, 0x4205, 0x202
NR_PTRACE, AUDIT_ARCH_X86_64 = 101, 0xC000003E
LD_ABS_W, JEQ_K, RET_K = 0x20, 0x15, 0x06
ALLOW, ERRNO_EIO = 0x7FFF0000, 0x00050000 | 5
PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2


def op(code, k, jt=0, jf=0):
    return struct.pack("HBBI", code, jt, jf, k)


# seccomp_data: nr at 0, arch at 4, args[0] at 16, args[2] at 32.
PROGRAM = b"".join([
    op(LD_ABS_W, 4), op(JEQ_K, AUDIT_ARCH_X86_64, 0, 8),
    op(LD_ABS_W, 0), op(JEQ_K, NR_PTRACE, 0, 6),
    op(LD_ABS_W, 16), op(JEQ_K, PTRACE_GETREGSET, 1, 0), op(JEQ_K, PTRACE_SETREGSET, 0, 3),
    op(LD_ABS_W, 32), op(JEQ_K, NT_X86_XSTATE, 0, 1),
    op(RET_K, ERRNO_EIO), op(RET_K, ALLOW),
])


class SockFprog(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_char_p)]


def main():
    if os.uname().machine != "x86_64":
        os.execvp(sys.argv[1], sys.argv[1:])
    libc = ctypes.CDLL(None, use_errno=True)
    buf = ctypes.create_string_buffer(PROGRAM, len(PROGRAM))
    prog = SockFprog(len(PROGRAM) // 8, ctypes.cast(buf, ctypes.c_char_p))
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or \
            libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.byref(prog), 0, 0) != 0:
        sys.exit("noxstate: seccomp: " + os.strerror(ctypes.get_errno()))
    os.execvp(sys.argv[1], sys.argv[1:])


main()
