; A SOUNDCRD.INF naming the Gravis UltraSound: the card's name stands at offsets 8 to 19.
        times 8 db 0
        db 'MASIULTRASND'
