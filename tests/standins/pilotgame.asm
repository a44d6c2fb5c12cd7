; Stands in for the game in a tournament (FILE0001.EXE, a .COM image that DOSBox runs like an
; .EXE): it rewrites the pilot file C:\PILOT.CHR with the bytes of C:\NEXT.BIN, as the game
; rewrites its pilot after a fight, writes "DONE" to C:\PILOTED.TXT and ends.

        bits 16
        cpu 386
        org 0x100

start:
        mov ax, 0x3D00                  ; open C:\NEXT.BIN for reading
        mov dx, next_name
        int 0x21
        jc finish
        mov bx, ax
        mov ah, 0x3F                    ; read up to BUFFER_SIZE bytes
        mov cx, BUFFER_SIZE
        mov dx, buffer
        int 0x21
        jc finish
        mov [length], ax
        mov ah, 0x3E
        int 0x21

        mov ah, 0x3C                    ; create or truncate C:\PILOT.CHR
        xor cx, cx
        mov dx, pilot_name
        int 0x21
        jc finish
        mov bx, ax
        mov ah, 0x40
        mov cx, [length]
        mov dx, buffer
        int 0x21
        mov ah, 0x3E
        int 0x21

        mov ah, 0x3C                    ; C:\PILOTED.TXT says it is done
        xor cx, cx
        mov dx, done_name
        int 0x21
        jc finish
        mov bx, ax
        mov ah, 0x40
        mov cx, 4
        mov dx, done_text
        int 0x21
        mov ah, 0x3E
        int 0x21

finish:
        mov ax, 0x4C00
        int 0x21

BUFFER_SIZE     equ 0x8000
next_name:      db 'C:\NEXT.BIN', 0
pilot_name:     db 'C:\PILOT.CHR', 0
done_name:      db 'C:\PILOTED.TXT', 0
done_text:      db 'DONE'
length:         dw 0
buffer:
