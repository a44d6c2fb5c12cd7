; Stands in for the game (FILE0001.EXE) and, assembled with -DSETUP, for its setup program
; (SETUP.EXE). A DOS MZ executable with a hand-written header: nasm -f bin.
;
; The game writes its command tail, without leading blanks, to C:\RANARGS.TXT and ends.
; When C:\STAYOPEN.FLG exists it keeps running instead: every key it reads from the BIOS is
; appended to C:\KEYS.TXT as four hexadecimal digits (scan code, then character) and a line
; end; it ends on Escape or when C:\QUIT.FLG appears.
; The setup program writes its command tail to C:\RANSETUP.TXT and ends.

        bits 16
        cpu 8086

        section header start=0
        db 'MZ'
        dw file_size % 512              ; bytes used in the last 512-byte page (0: all)
        dw (file_size + 511) / 512      ; pages, header included
        dw 0                            ; relocation entries
        dw 2                            ; header size in paragraphs
        dw 0x10                         ; extra paragraphs needed
        dw 0xFFFF                       ; extra paragraphs wanted
        dw 0                            ; SS, relative to the load segment
        dw stack_top - start            ; SP
        dw 0                            ; checksum (unused)
        dw 0                            ; IP: the code starts right after the header
        dw 0                            ; CS, relative to the load segment
        dw 0x1C                         ; relocation table offset
        dw 0                            ; overlay number
        times 32 - ($ - $$) db 0

        section code start=32 vstart=0
start:
        ; On entry DS and ES hold the program segment prefix; the command tail is at 80h.
        push cs
        pop ds
        xor cx, cx
        mov cl, [es:0x80]
        mov si, 0x81
        mov di, line
skip_blanks:
        jcxz copied
        mov al, [es:si]
        cmp al, ' '
        jne copy
        inc si
        dec cx
        jmp skip_blanks
copy:
        jcxz copied
        mov al, [es:si]
        cmp al, 13
        je copied
        mov [di], al
        inc si
        inc di
        dec cx
        jmp copy
copied:
        mov byte [di], 13
        mov byte [di + 1], 10
        add di, 2
        mov cx, di
        sub cx, line

        mov ah, 0x3C                    ; create or truncate
        push cx
        xor cx, cx
        mov dx, args_name
        int 0x21
        pop cx
        jc failed
        mov bx, ax
        mov ah, 0x40                    ; write CX bytes from DS:DX
        mov dx, line
        int 0x21
        jc failed
        mov ah, 0x3E                    ; close
        int 0x21

%ifndef SETUP
        mov dx, stay_name
        call file_exists
        jc done

wait_key:
        mov ah, 0x01                    ; key waiting?
        int 0x16
        jz no_key
        mov ah, 0x00                    ; take it: AH scan code, AL character
        int 0x16
        push ax
        call log_key
        pop ax
        cmp ah, 0x01                    ; Escape
        je done
no_key:
        mov dx, quit_name
        call file_exists
        jnc done
        sti
        hlt                             ; sleep until the next timer tick
        jmp wait_key
%endif

done:
        mov ax, 0x4C00
        int 0x21
failed:
        mov ax, 0x4C01
        int 0x21

%ifndef SETUP
; Carry clear when the file named at DS:DX exists.
file_exists:
        mov ax, 0x4300                  ; get attributes
        int 0x21
        ret

; Appends AX as four hexadecimal digits and a line end to C:\KEYS.TXT.
log_key:
        mov di, key_line
        push ax
        mov al, ah
        call put_hex
        pop ax
        call put_hex
        mov ax, 0x3D01                  ; open for writing
        mov dx, keys_name
        int 0x21
        jnc opened
        mov ah, 0x3C
        xor cx, cx
        int 0x21
        jc logged
opened:
        mov bx, ax
        mov ax, 0x4202                  ; to the end
        xor cx, cx
        xor dx, dx
        int 0x21
        mov ah, 0x40
        mov cx, 6
        mov dx, key_line
        int 0x21
        mov ah, 0x3E
        int 0x21
logged:
        ret

; Writes AL as two hexadecimal digits at DS:DI and advances DI.
put_hex:
        push ax
        mov cl, 4
        shr al, cl
        call put_digit
        pop ax
        and al, 0x0F
put_digit:
        and al, 0x0F
        add al, '0'
        cmp al, '9'
        jbe .store
        add al, 'A' - '9' - 1
.store:
        mov [di], al
        inc di
        ret

stay_name:  db 'C:\STAYOPEN.FLG', 0
quit_name:  db 'C:\QUIT.FLG', 0
keys_name:  db 'C:\KEYS.TXT', 0
key_line:   db '0000', 13, 10
args_name:  db 'C:\RANARGS.TXT', 0
%else
args_name:  db 'C:\RANSETUP.TXT', 0
%endif

line:       times 132 db 0
stack:      times 256 db 0
stack_top:

file_size equ 32 + (stack_top - start)
