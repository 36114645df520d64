" Specifications of the kowlix language.
autocmd BufRead,BufNewFile *.kx setfiletype kx
