; Stands in for the game in a network game (FILE0001.EXE, a .COM image that DOSBox runs like
; an .EXE): it speaks IPX through the driver that DOSBox provides, as the game does.
;
;   C:\RANARGS.TXT  its command tail, without leading blanks
;   C:\ME.TXT       "NODE xxxxxxxxxxxx": this side's IPX node address (hexadecimal)
;   C:\HEARD.TXT    the first packet heard from another node: "HELLO FROM xxxxxxxxxxxx"
;   C:\IPX.TXT      "NO IPX" when INT 2Fh AX=7A00h finds no driver, "NO SOCKET" when the
;                   socket cannot be opened, "TIMEOUT" when nothing was heard for 60 s, or
;                   "DONE" when it ends after hearing the other side
;
; It opens socket 4545h, posts four listens and broadcasts its hello every half second; its
; own broadcasts, which come back to it, are not counted. (With a single listen, each own
; broadcast would hold it until the next timer tick, and the other side's packets, arriving
; in step with ours, could fall into exactly that gap every time.) Two seconds after it has heard the
; other side it ends (it goes on broadcasting until then, so the other side hears it too).

        bits 16
        cpu 386
        org 0x100

SOCKET          equ 0x4545
HEADER_SIZE     equ 30
PAYLOAD_SIZE    equ hello_end - hello
TICKS           equ 0x46C           ; BIOS tick count, in segment 0040h

start:
        cld
        call write_args

        mov ax, 0x7A00
        int 0x2F
        cmp al, 0xFF
        jne no_ipx
        mov [entry], di
        mov [entry + 2], es
        push cs
        pop es

        mov bx, 9                   ; get the local address (network, node)
        mov si, own_address
        call far [entry]
        mov si, own_address + 4
        mov di, hello_node
        call node_to_hex
        mov si, own_address + 4
        mov di, me_node
        call node_to_hex
        mov dx, me_name
        mov si, me_text
        mov cx, me_end - me_text
        call write_file

        mov bx, 0                   ; open socket DX (big-endian), short-lived
        mov al, 0
        mov dx, SOCKET
        call far [entry]
        cmp al, 0
        jne no_socket

        ; The ECBs' fragments point into this segment.
        mov [send_ecb + 38], cs
        mov [send_ecb + 44], cs
        mov bx, listen_ecbs
.fill:
        mov si, [bx]
        mov [si + 38], cs
        mov [si + 44], cs
        push bx
        call post_listen
        pop bx
        add bx, 2
        cmp bx, listen_ecbs_end
        jb .fill

        call now
        mov [started], eax
        mov [last_send], eax
        sub dword [last_send], 9    ; send at once

main_loop:
        mov bx, listen_ecbs
.next_listen:
        push bx
        mov si, [bx]
        call check_listen
        pop bx
        add bx, 2
        cmp bx, listen_ecbs_end
        jb .next_listen

        call now
        mov ebx, eax
        sub ebx, [last_send]
        cmp ebx, 9
        jb .no_send
        cmp byte [send_ecb + 8], 0  ; the last send is still under way
        jne .no_send
        mov [last_send], eax
        mov bx, 3                   ; send packet
        mov si, send_ecb
        call far [entry]
.no_send:
        call now
        cmp byte [heard], 0
        je .not_heard
        mov ebx, eax
        sub ebx, [heard_at]
        cmp ebx, 36                 ; two seconds after hearing the other side
        jae finished
        jmp .wait
.not_heard:
        mov ebx, eax
        sub ebx, [started]
        cmp ebx, 1092               ; sixty seconds
        jae timed_out
.wait:
        sti
        hlt
        jmp main_loop

finished:
        mov si, done_text
        mov cx, 4
        jmp report
timed_out:
        mov si, timeout_text
        mov cx, 7
        jmp report
no_ipx:
        push cs
        pop es
        mov si, no_ipx_text
        mov cx, 6
        jmp report
no_socket:
        mov si, no_socket_text
        mov cx, 9
report:
        mov dx, ipx_name
        call write_file
        cmp word [entry + 2], 0
        je .exit
        mov bx, 1                   ; close socket
        mov dx, SOCKET
        call far [entry]
.exit:
        mov ax, 0x4C00
        int 0x21

; EAX = the BIOS tick count.
now:
        push ds
        push word 0x40
        pop ds
        mov eax, [TICKS - 0x400]
        pop ds
        ret

; The listen ECB at SI: when a packet from another node has arrived, the first one is noted
; in HEARD.TXT; a finished listen is posted again.
check_listen:
        cmp byte [si + 8], 0
        jne .still_listening
        cmp byte [si + 9], 0
        jne .again
        push si
        mov di, [si + 36]           ; the received header
        lea si, [di + 22]           ; the sender's node
        mov di, own_address + 4
        mov cx, 6
        repe cmpsb
        pop si
        je .again                   ; our own broadcast, looped back
        cmp byte [heard], 0
        jne .again
        mov byte [heard], 1
        call now
        mov [heard_at], eax
        push si
        mov dx, heard_name
        mov si, [si + 42]           ; the received payload
        mov cx, PAYLOAD_SIZE
        call write_file
        pop si
.again:
        call post_listen
.still_listening:
        ret

; Posts the listen ECB at SI.
post_listen:
        mov bx, 4                   ; listen for a packet
        call far [entry]
        ret

; Six bytes at DS:SI as twelve hexadecimal digits at ES:DI.
node_to_hex:
        mov cx, 6
.next:
        lodsb
        mov ah, al
        shr al, 4
        call .digit
        mov al, ah
        and al, 0x0F
        call .digit
        loop .next
        ret
.digit:
        cmp al, 10
        jb .decimal
        add al, 'A' - 10 - '0'
.decimal:
        add al, '0'
        stosb
        ret

; Creates the file named at DS:DX and writes CX bytes from DS:SI into it.
write_file:
        push cx
        mov ah, 0x3C
        xor cx, cx
        int 0x21
        pop cx
        jc .failed
        mov bx, ax
        mov dx, si
        mov ah, 0x40
        int 0x21
        mov ah, 0x3E
        int 0x21
.failed:
        ret

; The command tail (PSP 80h) without leading blanks to C:\RANARGS.TXT.
write_args:
        xor cx, cx
        mov cl, [0x80]
        mov si, 0x81
.skip:
        jcxz .copied
        cmp byte [si], ' '
        jne .copied
        inc si
        dec cx
        jmp .skip
.copied:
        mov di, si
        xor bx, bx
.length:
        cmp bx, cx
        jae .write
        cmp byte [di + bx], 13
        je .write
        inc bx
        jmp .length
.write:
        mov cx, bx
        mov dx, args_name
        call write_file
        ret

entry:          dd 0
started:        dd 0
last_send:      dd 0
heard_at:       dd 0
heard:          db 0
own_address:    times 10 db 0

args_name:      db 'C:\RANARGS.TXT', 0
me_name:        db 'C:\ME.TXT', 0
heard_name:     db 'C:\HEARD.TXT', 0
ipx_name:       db 'C:\IPX.TXT', 0
done_text:      db 'DONE'
timeout_text:   db 'TIMEOUT'
no_ipx_text:    db 'NO IPX'
no_socket_text: db 'NO SOCKET'
me_text:        db 'NODE '
me_node:        times 12 db '0'
me_end:

hello:          db 'HELLO FROM '
hello_node:     times 12 db '0'
hello_end:

; Event control blocks: link, ESR (none), in use, completion code, socket (big-endian),
; workspaces, immediate address, fragment count, then the fragments (offset, segment, size).
send_ecb:
        dd 0
        dd 0
        db 0, 0
        dw SOCKET
        times 4 db 0
        times 12 db 0
        times 6 db 0xFF             ; to every node
        dw 2
        dw send_header, 0, HEADER_SIZE
        dw hello, 0, PAYLOAD_SIZE

%macro LISTEN_ECB 1
listen_ecb%1:
        dd 0
        dd 0
        db 0, 0
        dw SOCKET
        times 4 db 0
        times 12 db 0
        times 6 db 0
        dw 2
        dw receive_header%1, 0, HEADER_SIZE
        dw receive_payload%1, 0, PAYLOAD_SIZE
receive_header%1: times HEADER_SIZE db 0
receive_payload%1: times PAYLOAD_SIZE db 0
%endmacro

        LISTEN_ECB 1
        LISTEN_ECB 2
        LISTEN_ECB 3
        LISTEN_ECB 4
listen_ecbs:    dw listen_ecb1, listen_ecb2, listen_ecb3, listen_ecb4
listen_ecbs_end:

send_header:
        dw 0xFFFF                   ; checksum
        dw 0                        ; length, filled in by the driver
        db 0                        ; transport control
        db 4                        ; packet type: IPX
        times 4 db 0                ; destination network: this one
        times 6 db 0xFF             ; destination node: every node
        dw SOCKET
        times 12 db 0               ; source: filled in by the driver

