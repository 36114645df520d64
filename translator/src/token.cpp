// token.cpp - keyword spellings and how messages name tokens.
#include "token.h"

namespace veltra {
namespace {

// Maps a word to its keyword kind through a fixed table, and turns a token into the wording used
// in messages. The two functions share no state, and both work from the token's spelling or kind
// alone.
struct Keyword {
    std::string_view text;
    TokenKind kind;
};

constexpr Keyword kKeywords[] = {
    {"true", TokenKind::True},     {"false", TokenKind::False},     {"nil", TokenKind::Nil},
    {"if", TokenKind::If},         {"then", TokenKind::Then},       {"else", TokenKind::Else},
    {"let", TokenKind::Let},       {"in", TokenKind::In},           {"forall", TokenKind::Forall},
    {"exists", TokenKind::Exists}, {"exists1", TokenKind::Exists1}, {"fun", TokenKind::Fun},
    {"def", TokenKind::Def},       {"not", TokenKind::Not},         {"and", TokenKind::And},
    {"or", TokenKind::Or},         {"mod", TokenKind::Mod},         {"inter", TokenKind::Inter},
    {"union", TokenKind::Union},   {"subset", TokenKind::Subset},   {"where", TokenKind::Where},
};

// Long integer literals are cut in messages.
constexpr std::size_t kShownLength = 24;

}  // namespace

// The whole word must match, case included: exists1 is not taken for exists, and If is a Name.
TokenKind keyword_kind(std::string_view text) {
    for (const Keyword& k : kKeywords) {
        if (k.text == text) return k.kind;
    }
    return TokenKind::Name;
}

std::string describe(const Token& token) {
    switch (token.kind) {
        case TokenKind::End: return "end of input";
        case TokenKind::String: return "a string";
        case TokenKind::QuotedName: return "'''" + std::string(token.text) + "'";
        default: break;
    }
    // Built by appending: GCC 12 warns falsely about "literal" + std::string&&.
    std::string shown(1, '\'');
    // The cut applies to any token that gets here, long names too. 24 bytes are shown whole; of
    // 25, the first 24 are followed by dots.
    if (token.text.size() > kShownLength) {
        shown.append(token.text.substr(0, kShownLength)).append("...'");
    } else {
        shown.append(token.text).append(1, '\'');
    }
    return shown;
}

}  // namespace veltra
