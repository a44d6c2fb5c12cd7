; Stands in for the game (FILE0001.EXE) and, assembled with -DSETUP, for its setup program
; (SETUP.EXE). A DOS MZ executable with a hand-written header: nasm -f bin.
;
; The game writes its command tail, without leading blanks, to C:\RANARGS.TXT and ends.
; When C:\STAYOPEN.FLG exists it keeps running instead: every key it reads from the BIOS is
; appended to C:\KEYS.TXT as four hexadecimal digits (scan code, then character) and a line
; end; it ends on Escape or when C:\QUIT.FLG appears.
; The setup program writes its command tail to C:\RANSETUP.TXT and ends.
;
; Live mode (C:\LIVE.FLG exists; it wins over C:\STAYOPEN.FLG): after writing RANARGS.TXT the
; game switches on the A20 line (port 92h), takes a short trip into protected mode to load FS
; with a flat 4 GiB data segment and comes back to real mode, so that [fs:edi] reaches every
; emulated address. It then keeps the game's records where the real game keeps them and walks
; through its screens, one tick of the BIOS timer at a time (hlt in between):
;
;   Screens: S selection, V versus, M match. The wanted screen is the first byte of
;   C:\STEP.TXT, opened and read again on every tick (a missing or empty file changes
;   nothing; create it before DOSBox starts and replace its contents to step). When the
;   wanted screen differs from the current one the game moves one screen per tick along
;   S -> V -> M -> S. 'E' (or 'Q') ends the game, as do Escape and C:\QUIT.FLG.
;   On entering a screen (and when ending: 'E') C:\PHASE.TXT is rewritten to hold that one
;   letter, after the records of the screen are in place.
;
;   Start (before PHASE.TXT says S):
;     pilot 1 record at 1E0000h, pilot 2 at 1E1000h (512 bytes each cleared first); their
;     addresses as dwords at 1F7978h (player 1) and 1F797Ch (player 2);
;     +04h name (18 bytes, zero-padded): "GAMEPILOT1" / "GAMEPILOT2";
;     +A6h eleven enhancement bytes 0; +108h hp word 37 / 41; +10Ah hpMax word 250 / 300.
;     VideoStruct at 1FEB5Ch: palette (+1A1Fh = 20057Bh) byte i = i AND 3Fh,
;     selectpalette (+201Fh = 200B7Bh) byte i = 3Fh - (i AND 3Fh), for i = 0..767 (all
;     256 entries; entry n starts at byte 3n).
;   S: dword 80000000h at 15E310h; dword 0 at 2460F0h; dword 0 at 215038h+F8h and
;      220038h+F8h (no match); selection bytes 5 at 1F77C6h (player 1) and 1F4CDEh (player 2).
;   V: dword 82838283h at 2460F0h; dword 0 at 15E310h.
;      Leaving V (towards M, or by ending) writes C:\VS.BIN, 636 bytes:
;        0   player 1 pilot name field, 18 bytes     (pilot pointers read anew)
;        18  player 2 pilot name field, 18 bytes
;        36  player 1 enhancement bytes, 11
;        47  player 2 enhancement bytes, 11
;        58  palette entries 0..95, 288 bytes
;        346 selectpalette entries 0..95, 288 bytes
;        634 selection byte at 1F77C6h; 635 selection byte at 1F4CDEh
;   M: dword 0 at 2460F0h; robot records p1har 215038h and p2har 220038h (256 bytes each
;      cleared first): +F8h enemyPtr the other robot's record; +A8h posX dword
;      3000h / 15000h; +ACh posY dword 9000h / 9100h; +88h stun dword 1234 / 4321;
;      +4Ch anim byte 3 / 5.
;      On entering M and on every tick of M on which any of the watched values differs from
;      the last line, a line is appended to C:\RESETS.TXT (hexadecimal, upper case):
;        TTTTTTTT XXXXXXXX YYYYYYYY SSSSSSSS AA HHHH MMMM XXXXXXXX YYYYYYYY SSSSSSSS AA HHHH MMMM
;      the BIOS tick count, then for robot 1 and then robot 2: posX, posY, stun, anim, and
;      the hp and hpMax of the pilot whose pointer is at 1F7978h / 1F797Ch. CR LF ends it.
;      Leaving M for S clears both enemyPtrs.
;   Every key read from the BIOS, on any screen, is appended to C:\KEYS.TXT as
;        SSCC TTTTTTTT P
;   scan code and character, the BIOS tick count at the read, and the screen letter; CR LF.
;   Every byte the keyboard controller delivers (interrupt 9: make codes, break codes with
;   bit 7 set, E0 prefixes) is appended to C:\RAWKEYS.TXT on the next tick as
;        BB TTTTTTTT
;   the byte and the BIOS tick count at which it was written down; CR LF. So a test can see
;   every release, which the BIOS buffer never shows.
;   Before ending the game looks once more at the records (M) or writes VS.BIN (V), then
;   writes E to PHASE.TXT.

        bits 16
        cpu 386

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
        mov dx, live_name
        call file_exists
        jnc live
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

; ---------------------------------------------------------------------------------------------
; Live mode.

PILOT1          equ 0x1E0000
PILOT2          equ 0x1E1000
PILOT_PTR1      equ 0x1F7978
PILOT_PTR2      equ 0x1F797C
P_NAME          equ 0x04
P_ENH           equ 0xA6
P_HP            equ 0x108
P_HPMAX         equ 0x10A
HAR1            equ 0x215038
HAR2            equ 0x220038
H_ANIM          equ 0x4C
H_STUN          equ 0x88
H_POSX          equ 0xA8
H_POSY          equ 0xAC
H_ENEMY         equ 0xF8
VIDEO           equ 0x1FEB5C
PALETTE         equ VIDEO + 0x1A1F
SELECTPALETTE   equ VIDEO + 0x201F
HARSELECT       equ 0x15E310
VSMAGIC_AT      equ 0x2460F0
VSMAGIC         equ 0x82838283
SELECT1         equ 0x1F77C6
SELECT2         equ 0x1F4CDE

; Writes a dword (or a byte with wr8) at an emulated address.
%macro wr32 2
        mov edi, %1
        mov dword [fs:edi], %2
%endmacro
%macro wr16 2
        mov edi, %1
        mov word [fs:edi], %2
%endmacro
%macro wr8 2
        mov edi, %1
        mov byte [fs:edi], %2
%endmacro

live:
        call unreal
        call hook_keyboard
        call set_up_records
        mov byte [phase], 'S'
        call enter_select

live_tick:
        call log_raw_keys
        ; Keys first, so that an Escape typed on any screen is honoured.
.keys:
        mov ah, 0x01
        int 0x16
        jz .no_key
        mov ah, 0x00
        int 0x16
        push ax
        call log_live_key
        pop ax
        cmp ah, 0x01
        je live_end
        jmp .keys
.no_key:
        call read_step
        cmp al, 'E'
        je live_end
        cmp al, 'Q'
        je live_end
        cmp al, [phase]
        je .steady
        cmp al, 'S'
        je .advance
        cmp al, 'V'
        je .advance
        cmp al, 'M'
        jne .steady
.advance:
        mov al, [phase]
        cmp al, 'S'
        jne .not_s
        call enter_vs
        jmp .steady
.not_s:
        cmp al, 'V'
        jne .not_v
        call dump_vs
        call enter_match
        jmp .steady
.not_v:
        call leave_match
        call enter_select
.steady:
        cmp byte [phase], 'M'
        jne .no_match
        call watch_match
.no_match:
        mov dx, quit_name
        call file_exists
        jnc live_end
        sti
        hlt
        jmp live_tick

live_end:
        cmp byte [phase], 'V'
        jne .not_vs
        call dump_vs
.not_vs:
        cmp byte [phase], 'M'
        jne .not_match
        call watch_match
.not_match:
        call log_raw_keys
        call unhook_keyboard
        mov byte [phase], 'E'
        call write_phase
        jmp done

; Interrupt 9 passes through here first: the controller's byte goes into raw_buffer, then
; the BIOS's own handler reads it again and acknowledges the interrupt.
keyboard_interrupt:
        push ax
        push bx
        in al, 0x60
        mov bx, [cs:raw_head]
        mov [cs:raw_buffer + bx], al
        inc bx
        and bx, RAW_SIZE - 1
        mov [cs:raw_head], bx
        pop bx
        pop ax
        jmp far [cs:old_int9]

hook_keyboard:
        mov ax, 0x3509                  ; get vector 9 into ES:BX
        int 0x21
        mov [old_int9], bx
        mov [old_int9 + 2], es
        push ds
        pop es
        mov ax, 0x2509                  ; set vector 9 to DS:DX
        mov dx, keyboard_interrupt
        int 0x21
        ret

unhook_keyboard:
        push ds
        mov dx, [old_int9]
        mov ds, [old_int9 + 2]
        mov ax, 0x2509
        int 0x21
        pop ds
        ret

; Appends the bytes that arrived since the last call to C:\RAWKEYS.TXT, a line each.
log_raw_keys:
        mov si, [raw_tail]
        cmp si, [raw_head]
        je .done
        mov al, [raw_buffer + si]
        inc si
        and si, RAW_SIZE - 1
        mov [raw_tail], si
        mov di, text_line
        call put_hex
        mov byte [di], ' '
        inc di
        call bios_ticks
        call put_hex32
        mov word [di], 0x0A0D
        add di, 2
        mov cx, di
        sub cx, text_line
        mov dx, rawkeys_name
        mov si, text_line
        call append_file
        jmp log_raw_keys
.done:
        ret

; A20 on, FS a flat data segment with a 4 GiB limit, back in real mode.
unreal:
        in al, 0x92
        or al, 2
        and al, 0xFE                    ; never the reset bit
        out 0x92, al
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add eax, gdt
        mov [gdtr + 2], eax
        cli
        lgdt [gdtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp short .pm
.pm:
        mov bx, 8
        mov fs, bx
        and al, 0xFE
        mov cr0, eax
        jmp short .rm
.rm:
        xor bx, bx
        mov fs, bx                      ; base 0; the cached 4 GiB limit stays
        sti
        ret

set_up_records:
        mov edi, PILOT1
        mov cx, 0x200
        xor al, al
        call fill_emu
        mov edi, PILOT2
        mov cx, 0x200
        call fill_emu
        wr32 PILOT_PTR1, PILOT1
        wr32 PILOT_PTR2, PILOT2
        mov si, name1
        mov edi, PILOT1 + P_NAME
        mov cx, 18
        call copy_to_emu
        mov si, name2
        mov edi, PILOT2 + P_NAME
        mov cx, 18
        call copy_to_emu
        wr16 PILOT1 + P_HP, 37
        wr16 PILOT1 + P_HPMAX, 250
        wr16 PILOT2 + P_HP, 41
        wr16 PILOT2 + P_HPMAX, 300
        mov edi, PALETTE
        mov esi, SELECTPALETTE
        xor cx, cx
.palette:
        mov al, cl
        and al, 0x3F
        mov [fs:edi], al
        mov ah, 0x3F
        sub ah, al
        mov [fs:esi], ah
        inc edi
        inc esi
        inc cx
        cmp cx, 768
        jb .palette
        ret

enter_select:
        wr32 VSMAGIC_AT, 0
        wr32 HAR1 + H_ENEMY, 0
        wr32 HAR2 + H_ENEMY, 0
        wr8 SELECT1, 5
        wr8 SELECT2, 5
        wr32 HARSELECT, 0x80000000
        mov byte [phase], 'S'
        jmp write_phase

enter_vs:
        wr32 HARSELECT, 0
        wr32 VSMAGIC_AT, VSMAGIC
        mov byte [phase], 'V'
        jmp write_phase

enter_match:
        wr32 VSMAGIC_AT, 0
        mov edi, HAR1
        mov cx, 0x100
        xor al, al
        call fill_emu
        mov edi, HAR2
        mov cx, 0x100
        call fill_emu
        wr32 HAR1 + H_POSX, 0x3000
        wr32 HAR1 + H_POSY, 0x9000
        wr32 HAR1 + H_STUN, 1234
        wr8 HAR1 + H_ANIM, 3
        wr32 HAR2 + H_POSX, 0x15000
        wr32 HAR2 + H_POSY, 0x9100
        wr32 HAR2 + H_STUN, 4321
        wr8 HAR2 + H_ANIM, 5
        wr32 HAR1 + H_ENEMY, HAR2
        wr32 HAR2 + H_ENEMY, HAR1
        mov byte [have_snapshot], 0
        mov byte [phase], 'M'
        call write_phase
        jmp watch_match

leave_match:
        wr32 HAR1 + H_ENEMY, 0
        wr32 HAR2 + H_ENEMY, 0
        ret

; Appends a line to RESETS.TXT when the watched values differ from the last line's.
watch_match:
        mov di, snapshot
        mov ebx, HAR1
        mov edx, PILOT_PTR1
        call take_har
        mov ebx, HAR2
        mov edx, PILOT_PTR2
        call take_har
        cmp byte [have_snapshot], 0
        je .changed
        mov si, snapshot
        mov di, last_snapshot
        mov cx, SNAPSHOT_SIZE
.compare:
        mov al, [si]
        cmp al, [di]
        jne .changed
        inc si
        inc di
        loop .compare
        ret
.changed:
        mov byte [have_snapshot], 1
        mov si, snapshot
        mov di, last_snapshot
        mov cx, SNAPSHOT_SIZE
.copy:
        mov al, [si]
        mov [di], al
        inc si
        inc di
        loop .copy
        mov di, text_line
        call bios_ticks
        call put_hex32
        mov si, snapshot
        call put_har
        call put_har
        mov word [di], 0x0A0D
        add di, 2
        mov cx, di
        sub cx, text_line
        mov dx, resets_name
        mov si, text_line
        jmp append_file

; Stores posX, posY, stun (dwords), anim (byte), hp, hpMax (words) of the robot at EBX and
; the pilot whose pointer is at EDX at DS:DI, advancing DI (17 bytes).
take_har:
        mov eax, [fs:ebx + H_POSX]
        mov [di], eax
        mov eax, [fs:ebx + H_POSY]
        mov [di + 4], eax
        mov eax, [fs:ebx + H_STUN]
        mov [di + 8], eax
        mov al, [fs:ebx + H_ANIM]
        mov [di + 12], al
        mov esi, [fs:edx]
        mov ax, [fs:esi + P_HP]
        mov [di + 13], ax
        mov ax, [fs:esi + P_HPMAX]
        mov [di + 15], ax
        add di, 17
        ret

; Writes one robot's part of a RESETS.TXT line from the snapshot at DS:SI to DS:DI.
put_har:
        mov eax, [si]
        call put_space_hex32
        mov eax, [si + 4]
        call put_space_hex32
        mov eax, [si + 8]
        call put_space_hex32
        mov byte [di], ' '
        inc di
        mov al, [si + 12]
        call put_hex
        mov byte [di], ' '
        inc di
        mov ax, [si + 13]
        call put_hex16
        mov byte [di], ' '
        inc di
        mov ax, [si + 15]
        call put_hex16
        add si, 17
        ret

put_space_hex32:
        mov byte [di], ' '
        inc di
put_hex32:
        push eax
        shr eax, 16
        call put_hex16
        pop eax
put_hex16:
        push ax
        mov al, ah
        call put_hex
        pop ax
        jmp put_hex

; EAX = the BIOS tick count (0040:006C).
bios_ticks:
        mov eax, [fs:0x46C]
        ret

dump_vs:
        mov di, vs_buffer
        mov ebx, [fs:dword PILOT_PTR1]
        lea esi, [ebx + P_NAME]
        mov cx, 18
        call copy_from_emu
        mov ebx, [fs:dword PILOT_PTR2]
        lea esi, [ebx + P_NAME]
        mov cx, 18
        call copy_from_emu
        mov ebx, [fs:dword PILOT_PTR1]
        lea esi, [ebx + P_ENH]
        mov cx, 11
        call copy_from_emu
        mov ebx, [fs:dword PILOT_PTR2]
        lea esi, [ebx + P_ENH]
        mov cx, 11
        call copy_from_emu
        mov esi, PALETTE
        mov cx, 288
        call copy_from_emu
        mov esi, SELECTPALETTE
        mov cx, 288
        call copy_from_emu
        mov esi, SELECT1
        mov cx, 1
        call copy_from_emu
        mov esi, SELECT2
        mov cx, 1
        call copy_from_emu
        mov dx, vs_name
        mov si, vs_buffer
        mov cx, VS_SIZE
        jmp create_file

; Rewrites PHASE.TXT with the current screen letter.
write_phase:
        mov dx, phase_name
        mov si, phase
        mov cx, 1
        jmp create_file

; AL = the first byte of STEP.TXT, or the current screen when it cannot be read.
read_step:
        mov al, [phase]
        mov [step_byte], al
        mov ax, 0x3D00
        mov dx, step_name
        int 0x21
        jc .done
        mov bx, ax
        mov ah, 0x3F
        mov cx, 1
        mov dx, step_byte
        int 0x21
        mov ah, 0x3E
        int 0x21
.done:
        mov al, [step_byte]
        ret

log_live_key:
        mov di, text_line
        push ax
        mov al, ah
        call put_hex
        pop ax
        call put_hex
        mov byte [di], ' '
        inc di
        call bios_ticks
        call put_hex32
        mov byte [di], ' '
        mov al, [phase]
        mov [di + 1], al
        mov word [di + 2], 0x0A0D
        add di, 4
        mov cx, di
        sub cx, text_line
        mov dx, keys_name
        mov si, text_line
        jmp append_file

; Copies CX bytes from emulated ESI to DS:DI (DI advances).
copy_from_emu:
        mov al, [fs:esi]
        mov [di], al
        inc esi
        inc di
        loop copy_from_emu
        ret

; Copies CX bytes from DS:SI to emulated EDI.
copy_to_emu:
        mov al, [si]
        mov [fs:edi], al
        inc si
        inc edi
        loop copy_to_emu
        ret

; Fills CX bytes at emulated EDI with AL.
fill_emu:
        mov [fs:edi], al
        inc edi
        loop fill_emu
        ret

; Creates (or truncates) the file named at DS:DX and writes CX bytes from DS:SI.
create_file:
        push cx
        mov ah, 0x3C
        xor cx, cx
        int 0x21
        pop cx
        jc .done
        mov bx, ax
        mov ah, 0x40
        mov dx, si
        int 0x21
        mov ah, 0x3E
        int 0x21
.done:
        ret

; Appends CX bytes from DS:SI to the file named at DS:DX, creating it when missing.
append_file:
        push cx
        mov ax, 0x3D01
        int 0x21
        jnc .opened
        mov ah, 0x3C
        xor cx, cx
        int 0x21
        jc .failed
.opened:
        mov bx, ax
        mov ax, 0x4202
        xor cx, cx
        xor dx, dx
        int 0x21
        pop cx
        mov ah, 0x40
        mov dx, si
        int 0x21
        mov ah, 0x3E
        int 0x21
        ret
.failed:
        pop cx
        ret

        align 8
gdt:        dq 0
            dw 0xFFFF, 0x0000           ; limit 0..15, base 0..15
            db 0x00, 0x92, 0xCF, 0x00   ; base 16..23, data read/write, 4 KiB units + limit 16..19, base 24..31
gdtr:       dw 15
            dd 0

live_name:  db 'C:\LIVE.FLG', 0
step_name:  db 'C:\STEP.TXT', 0
phase_name: db 'C:\PHASE.TXT', 0
vs_name:    db 'C:\VS.BIN', 0
resets_name: db 'C:\RESETS.TXT', 0
rawkeys_name: db 'C:\RAWKEYS.TXT', 0
RAW_SIZE equ 256
old_int9:   dd 0
raw_head:   dw 0
raw_tail:   dw 0
raw_buffer: times RAW_SIZE db 0
name1:      db 'GAMEPILOT1'
            times 8 db 0
name2:      db 'GAMEPILOT2'
            times 8 db 0
phase:      db 'S'
step_byte:  db 0
have_snapshot: db 0
SNAPSHOT_SIZE equ 34
snapshot:   times SNAPSHOT_SIZE db 0
last_snapshot: times SNAPSHOT_SIZE db 0
text_line:  times 128 db 0
VS_SIZE equ 636
vs_buffer:  times VS_SIZE db 0
%else
args_name:  db 'C:\RANSETUP.TXT', 0
%endif

line:       times 132 db 0
stack:      times 256 db 0
stack_top:

file_size equ 32 + (stack_top - start)
