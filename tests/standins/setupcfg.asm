; A SETUP.CFG as the game leaves it: 296 bytes, little-endian. nasm -f bin.
        db 8                            ; 0: game speed
        times 211 db 0                  ; 1: control settings
        dw 8, 7, 7                      ; 212: control values
        times 18 db 0                   ; 218
        dw 1                            ; 236: difficulty
        dw 100                          ; 238: throw range
        dw 4                            ; 240: hit pause
        dw 0                            ; 242: block damage
        dw 100                          ; 244: vitality
        dw 100                          ; 246: jump height
        db 0xA0                         ; 248: flags; player 1 power 5
        db 0x14                         ;      player 2 power 5
        db 0x10                         ;      hazards on, hyper mode off
        times 5 db 0
        db 10                           ; 256: sound
        db 10                           ; 257: music
        times 38 db 0                   ; 258: footer
%if ($ - $$) != 296
%error SETUP.CFG must be 296 bytes
%endif
