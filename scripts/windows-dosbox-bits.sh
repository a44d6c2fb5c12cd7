#!/usr/bin/env bash
# Prints which DOSBox for Windows the tests can run here: "32" when this machine's kernel runs
# 32-bit x86 programs (Wine needs that for a 32-bit Windows program, as DOSBox's own Windows
# release is), "64" when it does not ("Exec format error" on kernels built without IA32
# emulation). Decided by running a tiny 32-bit Linux program, assembled and linked here.
#
#   WISP_WINDOWS_DOSBOX_BITS  32 or 64 chooses without the check (64 also where 32 would run)
set -euo pipefail
case "${WISP_WINDOWS_DOSBOX_BITS:-}" in
32 | 64)
    echo "$WISP_WINDOWS_DOSBOX_BITS"
    exit 0
    ;;
"") ;;
*)
    echo "WISP_WINDOWS_DOSBOX_BITS must be 32 or 64, not $WISP_WINDOWS_DOSBOX_BITS" >&2
    exit 2
    ;;
esac
for tool in nasm ld; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (scripts/install-deps.sh windows installs it)" >&2
        exit 1
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/exit42.asm" <<'ASM'
; exit(42) through the 32-bit system call gate
global _start
section .text
_start:
    mov eax, 1
    mov ebx, 42
    int 0x80
ASM
nasm -f elf32 -o "$tmp/exit42.o" "$tmp/exit42.asm"
ld -m elf_i386 -o "$tmp/exit42" "$tmp/exit42.o"
status=0
"$tmp/exit42" 2>/dev/null || status=$?
if [ $status = 42 ]; then
    echo 32
else
    echo 64
fi
