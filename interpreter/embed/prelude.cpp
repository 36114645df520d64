// prelude.cpp - the definitions written in the language that start-up evaluates.
#include "embed/prelude.h"

#include <string>

namespace kx {
namespace {

// The clause of fadd/cotup for key k: the three free-standing 1s become k.
std::string tagged_pair_clause(int k, bool add) {
    const std::string key = std::to_string(k);
    std::string clause = "( ( and ( not ( null x ) ) ( equal ( p1 x ) " + key +
                         " ) ) ( let ( ( z ( p2 x ) ) ) ";
    if (add) clause += "( makeseq " + key + " ( ( ap y " + key + " ) z ) ) ) ) ";
    else clause += "( ( ap y " + key + " ) z ) ) ) ";
    return clause;
}

std::string tagged_pair_function(const char* name, bool add) {
    std::string text = std::string("( def ") + name +
                       " lambda ( y1 ) ( lambda ( x ) ( let ( ( y ( quote y1 ) ) ) ( cond ";
    for (int k = 1; k <= 10; ++k) text += tagged_pair_clause(k, add);
    text += ") ) ))";
    return text;
}

}  // namespace

const std::vector<std::string>& prelude_texts() {
    static const std::vector<std::string> texts = {
        "( def ed lambda ( ) ( progn ( cond ( ( null _FILENAME ) ( def _FILENAME \"_untitled\" ) ) ) "
        "( sh ( strcat _EDITOR _FILENAME ) ) ( nload _FILENAME ) ))",

        "( def sort lambda ( x ) ( cond ( ( null x ) x ) ( ( and ( not ( null x ) ) ( is SET ANY x ) ) "
        "( let ( ( H ( choice x ) ) ( T ( difference x ( makeset H ) ) ) ) ( sort ( seq z ( from z x ) ) ) ) ) "
        "( ( lt ( length x ) 2 ) x ) ( ( and ( not ( null x ) ) ( is LIST ANY x ) ) "
        "( let ( ( H ( hd x ) ) ( T ( tl x ) ) ) ( let ( ( a ( sort ( seq y ( from y T ( lt y H ) ) ) ) ) "
        "( b ( sort ( seq y ( from y T ( geq y H ) ) ) ) ) ) ( append ( append a ( makeseq H ) ) b ) ) ) ) ))",

        "( def sort2 lambda ( f x ) ( cond ( ( null x ) x ) ( ( and ( not ( null x ) ) ( is SET ANY x ) ) "
        "( let ( ( H ( choice x ) ) ( T ( difference x ( makeset H ) ) ) ) ( sort2 f ( seq z ( from z x ) ) ) ) ) "
        "( ( lt ( length x ) 2 ) x ) ( ( and ( not ( null x ) ) ( is LIST ANY x ) ) "
        "( let ( ( H ( hd x ) ) ( T ( tl x ) ) ) ( let ( ( a ( sort2 f ( seq y ( from y T ( lt ( f y H ) 0 ) ) ) ) ) "
        "( b ( sort2 f ( seq y ( from y T ( geq ( f y H ) 0 ) ) ) ) ) ) "
        "( append ( append a ( makeseq H ) ) b ) ) ) ) ))",

        "( def nload lambda ( f ) ( progn ( sh ( strcat ( strcat \"seca \" f ) \" _tmp\" ) ) ( load \"_tmp\" ) ))",

        "( def _ops ( plus _ops ( makeff ( ( quote getas ) ( quote ( ( ANY ANY ) NIL ) ) ) ) ))",

        // The command: com, " | any2sexp ", then  -key="value"  for every key of o.
        "( def getas lambda ( com o ) ( let ( ( comm ( strcat com ( strcat \" | any2sexp \" "
        "( reduce \"\" strcat ( seq ( strcat \" -\" ( strcat ( tostr x ) ( strcat \"=\\\"\" "
        "( strcat ( tostr ( ap o x ) ) \"\\\"\" ) ) ) ) ( from x ( dom o ) ) ) ) ) ) ) "
        "( a ( popen comm \"r\" ) ) ( b ( readf a ) ) ( __ ( pclose a ) ) ) b ) )",

        "( def tostr lambda ( x ) ( cond ( ( is STR x ) x ) ( ( is SYM x ) ( symstr x ) ) "
        "( ( is INT x ) ( itoa x ) ) ))",

        "( def fprod lambda ( y ) ( lambda ( x ) ( _fprod x ( quote y ) ) ))",

        "( def _fprod lambda ( x y ) ( cond ( ( and ( not ( null y ) ) ( is LIST ANY y ) ) "
        "( let ( ( y1 ( hd y ) ) ( yl ( tl y ) ) ) ( cond ( ( and ( not ( null ( ignlab x ) ) ) "
        "( is LIST ANY ( ignlab x ) ) ) ( let ( ( x1 ( hd ( ignlab x ) ) ) ( xl ( tl ( ignlab x ) ) ) ) "
        "( cons ( y1 x1 ) ( _fprod xl yl ) ) ) ) ) ) ) ( ( null y ) ( makeseq ) ) ))",

        tagged_pair_function("fadd", true),
        tagged_pair_function("cotup", false),

        "( def zip lambda ( x y ) ( seq ( makeseq ( ap x i ) ( ap y i ) ) ( from i ( inseg ( length x ) ) ) ))",

        "( def tup lambda ( y ) ( lambda ( x ) ( seq ( f x ) ( from f ( quote y ) ) ) ))",
    };
    return texts;
}

}  // namespace kx
