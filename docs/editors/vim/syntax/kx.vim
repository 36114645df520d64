" Vim syntax file for kowlix specifications (.kx).
" Install: copy syntax/kx.vim and ftdetect/kx.vim under ~/.vim (or a
" directory of 'runtimepath').
if exists("b:current_syntax")
  finish
endif

" A name runs up to a blank, a parenthesis, a quote or a semicolon.
syntax iskeyword 33,35-38,42-58,60-126,128-255

syntax match kxComment ";.*$" contains=kxTodo,@Spell
syntax keyword kxTodo contained TODO FIXME XXX
syntax region kxString start=+"+ skip=+\\.+ end=+"+ contains=kxEscape,@Spell
syntax match kxEscape contained +\\\([0-7]\{3}\|.\)+
syntax match kxNumber /\%([[:space:]('"]\|^\)\@<=[-+]\=[0-9]\+\%([[:space:]()'";]\|$\)\@=/
syntax match kxQuote "'"
syntax match kxParen "[()]"

" Primitives and the prelude's definitions (checked against the library).
syntax keyword kxBuiltin ! ALL CONC EXIST EXIST1 LOAD PACK SAVE UNION UNPACK
syntax keyword kxBuiltin _fprod _ops abs add alloc and ap append ascii atoi
syntax keyword kxBuiltin atom bless card choice chr cond cons cotup def defexp
syntax keyword kxBuiltin deffield deftype difference div dom dr ds ed el elems
syntax keyword kxBuiltin eq equal eval expand fadd fclose ff ff1 fgets fifth
syntax keyword kxBuiltin first fopen foreach fourth fprod fputs gc geq getas
syntax keyword kxBuiltin getc gettype gt hd head if ignlab inds inseg
syntax keyword kxBuiltin intersection is isempty itoa lambda length leq let
syntax keyword kxBuiltin list load lt m2read m2write mactype makeff makerel
syntax keyword kxBuiltin makeseq makeset max mem member min mul neq nequal
syntax keyword kxBuiltin nload not nth null nwrite or p1 p2 p3 p4 p5 p6 p7
syntax keyword kxBuiltin pair pclose plus plusq popen pp ppn princ print prog1
syntax keyword kxBuiltin progn putc quote ran rand read readf reduce rel rem
syntax keyword kxBuiltin repeat reverse second seq set setpp sh sort sort2
syntax keyword kxBuiltin strcat strlen strsym sub subset substr symstr tail
syntax keyword kxBuiltin the third tl tostr tplus trace tup type union while
syntax keyword kxBuiltin writef zip

" Symbols with a fixed meaning: truth values, the empty collection, the type
" words, the kind names that type returns, the standard streams.
syntax keyword kxConstant true false nil NIL ANY empty stdin stdout
syntax keyword kxType TUP ALT EQ SUBR LIST SYM INT STR FPTR TYPE LABEL MACTYPE SET REL FF FUN
syntax keyword kxKeyword from ops obs

highlight default link kxComment Comment
highlight default link kxTodo Todo
highlight default link kxString String
highlight default link kxEscape SpecialChar
highlight default link kxNumber Number
highlight default link kxQuote Special
highlight default link kxParen Delimiter
highlight default link kxBuiltin Function
highlight default link kxConstant Constant
highlight default link kxType Type
highlight default link kxKeyword Keyword

let b:current_syntax = "kx"
